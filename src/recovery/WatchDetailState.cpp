#include "WatchDetailState.h"

#include "HealthReader.h"
#include "WatchBackups.h"

#include "Continuation.h"
#include "DeviceModel.h"
#include "WorkPool.h"

#include <QtConcurrent>

#include <algorithm>

namespace {

const QString kHealthDomain = QStringLiteral("HealthDomain");

template<typename T> QVariantList watchDetailList(const QList<T> &records)
{
    QVariantList list;
    list.reserve(records.size());
    for (const T &record : records)
        list.append(QVariant::fromValue(record));
    return list;
}

} // namespace

WatchDetailState::WatchDetailState(QObject *parent) : QObject(parent) {}

void WatchDetailState::setItem(const WatchItem &item)
{
    if (item == m_item)
        return;
    m_item = item;
    emit itemChanged();
    updateContent();
}

void WatchDetailState::setDevice(DeviceModel *device)
{
    if (device == m_device)
        return;
    if (m_device)
        disconnect(m_device, nullptr, this, nullptr);
    m_device = device;
    if (device) {
        // Another backup opened, closed or decrypted in the device tool: what was read belongs
        // to the one before.
        connect(device, &DeviceModel::backupPathChanged, this,
                &WatchDetailState::deviceBackupChanged);
        connect(device, &DeviceModel::nativeManifestDBChanged, this,
                &WatchDetailState::deviceBackupChanged);
    }
    emit deviceChanged();
}

void WatchDetailState::setBackupPath(const QString &path)
{
    if (path == m_backupPath)
        return;
    m_backupPath = path;
    emit backupPathChanged();
}

QVariant WatchDetailState::dbPathValue() const
{
    return m_dbPath ? QVariant(*m_dbPath) : QVariant();
}

qint64 WatchDetailState::largestCount() const
{
    qint64 largest = 0;
    if (m_health) {
        for (const HealthStat &stat : m_health->byType)
            largest = std::max(largest, stat.count);
    }
    return std::max<qint64>(largest, 1);
}

QVariantList WatchDetailState::metricsValue() const
{
    return watchDetailList(m_metrics);
}

QVariantList WatchDetailState::workoutsValue() const
{
    return watchDetailList(m_workouts);
}

QVariantList WatchDetailState::routeValue() const
{
    QVariantList list;
    list.reserve(m_route.size());
    for (const auto &[latitude, longitude] : m_route)
        list.append(QVariantMap{{QStringLiteral("latitude"), latitude},
                                {QStringLiteral("longitude"), longitude}});
    return list;
}

bool WatchDetailState::isHealthKind(const QString &itemId)
{
    return itemId == kHealthDomain || itemId == QLatin1String("workout") ||
           itemId == QLatin1String("activity");
}

WatchDetailState::Content WatchDetailState::contentFor(bool loading, const QString &itemId,
                                                       const std::optional<HealthSummary> &health,
                                                       bool hasDbPath, qsizetype workouts,
                                                       qsizetype routePoints)
{
    if (loading)
        return Content::Reading;
    if (itemId == QLatin1String("workout") && (workouts > 0 || routePoints >= 2))
        return Content::Workouts;
    if (isHealthKind(itemId) && health && health->total >= 1)
        return Content::Summary;
    if (isHealthKind(itemId) && hasDbPath)
        return Content::NoSamples;
    return Content::Settings;
}

QString WatchDetailState::toRaw(Content content)
{
    switch (content) {
    case Content::Reading:
        return QStringLiteral("reading");
    case Content::Workouts:
        return QStringLiteral("workouts");
    case Content::Summary:
        return QStringLiteral("summary");
    case Content::NoSamples:
        return QStringLiteral("noSamples");
    case Content::Settings:
        return QStringLiteral("settings");
    }
    return {};
}

WatchDetailState::Content WatchDetailState::contentKind() const
{
    return m_content;
}

QString WatchDetailState::content() const
{
    return toRaw(m_content);
}

void WatchDetailState::updateContent()
{
    const Content content = contentFor(m_loading, m_item.id, m_health, m_dbPath.has_value(),
                                       m_workouts.size(), m_route.size());
    if (content == m_content)
        return;
    m_content = content;
    emit contentChanged();
}

void WatchDetailState::reset()
{
    setLoading(true);
    setDbPath(std::nullopt);
    setHealth(std::nullopt);
    setMetrics({});
    setWorkouts({});
    setRoute({});
}

void WatchDetailState::load()
{
    const quint64 request = ++m_request;
    m_started = true;
    reset();
    if (!isHealthKind(m_item.id))
        return finish(request);
    // Only the backup this item came from: a database of another backup the device tool has
    // open would show someone else's data under this one's name.
    if (!m_fileSource &&
        (!m_device || !WatchBackups::isOpenedIn(m_device->backupPath(), m_backupPath)))
        return finish(request);
    askFile(request, {QStringLiteral("Health/healthdb_secure.sqlite"),
                      QStringLiteral("Health/healthdb.sqlite")});
}

QFuture<std::optional<QString>> WatchDetailState::fetch(const QString &domain,
                                                        const QString &relativePath)
{
    if (m_fileSource)
        return m_fileSource(domain, relativePath);
    if (!m_device)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    return m_device->nativeFile(domain, relativePath);
}

void WatchDetailState::askFile(quint64 request, const QStringList &paths)
{
    if (paths.isEmpty())
        return finish(request);
    Continuation::after(fetch(kHealthDomain, paths.first()))
        .then(this, [this, request, rest = paths.mid(1)](const std::optional<QString> &path) {
            if (!current(request))
                return;
            if (!path)
                return askFile(request, rest);
            setDbPath(path);
            readSummary(request, *path);
        });
}

void WatchDetailState::readSummary(quint64 request, const QString &path)
{
    const QDateTime now = m_now.value_or(QDateTime::currentDateTimeUtc());
    Continuation::after(QtConcurrent::run(workPool(), [path, now] {
        return HealthReader::summary(path, now);
    })).then(this, [this, request, path](const HealthSummary &summary) {
        if (!current(request))
            return;
        setHealth(summary);
        readMetrics(request, path);
    });
}

void WatchDetailState::readMetrics(quint64 request, const QString &path)
{
    const QDateTime now = m_now.value_or(QDateTime::currentDateTimeUtc());
    const HealthSummary summary = *m_health;
    Continuation::after(QtConcurrent::run(workPool(), [path, summary, now] {
        return HealthReader::metricSeries(path, summary, now);
    })).then(this, [this, request, path](const QList<MetricSeries> &metrics) {
        if (!current(request))
            return;
        setMetrics(metrics);
        if (m_item.id != QLatin1String("workout"))
            return finish(request);
        readWorkouts(request, path);
    });
}

void WatchDetailState::readWorkouts(quint64 request, const QString &path)
{
    Continuation::after(QtConcurrent::run(workPool(), [path] {
        return HealthReader::workouts(path);
    })).then(this, [this, request, path](const QList<WorkoutRow> &workouts) {
        if (!current(request))
            return;
        setWorkouts(workouts);
        Continuation::after(QtConcurrent::run(workPool(), [path] {
            return HealthReader::route(path);
        })).then(this, [this, request](const QList<QPair<double, double>> &route) {
            if (!current(request))
                return;
            setRoute(route);
            finish(request);
        });
    });
}

void WatchDetailState::finish(quint64 request)
{
    if (!current(request))
        return;
    setLoading(false);
    emit finished();
}

void WatchDetailState::deviceBackupChanged()
{
    if (m_started)
        load();
}

void WatchDetailState::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
    updateContent();
}

void WatchDetailState::setDbPath(const std::optional<QString> &path)
{
    if (path == m_dbPath)
        return;
    m_dbPath = path;
    emit dbPathChanged();
    updateContent();
}

void WatchDetailState::setHealth(const std::optional<HealthSummary> &health)
{
    // No equality on the summary: every read is news.
    if (!health && !m_health)
        return;
    m_health = health;
    emit healthChanged();
    updateContent();
}

void WatchDetailState::setMetrics(const QList<MetricSeries> &metrics)
{
    if (metrics.isEmpty() && m_metrics.isEmpty())
        return;
    m_metrics = metrics;
    emit metricsChanged();
}

void WatchDetailState::setWorkouts(const QList<WorkoutRow> &workouts)
{
    if (workouts.isEmpty() && m_workouts.isEmpty())
        return;
    m_workouts = workouts;
    emit workoutsChanged();
    updateContent();
}

void WatchDetailState::setRoute(const QList<QPair<double, double>> &route)
{
    if (route == m_route)
        return;
    m_route = route;
    emit routeChanged();
    updateContent();
}
