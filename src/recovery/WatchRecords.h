#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The records of the Apple Watch data tool: phone backups, the Watch data kinds in one, and
// what the Health database says.

struct WatchBackup
{
    Q_GADGET
    QML_VALUE_TYPE(watchBackup)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString path MEMBER path)
    Q_PROPERTY(QString deviceName MEMBER deviceName)
    Q_PROPERTY(QDateTime date READ dateValue)
    Q_PROPERTY(bool hasDate READ hasDate)
    Q_PROPERTY(QString product MEMBER product)
    Q_PROPERTY(QString iosVersion MEMBER iosVersion)
    Q_PROPERTY(bool encrypted MEMBER encrypted)
    Q_PROPERTY(QString note MEMBER note)

public:
    // The backup folder's full path: two backups of one phone in different folders stay apart.
    QString id;
    QString path;
    QString deviceName = QStringLiteral("iPhone");
    std::optional<QDateTime> date;
    QString product;
    QString iosVersion;
    bool encrypted = false;
    // What could not be read for the row (a property list too large to list); empty when all
    // was read.
    QString note;

    [[nodiscard]] QDateTime dateValue() const { return date.value_or(QDateTime()); }
    [[nodiscard]] bool hasDate() const { return date.has_value(); }
    friend bool operator==(const WatchBackup &, const WatchBackup &) = default;
};

struct WatchItem
{
    Q_GADGET
    QML_VALUE_TYPE(watchItem)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(qint64 files MEMBER files)
    Q_PROPERTY(QString icon MEMBER icon)

public:
    QString id;
    QString label;
    QString detail;
    qint64 files = 0;
    QString icon;
    friend bool operator==(const WatchItem &, const WatchItem &) = default;
};

struct HealthStat
{
    Q_GADGET
    QML_VALUE_TYPE(healthStat)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(qint64 count MEMBER count)

public:
    QString id; // the data type number as the database returned it
    QString type;
    qint64 count = 0;
    friend bool operator==(const HealthStat &, const HealthStat &) = default;
};

struct MonthCount
{
    Q_GADGET
    QML_VALUE_TYPE(monthCount)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QDateTime date MEMBER date)
    Q_PROPERTY(qint64 count MEMBER count)

public:
    QString id; // "yyyy-MM"
    QDateTime date;
    qint64 count = 0;
    friend bool operator==(const MonthCount &, const MonthCount &) = default;
};

struct HealthSummary
{
    Q_GADGET
    QML_VALUE_TYPE(healthSummary)

    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(bool hasEnd READ hasEnd)
    Q_PROPERTY(QDateTime end READ endValue)
    Q_PROPERTY(QVariantList byType READ byTypeValue)
    Q_PROPERTY(QStringList tables MEMBER tables)
    Q_PROPERTY(int yearCoveragePct MEMBER yearCoveragePct)
    Q_PROPERTY(double perDayAvg MEMBER perDayAvg)
    Q_PROPERTY(QVariantList monthly READ monthlyValue)
    Q_PROPERTY(qint64 undated MEMBER undated)

public:
    qint64 total = 0;
    // Samples whose date is no date (a text, nothing, a number out of any sensible span):
    // left out of every other figure.
    qint64 undated = 0;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    QList<HealthStat> byType;
    QStringList tables;
    int yearCoveragePct = 0;
    double perDayAvg = 0;
    QList<MonthCount> monthly;

    [[nodiscard]] bool hasEnd() const { return end.has_value(); }
    [[nodiscard]] QDateTime endValue() const { return end.value_or(QDateTime()); }
    [[nodiscard]] QVariantList byTypeValue() const;
    [[nodiscard]] QVariantList monthlyValue() const;
};

struct MetricPoint
{
    Q_GADGET
    QML_VALUE_TYPE(metricPoint)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QDateTime week MEMBER week)
    Q_PROPERTY(double avg MEMBER avg)

public:
    QString id; // the week number as the database returned it
    QDateTime week;
    double avg = 0;
    friend bool operator==(const MetricPoint &, const MetricPoint &) = default;
};

struct MetricSeries
{
    Q_GADGET
    QML_VALUE_TYPE(metricSeries)

    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString unit MEMBER unit)
    Q_PROPERTY(QVariantList points READ pointsValue)
    Q_PROPERTY(double overall MEMBER overall)
    Q_PROPERTY(QString ratingLabel MEMBER ratingLabel)
    Q_PROPERTY(int rating MEMBER rating)

public:
    qint64 id = 0;
    QString name;
    QString unit;
    QList<MetricPoint> points;
    double overall = 0;
    QString ratingLabel;
    int rating = 0;

    [[nodiscard]] QVariantList pointsValue() const;
};

struct WorkoutRow
{
    Q_GADGET
    QML_VALUE_TYPE(workoutRow)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString activity MEMBER activity)
    Q_PROPERTY(bool hasDate READ hasDate)
    Q_PROPERTY(QDateTime date READ dateValue)
    Q_PROPERTY(double duration MEMBER duration)
    Q_PROPERTY(double distanceKm MEMBER distanceKm)
    Q_PROPERTY(double kcal MEMBER kcal)

public:
    QString id;
    QString activity = QStringLiteral("Workout");
    std::optional<QDateTime> date;
    double duration = 0;
    double distanceKm = 0;
    double kcal = 0;

    [[nodiscard]] bool hasDate() const { return date.has_value(); }
    [[nodiscard]] QDateTime dateValue() const { return date.value_or(QDateTime()); }
};

Q_DECLARE_METATYPE(WatchBackup)
Q_DECLARE_METATYPE(WatchItem)
Q_DECLARE_METATYPE(HealthStat)
Q_DECLARE_METATYPE(MonthCount)
Q_DECLARE_METATYPE(HealthSummary)
Q_DECLARE_METATYPE(MetricPoint)
Q_DECLARE_METATYPE(MetricSeries)
Q_DECLARE_METATYPE(WorkoutRow)
