#pragma once

#include "WatchRecords.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class DeviceModel;

// What the Watch detail sheet shows for one kind of Watch data: the Health database copy the
// device tool decrypted, its summary, weekly metric series, workouts and route. load() reads
// them one after another off the GUI thread; the sheet shows the reading row until it ends.
//
// A load only answers for the backup it was asked about: when the device tool opens, closes or
// decrypts another backup meanwhile, the sheet loads again, and a read that finishes after a
// newer load started is dropped. Closing the sheet destroys this object; reads under way run
// to their end and are dropped.
class WatchDetailState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(WatchItem item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(DeviceModel *device READ device WRITE setDevice NOTIFY deviceChanged)
    // The folder of the backup whose item this is; the device tool must have it open.
    Q_PROPERTY(QString backupPath READ backupPath WRITE setBackupPath NOTIFY backupPathChanged)

    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // undefined while there is no database copy
    Q_PROPERTY(QVariant dbPath READ dbPathValue NOTIFY dbPathChanged)
    Q_PROPERTY(bool hasHealth READ hasHealth NOTIFY healthChanged)
    Q_PROPERTY(HealthSummary health READ healthValue NOTIFY healthChanged)
    // Derived from health: the largest per-type count, at least 1.
    Q_PROPERTY(qint64 largestCount READ largestCount NOTIFY healthChanged)
    Q_PROPERTY(QVariantList metrics READ metricsValue NOTIFY metricsChanged)
    Q_PROPERTY(QVariantList workouts READ workoutsValue NOTIFY workoutsChanged)
    // [{latitude, longitude}, ...] in stored order
    Q_PROPERTY(QVariantList route READ routeValue NOTIFY routeChanged)
    // Derived: "reading", "workouts", "summary", "noSamples" or "settings".
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)

public:
    using FileSource = std::function<QFuture<std::optional<QString>>(const QString &domain,
                                                                     const QString &relativePath)>;

    enum class Content { Reading, Workouts, Summary, NoSamples, Settings };

    explicit WatchDetailState(QObject *parent = nullptr);

    [[nodiscard]] const WatchItem &item() const { return m_item; }
    void setItem(const WatchItem &item);
    [[nodiscard]] DeviceModel *device() const { return m_device; }
    void setDevice(DeviceModel *device);
    [[nodiscard]] QString backupPath() const { return m_backupPath; }
    void setBackupPath(const QString &path);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] const std::optional<QString> &dbPath() const { return m_dbPath; }
    [[nodiscard]] QVariant dbPathValue() const;
    [[nodiscard]] bool hasHealth() const { return m_health.has_value(); }
    [[nodiscard]] const std::optional<HealthSummary> &health() const { return m_health; }
    [[nodiscard]] HealthSummary healthValue() const { return m_health.value_or(HealthSummary()); }
    [[nodiscard]] qint64 largestCount() const;
    [[nodiscard]] const QList<MetricSeries> &metrics() const { return m_metrics; }
    [[nodiscard]] QVariantList metricsValue() const;
    [[nodiscard]] const QList<WorkoutRow> &workouts() const { return m_workouts; }
    [[nodiscard]] QVariantList workoutsValue() const;
    [[nodiscard]] const QList<QPair<double, double>> &route() const { return m_route; }
    [[nodiscard]] QVariantList routeValue() const;
    [[nodiscard]] Content contentKind() const;
    [[nodiscard]] QString content() const;

    // Starts reading afresh from the empty state; an earlier load's results are dropped.
    Q_INVOKABLE void load();

    // Where the database copy comes from; by default the device tool's decrypted copy of a
    // file of the backup it has unlocked.
    void setFileSource(FileSource source) { m_fileSource = std::move(source); }
    // The moment "past year" counts back from; the current time when unset.
    void setNow(const QDateTime &now) { m_now = now; }

    [[nodiscard]] static bool isHealthKind(const QString &itemId);
    [[nodiscard]] static Content contentFor(bool loading, const QString &itemId,
                                            const std::optional<HealthSummary> &health,
                                            bool hasDbPath, qsizetype workouts,
                                            qsizetype routePoints);
    [[nodiscard]] static QString toRaw(Content content);

signals:
    void itemChanged();
    void deviceChanged();
    void backupPathChanged();
    void loadingChanged();
    void dbPathChanged();
    void healthChanged();
    void metricsChanged();
    void workoutsChanged();
    void routeChanged();
    void contentChanged();
    // A load has ended (also one that found nothing to read).
    void finished();

private:
    void reset();
    void finish(quint64 request);
    void askFile(quint64 request, const QStringList &paths);
    void readSummary(quint64 request, const QString &path);
    void readMetrics(quint64 request, const QString &path);
    void readWorkouts(quint64 request, const QString &path);
    [[nodiscard]] bool current(quint64 request) const { return request == m_request; }
    [[nodiscard]] QFuture<std::optional<QString>> fetch(const QString &domain,
                                                        const QString &relativePath);
    void deviceBackupChanged();

    void setLoading(bool loading);
    void setDbPath(const std::optional<QString> &path);
    void setHealth(const std::optional<HealthSummary> &health);
    void setMetrics(const QList<MetricSeries> &metrics);
    void setWorkouts(const QList<WorkoutRow> &workouts);
    void setRoute(const QList<QPair<double, double>> &route);
    void updateContent();

    WatchItem m_item;
    QPointer<DeviceModel> m_device;
    QString m_backupPath;
    FileSource m_fileSource;
    std::optional<QDateTime> m_now;

    bool m_loading = true;
    std::optional<QString> m_dbPath;
    std::optional<HealthSummary> m_health;
    QList<MetricSeries> m_metrics;
    QList<WorkoutRow> m_workouts;
    QList<QPair<double, double>> m_route;
    Content m_content = Content::Reading;
    quint64 m_request = 0;
    bool m_started = false;
};
