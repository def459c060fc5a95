#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The small text rules of the data trail and privacy screens: durations, relative dates,
// row titles, short app names, and hiding secrets in shell commands.
class TrailFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TrailFormat(QObject *parent = nullptr) : QObject(parent) {}

    // "59m", "1h 2m", "25h 0m": whole minutes below an hour, else hours and minutes.
    Q_INVOKABLE [[nodiscard]] static QString formatDuration(double seconds);
    // A date relative to now in abbreviated units: "5 min. ago", "3 hr. ago", "2 days ago",
    // "in 4 min."; "-" without a date.
    Q_INVOKABLE [[nodiscard]] static QString relativeDate(const QDateTime &date);
    [[nodiscard]] static QString relativeDate(const QDateTime &date, const QDateTime &now);
    // The locale's abbreviated date and short time.
    Q_INVOKABLE [[nodiscard]] static QString shortDateTime(const QDateTime &date);
    // The host of an address that has one; empty otherwise.
    Q_INVOKABLE [[nodiscard]] static QString host(const QString &address);
    // A download's title: the source's host, the source itself, "Saved by <app>" or
    // "Downloaded file".
    Q_INVOKABLE [[nodiscard]] static QString downloadTitle(const QString &from, const QString &app);
    // A visit's title: its page title, else the address's host, else the address.
    Q_INVOKABLE [[nodiscard]] static QString visitTitle(const QString &title, const QString &url);
    // The last piece of an app identifier split at "."; the identifier when none is left.
    Q_INVOKABLE [[nodiscard]] static QString shortAppName(const QString &identifier);
    // A shell command with the values of key, token and password assignments hidden.
    Q_INVOKABLE [[nodiscard]] static QString maskSecrets(const QString &command);
    // The plain file-system path of a chosen file's URL.
    Q_INVOKABLE [[nodiscard]] static QString localPath(const QUrl &url);
    // The last component of a path.
    Q_INVOKABLE [[nodiscard]] static QString fileName(const QString &path);
};
