#pragma once

#include "VolumeInfo.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>

// One item to erase, measured when it was added.
struct WipeTarget
{
    Q_GADGET
    QML_VALUE_TYPE(wipeTarget)

    Q_PROPERTY(QUrl url MEMBER url)
    // What will be wiped, for a label: the canonical path, odd bytes escaped
    Q_PROPERTY(QString path READ visiblePath)
    Q_PROPERTY(QString name READ name)
    // The folder that holds the item
    Q_PROPERTY(QString folder READ folder)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(bool isDirectory MEMBER isDirectory)
    Q_PROPERTY(bool hasVolume READ hasVolume)
    Q_PROPERTY(VolumeInfo volume READ volumeValue)
    // Inside the iCloud Drive folders
    Q_PROPERTY(bool inICloud READ inICloud)

public:
    QUrl url;
    qint64 bytes = 0;
    bool isDirectory = false;
    std::optional<VolumeInfo> volume;
    // What the URL names when it was added: its canonical path (links in its folders resolved,
    // its own name kept) as bytes, and the device and inode of the item then (none when
    // nothing was there).
    QByteArray canonical;
    std::optional<std::pair<quint64, quint64>> identity;

    // The URL's path as bytes (what remove() compares).
    [[nodiscard]] QByteArray nativePath() const;
    // The canonical path, or the URL's own when none could be made.
    [[nodiscard]] QByteArray wipedPath() const;
    [[nodiscard]] QString path() const { return url.toLocalFile(); }
    [[nodiscard]] QString visiblePath() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString folder() const;
    [[nodiscard]] bool hasVolume() const { return volume.has_value(); }
    [[nodiscard]] VolumeInfo volumeValue() const { return volume.value_or(VolumeInfo()); }
    [[nodiscard]] bool inICloud() const;

    friend bool operator==(const WipeTarget &, const WipeTarget &) = default;
};

// One line of a wipe run's report.
struct WipeStep
{
    Q_GADGET
    QML_VALUE_TYPE(wipeStep)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    // "pending", "running", "done", "skipped" or "failed"
    Q_PROPERTY(QString state READ stateName)
    Q_PROPERTY(QString detail MEMBER detail)

public:
    enum class State { Pending, Running, Done, Skipped, Failed };
    Q_ENUM(State)

    QString id;
    QString title;
    State state = State::Pending;
    // The short result line of done, skipped and failed
    QString detail;

    [[nodiscard]] QString stateName() const;
};

Q_DECLARE_METATYPE(WipeTarget)
Q_DECLARE_METATYPE(WipeStep)
