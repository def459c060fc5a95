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
