#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The Watch screens' figures and lines in words. Fixed formats ("%.1f", "%.2f km") keep a
// point whatever the language; counts take the user's grouping. A figure that is not a
// finite number reads as a dash, so a screen always draws.
class WatchFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit WatchFormat(QObject *parent = nullptr) : QObject(parent) {}

    // Below 10 with one decimal; from 10 the whole part (truncated), grouped.
    Q_INVOKABLE [[nodiscard]] static QString perDayText(double value);
    // Below 10 with one decimal; from 10 rounded (halves away from zero), grouped.
    Q_INVOKABLE [[nodiscard]] static QString metricValueText(double value);
    // A whole number with the user's grouping.
    Q_INVOKABLE [[nodiscard]] static QString countText(qint64 value);
    // "38% of all": count over total, rounded (halves away from zero); 0 when total is below 1.
    Q_INVOKABLE [[nodiscard]] static QString shareText(qint64 count, qint64 total);
    // "1h 5m" from an hour up, else "12m 5s"; truncated to whole seconds.
    Q_INVOKABLE [[nodiscard]] static QString durationText(double seconds);
    // "3.10 km · 250 kcal", each part only when above 0.01 km and 0 kcal.
    Q_INVOKABLE [[nodiscard]] static QString workoutDetailLine(double distanceKm, double kcal);
    // The abbreviated date and short time in local time; "No date" for none.
    Q_INVOKABLE [[nodiscard]] static QString dateLine(const QDateTime &date);
    // The abbreviated date alone, in local time.
    Q_INVOKABLE [[nodiscard]] static QString shortDate(const QDateTime &date);
    // A backup row's second line: date and time, "iOS <version>", "Encrypted", what could not
    // be read, those that apply, joined by " · ".
    Q_INVOKABLE [[nodiscard]] static QString backupLine(const QDateTime &date,
                                                        const QString &iosVersion, bool encrypted,
                                                        const QString &note = QString());
    // "Tables: " and the first 12 names, "…" when there are more.
    Q_INVOKABLE [[nodiscard]] static QString tablesLine(const QStringList &tables);
    Q_INVOKABLE [[nodiscard]] static QString filesText(qint64 files);
    // What the Health figures left out: samples without a date they could be placed at, or
    // dated before any phone kept health data.
    Q_INVOKABLE [[nodiscard]] static QString undatedText(qint64 samples);
    Q_INVOKABLE [[nodiscard]] static QString readingText(const QString &label);
    Q_INVOKABLE [[nodiscard]] static QString settingsText(const QString &label, qint64 files);
    // The one-letter month of a date's local month ("J" for January in English).
    Q_INVOKABLE [[nodiscard]] static QString monthLetter(const QDateTime &date);
    // The per-type colours: pink, green, blue, orange, purple, teal, red, yellow, mint,
    // indigo, cyan and a clay brown, taken in turn.
    Q_INVOKABLE [[nodiscard]] static QColor paletteColor(int index);
};
