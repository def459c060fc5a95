#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// One finding of the backup threat scan. Identity: id, a new random UUID per finding.
struct DeviceModelThreatFinding
{
    Q_GADGET
    QML_VALUE_TYPE(threatFinding)

    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(int severity MEMBER severity)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString detail MEMBER detail)

public:
    QUuid id = QUuid::createUuid();
    int severity = 0; // 0 the most serious
    QString title;
    QString detail;

    [[nodiscard]] QString idText() const { return id.toString(QUuid::WithoutBraces); }

    friend bool operator==(const DeviceModelThreatFinding &,
                           const DeviceModelThreatFinding &) = default;
};

inline size_t qHash(const DeviceModelThreatFinding &f, size_t seed = 0) noexcept
{
    return qHashMulti(seed, f.id, f.severity, f.title, f.detail);
}
