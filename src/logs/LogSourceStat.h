#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The counts of one log source from an analysis.
struct LogSourceStat
{
    Q_GADGET
    QML_VALUE_TYPE(logSourceStat)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 errors MEMBER errors)
    Q_PROPERTY(qint64 warnings MEMBER warnings)
    Q_PROPERTY(qint64 lines MEMBER lines)

public:
    QString id;
    QString name;
    qint64 errors = 0;
    qint64 warnings = 0;
    qint64 lines = 0;

    [[nodiscard]] qint64 total() const { return errors + warnings; }
    friend bool operator==(const LogSourceStat &, const LogSourceStat &) = default;
};
