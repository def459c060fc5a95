#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One domain of a backup's file list with its file count. Identity: domain.
struct DeviceModelDomainSummary
{
    Q_GADGET
    QML_VALUE_TYPE(domainSummary)

    Q_PROPERTY(QString domain MEMBER domain)
    Q_PROPERTY(int files MEMBER files)
    Q_PROPERTY(qint64 bytes MEMBER bytes)

public:
    QString domain;
    int files = 0;
    qint64 bytes = 0; // 0 where the list was built without sizes

    friend bool operator==(const DeviceModelDomainSummary &,
                           const DeviceModelDomainSummary &) = default;
};

inline size_t qHash(const DeviceModelDomainSummary &d, size_t seed = 0) noexcept
{
    return qHashMulti(seed, d.domain, d.files, d.bytes);
}
