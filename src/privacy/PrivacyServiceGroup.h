#pragma once

#include "PermissionGrant.h"

#include <QObject>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The grants of one permission, with its display name and its System Settings link.
struct PrivacyServiceGroup
{
    Q_GADGET
    QML_VALUE_TYPE(privacyServiceGroup)

    Q_PROPERTY(QString service MEMBER service)
    Q_PROPERTY(QString rawService MEMBER rawService)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString settingsURL MEMBER settingsURL)
    Q_PROPERTY(QVariantList grants READ grantsVariant)
    Q_PROPERTY(int allowedCount READ allowedCount)

public:
    QString service;
    QString rawService;
    QString settingsURL;
    QList<PermissionGrant> grants; // ordered by client display name

    [[nodiscard]] QString id() const { return rawService; }
    [[nodiscard]] QVariantList grantsVariant() const;
    [[nodiscard]] int allowedCount() const;

    friend bool operator==(const PrivacyServiceGroup &, const PrivacyServiceGroup &) = default;
};
