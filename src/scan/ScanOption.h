#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One switch above a cleaning list; its state goes to the scanner under `id`.
struct ScanOption
{
    Q_GADGET
    QML_VALUE_TYPE(scanOption)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool isOn MEMBER isOn)

public:
    QString id;
    QString label;
    bool isOn = false;

    friend bool operator==(const ScanOption &, const ScanOption &) = default;
};

inline size_t qHash(const ScanOption &option, size_t seed = 0) noexcept
{
    return qHashMulti(seed, option.id, option.label, option.isOn);
}

// What a scanner is handed: option id to on/off.
using ScanOptionsMap = QMap<QString, bool>;
