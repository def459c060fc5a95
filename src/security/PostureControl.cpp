#include "PostureControl.h"

QString PostureControl::kindRaw() const
{
    switch (kind) {
    case Kind::Auto:
        return QStringLiteral("auto");
    case Kind::Guided:
        return QStringLiteral("guided");
    case Kind::Advisory:
        break;
    }
    return QStringLiteral("advisory");
}

QString PostureControl::toRaw(Status status)
{
    switch (status) {
    case Status::On:
        return QStringLiteral("on");
    case Status::Off:
        return QStringLiteral("off");
    case Status::Unknown:
        return QStringLiteral("unknown");
    case Status::Unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

std::optional<PostureControl::Status> PostureControl::statusFromRaw(const QString &raw)
{
    for (auto status : {Status::On, Status::Off, Status::Unknown, Status::Unavailable}) {
        if (toRaw(status) == raw)
            return status;
    }
    return std::nullopt;
}

namespace {

// The thing a control's title names, and whether that thing is on when the protection is.
struct SwitchedThing
{
    QString name;
    bool onWithProtection = true;
    bool named = false; // the title says on or off: the words name the thing, not the protection
};

SwitchedThing switchedThingOf(const QString &title)
{
    if (title.endsWith(QLatin1String(" off")))
        return {title.chopped(4), false, true};
    if (title.endsWith(QLatin1String(" on")))
        return {title.chopped(3), true, true};
    return {title, true, false};
}

QString onOrOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

QString PostureControl::undoLabel() const
{
    const SwitchedThing thing = switchedThingOf(title);
    if (!thing.named)
        return QStringLiteral("Turn off");
    return QStringLiteral("Turn ") + thing.name + u' ' + onOrOff(!thing.onWithProtection);
}

QString PostureControl::switchingText(bool on) const
{
    const SwitchedThing thing = switchedThingOf(title);
    const QString state = onOrOff(on == thing.onWithProtection);
    return thing.named ? QStringLiteral("Turning ") + thing.name + u' ' + state + u'\u2026'
                       : QStringLiteral("Turning ") + state + u' ' + thing.name + u'\u2026';
}

QString PostureControl::switchedText(bool on) const
{
    const SwitchedThing thing = switchedThingOf(title);
    const QString state = onOrOff(on == thing.onWithProtection);
    return thing.named ? QStringLiteral("Turned ") + thing.name + u' ' + state + u'.'
                       : QStringLiteral("Turned ") + state + u' ' + thing.name + u'.';
}
