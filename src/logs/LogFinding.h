#pragma once

#include "LogSeverity.h"

#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// One issue a log analysis flagged.
struct LogFinding
{
    Q_GADGET
    QML_VALUE_TYPE(logFinding)

    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString severity READ severityRaw)
    Q_PROPERTY(QString category MEMBER category)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString fix MEMBER fix)

public:
    QUuid id = QUuid::createUuid();
    QString title;
    LogSeverity::Level severity = LogSeverity::Level::Info;
    QString category;
    QString detail;
    QString fix;

    [[nodiscard]] QString idText() const { return id.toString(QUuid::WithoutBraces); }
    [[nodiscard]] QString severityRaw() const { return LogSeverity::toRaw(severity); }

    friend bool operator==(const LogFinding &, const LogFinding &) = default;
};
