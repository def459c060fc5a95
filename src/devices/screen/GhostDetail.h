#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// Text recovered from one database's freed space, for the fragments sheet: the database's
// name as the heading and the fragments in order (its deletions, or apart the earlier
// versions of its live rows), under a fresh identity each time.
struct GhostDetail
{
    Q_GADGET
    QML_VALUE_TYPE(ghostDetail)
    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QStringList lines MEMBER lines)
    Q_PROPERTY(bool earlier MEMBER earlier)

public:
    QUuid id;
    QString title;
    QStringList lines;
    // The lines are earlier versions of rows the database still holds, not deletions.
    bool earlier = false;

    friend bool operator==(const GhostDetail &, const GhostDetail &) = default;
};
