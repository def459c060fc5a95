#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One running application: what it costs and whether it still answers. Identified by pid;
// equality covers every field.
struct RunningApp
{
    Q_GADGET
    QML_VALUE_TYPE(runningApp)

    Q_PROPERTY(int pid MEMBER pid)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString bundleID READ bundleIDText)
    Q_PROPERTY(double cpu MEMBER cpu)
    Q_PROPERTY(qint64 memory MEMBER memory)
    // "yes", "no" or "unknown" (not checked).
    Q_PROPERTY(QString respondingState READ respondingState)
    Q_PROPERTY(bool isFrozen READ isFrozen)

public:
    qint32 pid = 0;
    QString name;
    std::optional<QString> bundleID;
    double cpu = 0;
    qint64 memory = 0;
    std::optional<bool> responding;

    [[nodiscard]] QString bundleIDText() const { return bundleID.value_or(QString()); }
    [[nodiscard]] bool isFrozen() const { return responding == false; }
    [[nodiscard]] QString respondingState() const
    {
        if (!responding)
            return QStringLiteral("unknown");
        return *responding ? QStringLiteral("yes") : QStringLiteral("no");
    }

    friend bool operator==(const RunningApp &, const RunningApp &) = default;
};
