#pragma once

#include <QObject>
#include <QUrl>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// A local database file to show in the database viewer, under a fresh identity each time, so
// opening the same file twice opens the viewer twice. name is the file's own name when the
// file is a private copy under another (empty: the path's last component).
struct DBItem
{
    Q_GADGET
    QML_VALUE_TYPE(dbItem)
    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QUrl url MEMBER url)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString path READ path)

public:
    QUuid id;
    QUrl url;
    QString name;

    [[nodiscard]] QString path() const { return url.toLocalFile(); }

    friend bool operator==(const DBItem &, const DBItem &) = default;
};
