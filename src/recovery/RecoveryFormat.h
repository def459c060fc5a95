#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The recovery screens' dates and times in words.
class RecoveryFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit RecoveryFormat(QObject *parent = nullptr) : QObject(parent) {}

    // A moment relative to now in whole words: "now", "5 minutes ago", "1 day ago",
    // "in 2 hours".
    Q_INVOKABLE [[nodiscard]] static QString relativeTime(const QDateTime &date);
    [[nodiscard]] static QString relativeTime(const QDateTime &date, const QDateTime &now);
    // The date abbreviated and the time short, in the user's language: "Mar 1, 2024 10:00".
    Q_INVOKABLE [[nodiscard]] static QString dateAndTime(const QDateTime &date);
};
