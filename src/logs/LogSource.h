#pragma once

#include "LogFileSet.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One of the logs tool's fixed log sources: the shell command whose output is its text, or
// the folder of files read in its place, and for the crash reports the folder that Clear
// empties.
struct LogSource
{
    Q_GADGET
    QML_VALUE_TYPE(logSource)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString command MEMBER command)
    Q_PROPERTY(bool canClear READ canClear)
    Q_PROPERTY(QString clearPath READ clearPathText)

public:
    QString id;
    QString name;
    QString detail;
    QString command;
    std::optional<QString> clearPath;
    // What the command reads, any one of which is enough: tool names looked up on the
    // search path, or absolute file paths. Not part of the source's identity.
    QStringList needs;
    // The files whose text is the source's text, for a source that is a folder of files
    // (command then empty).
    std::optional<LogFileSet> files;

    [[nodiscard]] bool canClear() const { return clearPath.has_value(); }
    [[nodiscard]] QString clearPathText() const { return clearPath.value_or(QString()); }

    friend bool operator==(const LogSource &a, const LogSource &b)
    {
        return a.id == b.id && a.name == b.name && a.detail == b.detail && a.command == b.command &&
               a.clearPath == b.clearPath && a.files == b.files;
    }
};
