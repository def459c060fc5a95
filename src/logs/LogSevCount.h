#pragma once

#include "LogSeverity.h"

#include <QMetaType>
#include <QtQml/qqmlregistration.h>

// How many findings have one severity.
struct LogSevCount
{
    Q_GADGET
    QML_VALUE_TYPE(logSevCount)

    Q_PROPERTY(QString severity READ severityRaw)
    Q_PROPERTY(qint64 count MEMBER count)

public:
    LogSeverity::Level severity = LogSeverity::Level::Info;
    qint64 count = 0;

    [[nodiscard]] QString severityRaw() const { return LogSeverity::toRaw(severity); }
    friend bool operator==(const LogSevCount &, const LogSevCount &) = default;
};
