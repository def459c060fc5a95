#include "DeviceModelArtifact.h"

QString DeviceModelArtifact::toRaw(Kind kind)
{
    switch (kind) {
    case Kind::Sqlite:
        return QStringLiteral("sqlite");
    case Kind::Plist:
        return QStringLiteral("plist");
    case Kind::Audio:
        return QStringLiteral("audio");
    }
    return {};
}

std::optional<DeviceModelArtifact::Kind> DeviceModelArtifact::kindFromRaw(const QString &raw)
{
    for (const Kind kind : {Kind::Sqlite, Kind::Plist, Kind::Audio}) {
        if (raw == toRaw(kind))
            return kind;
    }
    return std::nullopt;
}
