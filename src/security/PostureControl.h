#pragma once

#include "PostureLevel.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The long explanation of one control, shown before the user lets a level switch it on.
struct PostureExplainer
{
    Q_GADGET
    QML_VALUE_TYPE(postureExplainer)

    Q_PROPERTY(QString what MEMBER what)
    Q_PROPERTY(QString gain MEMBER gain)
    Q_PROPERTY(QStringList lose MEMBER lose)
    Q_PROPERTY(QString whoFor MEMBER whoFor)
    Q_PROPERTY(QString undo MEMBER undo)

public:
    QString what;
    QString gain;
    QStringList lose;
    QString whoFor;
    QString undo;

    friend bool operator==(const PostureExplainer &, const PostureExplainer &) = default;
};

// One security setting of the level catalogue, with the state found on this machine.
struct PostureControl
{
    Q_GADGET
    QML_VALUE_TYPE(postureControl)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString why MEMBER why)
    Q_PROPERTY(QString cost READ costText)
    Q_PROPERTY(bool hasCost READ hasCost)
    Q_PROPERTY(int level READ levelValue)
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString kindRaw READ kindRaw)
    Q_PROPERTY(bool needsAdmin MEMBER needsAdmin)
    Q_PROPERTY(QString link READ linkText)
    Q_PROPERTY(bool reversible MEMBER reversible)
    Q_PROPERTY(bool optIn MEMBER optIn)
    Q_PROPERTY(Status status MEMBER status)
    Q_PROPERTY(QString statusRaw READ statusRaw)
    Q_PROPERTY(QString opensAppName READ opensAppName)
    Q_PROPERTY(QString opensAppPath READ opensAppPath)
    Q_PROPERTY(bool hasOpensApp READ hasOpensApp)
    Q_PROPERTY(PostureExplainer explainer READ explainerValue)
    Q_PROPERTY(bool hasExplainer READ hasExplainer)
    Q_PROPERTY(bool requiresUnderstanding MEMBER requiresUnderstanding)
    Q_PROPERTY(bool isAuto READ isAuto)
    Q_PROPERTY(QString undoLabel READ undoLabel)

public:
    // Auto: a shell command switches it (needsAdmin says with which rights). Guided: the
    // user does it at `link`. Advisory: nothing can switch it; `link` may hold a web page.
    enum class Kind { Auto, Guided, Advisory };
    Q_ENUM(Kind)

    enum class Status { On, Off, Unknown, Unavailable };
    Q_ENUM(Status)

    struct OpensApp
    {
        QString name;
        QString path;
        friend bool operator==(const OpensApp &, const OpensApp &) = default;
    };

    QString id;
    QString title;
    QString why;
    std::optional<QString> cost;
    PostureLevel level = PostureLevel::Baseline;
    Kind kind = Kind::Advisory;
    bool needsAdmin = false;     // auto only
    std::optional<QString> link; // guided: always; advisory: optional
    bool reversible = true;
    bool optIn = false;
    Status status = Status::Unknown;
    std::optional<OpensApp> opensApp;
    std::optional<PostureExplainer> explainer;
    bool requiresUnderstanding = false;

    [[nodiscard]] QString costText() const { return cost.value_or(QString()); }
    [[nodiscard]] bool hasCost() const { return cost.has_value(); }
    [[nodiscard]] int levelValue() const { return static_cast<int>(level); }
    [[nodiscard]] QString kindRaw() const;
    [[nodiscard]] QString linkText() const { return link.value_or(QString()); }
    [[nodiscard]] QString statusRaw() const { return toRaw(status); }
    [[nodiscard]] QString opensAppName() const { return opensApp ? opensApp->name : QString(); }
    [[nodiscard]] QString opensAppPath() const { return opensApp ? opensApp->path : QString(); }
    [[nodiscard]] bool hasOpensApp() const { return opensApp.has_value(); }
    [[nodiscard]] PostureExplainer explainerValue() const
    {
        return explainer.value_or(PostureExplainer{});
    }
    [[nodiscard]] bool hasExplainer() const { return explainer.has_value(); }
    [[nodiscard]] bool isAuto() const { return kind == Kind::Auto; }
    [[nodiscard]] bool isOn() const { return status == Status::On; }

    // Switching a protection, said of what its title names. A title "X off" names X kept off,
    // so switching that protection off turns X on; "X on" names X kept on; any other title
    // names the protection itself. The button that switches it off: "Turn X on", "Turn X off"
    // or "Turn off".
    [[nodiscard]] QString undoLabel() const;
    // "Turning X on…" while the protection is switched to on (or off).
    [[nodiscard]] QString switchingText(bool on) const;
    // "Turned X on." once it was.
    [[nodiscard]] QString switchedText(bool on) const;

    // "on", "off", "unknown", "unavailable".
    [[nodiscard]] static QString toRaw(Status status);
    [[nodiscard]] static std::optional<Status> statusFromRaw(const QString &raw);

    friend bool operator==(const PostureControl &, const PostureControl &) = default;
};
