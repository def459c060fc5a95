#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// Deleted-record traces found in the open backup. It has no equality: every assignment to
// the model's field notifies.
struct DeviceModelGhostReport
{
    Q_GADGET
    QML_VALUE_TYPE(ghostReport)

    Q_PROPERTY(int voicemail MEMBER voicemail)
    Q_PROPERTY(int photos MEMBER photos)
    Q_PROPERTY(int messages MEMBER messages)
    Q_PROPERTY(bool scanned MEMBER scanned)
    Q_PROPERTY(QStringList voicemailText MEMBER voicemailText)
    Q_PROPERTY(QStringList photosText MEMBER photosText)
    Q_PROPERTY(QStringList messagesText MEMBER messagesText)
    Q_PROPERTY(bool voicemailCut MEMBER voicemailCut)
    Q_PROPERTY(bool photosCut MEMBER photosCut)
    Q_PROPERTY(bool messagesCut MEMBER messagesCut)
    Q_PROPERTY(bool voicemailRead MEMBER voicemailRead)
    Q_PROPERTY(bool photosRead MEMBER photosRead)
    Q_PROPERTY(bool messagesRead MEMBER messagesRead)
    Q_PROPERTY(QStringList notChecked MEMBER notChecked)
    Q_PROPERTY(int voicemailEarlier MEMBER voicemailEarlier)
    Q_PROPERTY(int photosEarlier MEMBER photosEarlier)
    Q_PROPERTY(int messagesEarlier MEMBER messagesEarlier)
    Q_PROPERTY(int voicemailMayBeEarlier MEMBER voicemailMayBeEarlier)
    Q_PROPERTY(int photosMayBeEarlier MEMBER photosMayBeEarlier)
    Q_PROPERTY(int messagesMayBeEarlier MEMBER messagesMayBeEarlier)
    Q_PROPERTY(QStringList voicemailEarlierText MEMBER voicemailEarlierText)
    Q_PROPERTY(QStringList photosEarlierText MEMBER photosEarlierText)
    Q_PROPERTY(QStringList messagesEarlierText MEMBER messagesEarlierText)
    Q_PROPERTY(QList<int> voicemailMayBeEarlierAt MEMBER voicemailMayBeEarlierAt)
    Q_PROPERTY(QList<int> photosMayBeEarlierAt MEMBER photosMayBeEarlierAt)
    Q_PROPERTY(QList<int> messagesMayBeEarlierAt MEMBER messagesMayBeEarlierAt)

public:
    int voicemail = 0;
    int photos = 0;
    int messages = 0;
    bool scanned = false;
    QStringList voicemailText;
    QStringList photosText;
    QStringList messagesText;
    // Not everything is there: the list holds only the first of the kept traces, or the
    // carving stopped at its own cap, so the database may hold more than the count says.
    bool voicemailCut = false;
    bool photosCut = false;
    bool messagesCut = false;
    // Whether the database was found and read: one that wasn't says nothing of what the
    // phone holds, so its zero is no clean result.
    bool voicemailRead = false;
    bool photosRead = false;
    bool messagesRead = false;
    // Each database that was not read, with why: "Voicemail (not in this backup)".
    QStringList notChecked;
    // Old copies of rows the database still holds, left out of the traces: SQLite moves a
    // row whose record changes size and leaves the old copy in free space. No deletion. Only
    // records that are such a row by its own identity (a row id never given twice, its own
    // identifier). Each is shown apart all the same, its text after why it was judged so
    // ("[why] text"), at most as many as the traces; the count is of those listed.
    int voicemailEarlier = 0;
    int photosEarlier = 0;
    int messagesEarlier = 0;
    QStringList voicemailEarlierText;
    QStringList photosEarlierText;
    QStringList messagesEarlierText;
    // Of the traces counted, those that may be such old copies all the same: records of a
    // table without a key column that lost their row ids, which nothing tells from deletions.
    int voicemailMayBeEarlier = 0;
    int photosMayBeEarlier = 0;
    int messagesMayBeEarlier = 0;
    // Where those are in the traces' list (positions in ...Text), so each is marked there.
    QList<int> voicemailMayBeEarlierAt;
    QList<int> photosMayBeEarlierAt;
    QList<int> messagesMayBeEarlierAt;
};
