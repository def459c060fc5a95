#pragma once

#include "ListedItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <optional>

// One Voice Memos recording kept on the Mac.
struct Recording
{
    Q_GADGET
    QML_VALUE_TYPE(recording)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString path MEMBER path)
    // The file's address with every byte of its name kept, for the player.
    Q_PROPERTY(QUrl url READ url)
    // Tells two recordings apart by the bytes of their paths, which path alone may not (a
    // text name can read exactly as one that is not text); the player's playingKey.
    Q_PROPERTY(QString key READ key)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(QDateTime modified MEMBER modified)

public:
    QString id;            // fresh for every listing
    QString name;          // for one line, bad bytes written out
    QString path;          // for display: bad bytes written out (see NativePath::shown)
    QByteArray nativePath; // the path's own bytes, which every action on the file uses
    qint64 bytes = 0;
    QDateTime modified;
    // What stood at the path when it was listed: deleting the row acts only on that same file
    // (see ListedItem.h).
    std::optional<ListedItem::Identity> listed;

    [[nodiscard]] QUrl url() const;
    [[nodiscard]] QString key() const;

    friend bool operator==(const Recording &, const Recording &) = default;
};

// One diagnostic report (crash, hang, panic, energy) macOS wrote about an app.
struct DataLog
{
    Q_GADGET
    QML_VALUE_TYPE(dataLog)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString path MEMBER path)
    // The file's address with every byte of its name kept, for showing it in the file manager.
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QString app MEMBER app)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(QDateTime modified MEMBER modified)

public:
    QString id;            // fresh for every listing
    QString name;          // for one line, bad bytes written out
    QString path;          // for display: bad bytes written out (see NativePath::shown)
    QByteArray nativePath; // the path's own bytes, which every action on the file uses
    QString app;
    QString kind;
    qint64 bytes = 0;
    QDateTime modified;
    // As for a recording: what stood at the path when it was listed.
    std::optional<ListedItem::Identity> listed;

    [[nodiscard]] QUrl url() const;

    friend bool operator==(const DataLog &, const DataLog &) = default;
};

// Listing helpers shared by the recordings and reports readers.
namespace PrivacyFiles {

struct Entry
{
    QByteArray path;
    qint64 bytes = 0;
    QDateTime modified;
    std::optional<ListedItem::Identity> listed; // what stands at the path itself
};

// Size and date from the file's attributes; du and the distant past when they are missing;
// and the identity of what stands at the path, for acting on it later.
[[nodiscard]] Entry entry(const QByteArray &path);
[[nodiscard]] QString freshId();
// The entries of each existing folder as the paths' own bytes (a name need not be text),
// hidden ones skipped; a folder that is the same folder as one listed before is skipped. Each
// folder is opened with no link followed below its root (see LinkFreePath.h): one with a
// link, a file or a mount in its place or on the way is not listed, and refused (when given)
// gets why.
[[nodiscard]] QList<QByteArray> entriesOf(const QStringList &folders,
                                          QStringList *refused = nullptr);
// The last component of a path given as bytes.
[[nodiscard]] QByteArray fileName(const QByteArray &path);

// Newest first; equal dates keep their listing order.
template<typename T> void newestFirst(QList<T> &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const T &a, const T &b) { return a.modified > b.modified; });
}

} // namespace PrivacyFiles
