#pragma once

#include <QObject>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One Voice Memos recording kept on the Mac.
struct Recording
{
    Q_GADGET
    QML_VALUE_TYPE(recording)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(QDateTime modified MEMBER modified)

public:
    QString id; // fresh for every listing
    QString name;
    QString path;
    qint64 bytes = 0;
    QDateTime modified;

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
    Q_PROPERTY(QString app MEMBER app)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(qint64 bytes MEMBER bytes)
    Q_PROPERTY(QDateTime modified MEMBER modified)

public:
    QString id; // fresh for every listing
    QString name;
    QString path;
    QString app;
    QString kind;
    qint64 bytes = 0;
    QDateTime modified;

    friend bool operator==(const DataLog &, const DataLog &) = default;
};

// Listing helpers shared by the recordings and reports readers.
namespace PrivacyFiles {

struct Entry
{
    QString path;
    qint64 bytes = 0;
    QDateTime modified;
};

// Size and date from the file's attributes; du and the distant past when they are missing.
[[nodiscard]] Entry entry(const QString &path);
[[nodiscard]] QString freshId();
// The entries of each existing folder, hidden ones skipped; a folder that is the same
// folder as one listed before is skipped.
[[nodiscard]] QStringList entriesOf(const QStringList &folders);

// Newest first; equal dates keep their listing order.
template<typename T> void newestFirst(QList<T> &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const T &a, const T &b) { return a.modified > b.modified; });
}

} // namespace PrivacyFiles
