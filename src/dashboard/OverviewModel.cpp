#include "OverviewModel.h"

#include "Checkups.h"
#include "Continuation.h"
#include "DashboardRules.h"
#include "SystemWords.h"

#include <QDir>
#include <QPromise>

namespace {

template<typename T> QVariantList toVariantList(const QList<T> &values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const T &value : values)
        list.append(QVariant::fromValue(value));
    return list;
}

QStringList sortedList(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

QList<OverviewScanStep> freshSteps()
{
    return {
        {QStringLiteral("cleanup"), QStringLiteral("Cleanup: caches, junk & leftovers"),
         QStringLiteral("sparkles"), Overview::StepState::Running},
        {QStringLiteral("updates"),
         onThisSystem(QStringLiteral("App, Homebrew & macOS updates"),
                      QStringLiteral("App & Homebrew updates")),
         QStringLiteral("arrow.triangle.2.circlepath"), Overview::StepState::Running},
        {QStringLiteral("security"), QStringLiteral("Security & protections"),
         QStringLiteral("checkmark.shield.fill"), Overview::StepState::Running},
        {QStringLiteral("malware"), QStringLiteral("Malware & login items"),
         QStringLiteral("ladybug.fill"), Overview::StepState::Running},
        {QStringLiteral("health"), QStringLiteral("Disk, memory & health"),
         QStringLiteral("heart.text.square"), Overview::StepState::Running},
    };
}

} // namespace

OverviewModel::OverviewModel(QObject *parent) : QObject(parent) {}

QVariantList OverviewModel::stepsVariant() const
{
    return toVariantList(m_steps);
}

void OverviewModel::setLists(const QList<ScanListModel *> &value)
{
    m_lists = value;
    emit listsChanged();
}

QVariantList OverviewModel::listsVariant() const
{
    QVariantList list;
    for (ScanListModel *scanList : m_lists)
        list.append(QVariant::fromValue(scanList));
    return list;
}

void OverviewModel::setProtection(ProtectionModel *value)
{
    if (m_protection)
        disconnect(m_protection, nullptr, this, nullptr);
    m_protection = value;
    OverviewSources::watch(m_protection, this, "onSourceChanged()");
    emit protectionChanged();
}

void OverviewModel::setUpdates(UpdatesModel *value)
{
    if (m_updates)
        disconnect(m_updates, nullptr, this, nullptr);
    m_updates = value;
    // The review's update count follows the pending list as updates are installed.
    OverviewSources::watch(m_updates, this, "onSourceChanged()");
    emit updatesChanged();
    emit reviewChanged();
}

void OverviewModel::setStats(SystemStatsModel *value)
{
    m_stats = value;
    emit statsChanged();
}

void OverviewModel::setLogs(LogsModel *value)
{
    m_logs = value;
    emit logsChanged();
}

void OverviewModel::setMalware(MalwareModel *value)
{
    if (m_malware)
        disconnect(m_malware, nullptr, this, nullptr);
    m_malware = value;
    OverviewSources::watch(m_malware, this, "onSourceChanged()");
    emit malwareChanged();
}

void OverviewModel::setIsScanning(bool value)
{
    if (m_isScanning == value)
        return;
    m_isScanning = value;
    emit isScanningChanged();
}

void OverviewModel::setIsWiping(bool value)
{
    if (m_isWiping == value)
        return;
    m_isWiping = value;
    emit isWipingChanged();
}

void OverviewModel::setProgress(const QString &value)
{
    if (m_progress == value)
        return;
    m_progress = value;
    emit progressChanged();
}

void OverviewModel::setSteps(const QList<ScanStep> &value)
{
    m_steps = value;
    emit stepsChanged();
}

QVariantList OverviewModel::categoriesVariant() const
{
    return toVariantList(m_categories);
}

QVariantList OverviewModel::checkupsVariant() const
{
    return toVariantList(m_checkups);
}

void OverviewModel::setShowReview(bool value)
{
    if (m_showReview == value)
        return;
    m_showReview = value;
    emit showReviewChanged();
}

QStringList OverviewModel::excludedAreasList() const
{
    return sortedList(m_excludedAreas);
}

QStringList OverviewModel::skippedUpdatesList() const
{
    return sortedList(m_skippedUpdates);
}

// --- Areas -------------------------------------------------------------------------------

OverviewModel::Category OverviewModel::totals(const ScanListModel *list,
                                              const QList<ScanItem> &rows)
{
    Category area;
    area.module = list->module();
    area.id = Modules::toRaw(area.module);
    area.title = Modules::title(area.module);
    area.symbol = Modules::symbol(area.module);
    area.unavailable = list->unavailable();
    for (const ScanItem &row : rows) {
        if (!row.isTickable())
            continue;
        if (row.risk == ScanItem::Risk::Safe) {
            area.safeBytes += row.bytes;
            ++area.safeCount;
        } else {
            area.reviewBytes += row.bytes;
            ++area.reviewCount;
        }
    }
    return area;
}

OverviewModel::Category OverviewModel::category(const ScanListModel *list)
{
    return totals(list, list->items());
}

QList<QList<ScanItem>> OverviewModel::countedRows() const
{
    // Lists overlap (a cache folder can be both system junk and a tool's cache): the first
    // row that holds a path counts it, so no byte is offered or added up twice.
    QSet<QString> claimed;
    QList<QList<ScanItem>> perList;
    perList.reserve(m_lists.size());
    for (const ScanListModel *list : m_lists) {
        QList<ScanItem> rows;
        for (const ScanItem &row : list->items()) {
            if (row.isTickable() && row.path && !row.path->isEmpty()) {
                // A name that is not text is told apart by its bytes, which its id holds.
                const QString path = row.pathIsText() ? QDir::cleanPath(*row.path) : row.id;
                if (claimed.contains(path))
                    continue;
                claimed.insert(path);
            }
            rows.append(row);
        }
        perList.append(rows);
    }
    return perList;
}

void OverviewModel::recomputeCategories()
{
    const QList<QList<ScanItem>> rows = countedRows();
    QList<Category> areas;
    areas.reserve(m_lists.size());
    for (qsizetype i = 0; i < m_lists.size(); ++i)
        areas.append(totals(m_lists.at(i), rows.at(i)));
    m_categories = areas;
    emit categoriesChanged();
    emit reviewChanged();
}

ScanListModel *OverviewModel::listFor(Module module) const
{
    for (ScanListModel *list : m_lists) {
        if (list->module() == module)
            return list;
    }
    return nullptr;
}

qint64 OverviewModel::safeTotal() const
{
    qint64 total = 0;
    for (const Category &area : m_categories)
        total += area.safeBytes;
    return total;
}

qint64 OverviewModel::reviewTotal() const
{
    qint64 total = 0;
    for (const Category &area : m_categories)
        total += area.reviewBytes;
    return total;
}

// --- Smart Scan ----------------------------------------------------------------------------

QFuture<void> OverviewModel::smartScan()
{
    // One at a time: a second scan would reset the steps of the first and the first to end
    // would report both as finished. Lists being cleaned are not scanned under the clean.
    if (m_isScanning || m_isWiping)
        return QtFuture::makeReadyFuture();

    setIsScanning(true);
    setSteps(freshSteps());
    setProgress(onThisSystem(QStringLiteral("Checking your Mac…"),
                             QStringLiteral("Checking your computer…")));

    const auto marking = [this](QFuture<void> work, const QString &step) {
        return Continuation::after(work)
            .then(this, [this, step] { markStepDone(step); })
            .onFailed(this, [this, step] { markStepDone(step); })
            .onCanceled(this, [this, step] { markStepDone(step); });
    };

    QList<QFuture<void>> scans;
    for (ScanListModel *list : std::as_const(m_lists))
        scans.append(list->scan());
    const QFuture<void> cleanup = Continuation::allEnded(this, scans);

    QList<QFuture<void>> children{
        marking(m_stats ? m_stats->refresh() : QtFuture::makeReadyFuture(),
                QStringLiteral("health")),
        marking(OverviewSources::refreshProtection(m_protection), QStringLiteral("security")),
        marking(OverviewSources::checkUpdates(m_updates), QStringLiteral("updates")),
        marking(OverviewSources::scanMalware(m_malware), QStringLiteral("malware")),
        marking(cleanup, QStringLiteral("cleanup")),
    };
    return Continuation::after(Continuation::allEnded(this, children))
        .then(this, [this] { finishScan(); });
}

void OverviewModel::startSmartScan()
{
    (void)smartScan();
}

void OverviewModel::markStepDone(const QString &id)
{
    for (ScanStep &step : m_steps) {
        if (step.id != id)
            continue;
        if (step.state != StepState::Done) {
            step.state = StepState::Done;
            emit stepsChanged();
        }
        return;
    }
}

void OverviewModel::finishScan()
{
    recomputeCategories();
    recomputeCheckups();
    if (!m_hasScanned) {
        m_hasScanned = true;
        emit hasScannedChanged();
    }
    m_lastScan = QDateTime::currentDateTime();
    emit lastScanChanged();
    setProgress({});
    setIsScanning(false);
    setSteps({});
}

// --- Checkups ------------------------------------------------------------------------------

void OverviewModel::recomputeCheckups()
{
    Checkups::Inputs inputs;
    inputs.safeBytes = safeTotal();
    inputs.reviewBytes = reviewTotal();
    if (m_updates) {
        inputs.actionableUpdates = int(OverviewSources::actionableUpdates(m_updates).size());
        inputs.updateSources = OverviewSources::updateCoverage(m_updates);
    }
    if (m_protection) {
        inputs.protectionWarnings = OverviewSources::protectionWarnings(m_protection);
        inputs.protectionChecks = OverviewSources::protectionCoverage(m_protection);
    }
    if (m_malware)
        inputs.malware = OverviewSources::malwareCounts(m_malware);
    if (m_logs)
        inputs.logs = OverviewSources::logCounts(m_logs);
    if (m_stats)
        inputs.snapshot = m_stats->snapshot();
    m_checkups = Checkups::build(inputs);
    emit checkupsChanged();
}

int OverviewModel::attentionCount() const
{
    return int(std::count_if(m_checkups.cbegin(), m_checkups.cend(), [](const Checkup &c) {
        return c.status == Overview::Status::Attention;
    }));
}

int OverviewModel::checkedCount() const
{
    return int(std::count_if(m_checkups.cbegin(), m_checkups.cend(), [](const Checkup &c) {
        return c.status != Overview::Status::Unchecked;
    }));
}

// --- Smart Clean ---------------------------------------------------------------------------

QList<OverviewModel::Category> OverviewModel::cleanableCategories() const
{
    QList<Category> areas;
    for (const Category &area : m_categories) {
        if (area.safeCount > 0)
            areas.append(area);
    }
    return areas;
}

QVariantList OverviewModel::cleanableCategoriesVariant() const
{
    return toVariantList(cleanableCategories());
}

qint64 OverviewModel::selectedSafeBytes() const
{
    qint64 total = 0;
    for (const Category &area : cleanableCategories()) {
        if (!m_excludedAreas.contains(area.id))
            total += area.safeBytes;
    }
    return total;
}

int OverviewModel::pendingUpdateCount() const
{
    int count = 0;
    for (const OverviewSources::PendingUpdate &update :
         OverviewSources::actionableUpdates(m_updates)) {
        if (!m_skippedUpdates.contains(update.id))
            ++count;
    }
    return count;
}

bool OverviewModel::canClean() const
{
    if (selectedSafeBytes() > 0 || pendingUpdateCount() != 0)
        return true;
    const QList<Category> areas = cleanableCategories();
    return std::any_of(areas.cbegin(), areas.cend(),
                       [this](const Category &area) { return !m_excludedAreas.contains(area.id); });
}

QVariantList OverviewModel::pendingUpdatesVariant() const
{
    QVariantList list;
    for (const OverviewSources::PendingUpdate &update :
         OverviewSources::actionableUpdates(m_updates)) {
        list.append(QVariantMap{{QStringLiteral("id"), update.id},
                                {QStringLiteral("name"), update.name},
                                {QStringLiteral("group"), update.group},
                                {QStringLiteral("skipped"), m_skippedUpdates.contains(update.id)}});
    }
    return list;
}

QList<ScanItem> OverviewModel::safeItems(const Category &category) const
{
    const qsizetype index = m_lists.indexOf(listFor(category.module));
    if (index < 0)
        return {};
    // Held in a local: a range-for over countedRows().at(index) would walk a list that the
    // temporary took with it.
    const QList<QList<ScanItem>> rows = countedRows();
    QList<ScanItem> picks;
    for (const ScanItem &row : rows.at(index)) {
        if (row.isSafePick())
            picks.append(row);
    }
    return picks;
}

QVariantList OverviewModel::safeItemsVariant(const QString &categoryId) const
{
    const std::optional<Module> module = Modules::fromRaw(categoryId);
    if (!module)
        return {};
    Category area;
    area.module = *module;
    return toVariantList(safeItems(area));
}

void OverviewModel::toggleArea(const QString &id)
{
    if (!m_excludedAreas.remove(id))
        m_excludedAreas.insert(id);
    emit excludedAreasChanged();
    emit reviewChanged();
}

void OverviewModel::toggleUpdate(const QString &id)
{
    if (!m_skippedUpdates.remove(id))
        m_skippedUpdates.insert(id);
    emit skippedUpdatesChanged();
    emit reviewChanged();
}

struct OverviewModel::CleanRun
{
    QList<Category> areas;
    qsizetype nextArea = 0;
    QList<OverviewSources::PendingUpdate> updates;
    qsizetype nextUpdate = 0;
    qint64 freed = 0;
    QPromise<void> promise;
};

QFuture<void> OverviewModel::smartClean()
{
    if (m_isWiping || m_isScanning)
        return QtFuture::makeReadyFuture();
    setIsWiping(true);
    auto run = std::make_shared<CleanRun>();
    run->areas = cleanableCategories();
    run->promise.start();
    QFuture<void> done = run->promise.future();
    cleanNextArea(run);
    return done;
}

void OverviewModel::startSmartClean()
{
    (void)smartClean();
}

void OverviewModel::cleanNextArea(const std::shared_ptr<CleanRun> &run)
{
    while (run->nextArea < run->areas.size()) {
        const Category area = run->areas.at(run->nextArea++);
        if (m_excludedAreas.contains(area.id))
            continue;
        ScanListModel *list = listFor(area.module);
        if (!list)
            continue;
        const QList<ScanItem> picks = safeItems(area);
        if (picks.isEmpty())
            continue;
        setProgress(QStringLiteral("Cleaning ") + area.title.toLower() + u'…');
        QSet<QString> ids;
        for (const ScanItem &row : picks)
            ids.insert(row.id);
        list->setSelected(ids);
        const qint64 before = list->reclaimedTotal();
        QPointer<ScanListModel> guard(list);
        Continuation::after(list->clean()).then(this, [this, run, guard, before] {
            if (guard)
                run->freed += guard->reclaimedTotal() - before;
            cleanNextArea(run);
        });
        return;
    }
    run->updates = OverviewSources::actionableUpdates(m_updates);
    applyNextUpdate(run);
}

void OverviewModel::applyNextUpdate(const std::shared_ptr<CleanRun> &run)
{
    while (m_updates && run->nextUpdate < run->updates.size()) {
        const OverviewSources::PendingUpdate update = run->updates.at(run->nextUpdate++);
        if (m_skippedUpdates.contains(update.id))
            continue;
        setProgress(QStringLiteral("Updating ") + update.name + u'…');
        Continuation::after(OverviewSources::applyUpdate(m_updates, update.id))
            .then(this, [this, run] { applyNextUpdate(run); })
            .onFailed(this, [this, run] { applyNextUpdate(run); });
        return;
    }
    finishClean(run);
}

void OverviewModel::finishClean(const std::shared_ptr<CleanRun> &run)
{
    if (m_lastWiped != run->freed) {
        m_lastWiped = run->freed;
        emit lastWipedChanged();
    }
    // The checkup of space reads the same totals as the hero: both follow the clean.
    recomputeCategories();
    recomputeCheckups();
    setProgress({});
    setIsWiping(false);
    run->promise.finish();
}

// --- Readings for the screens ----------------------------------------------------------

void OverviewModel::onSourceChanged()
{
    emit sourcesChanged();
    // The pending updates are part of the review.
    if (sender() == m_updates)
        emit reviewChanged();
}

QString OverviewModel::cleanOutcome() const
{
    QList<ScanItem> rows;
    for (const Category &area : cleanableCategories()) {
        if (!m_excludedAreas.contains(area.id))
            rows.append(safeItems(area));
    }
    return DashboardRules::cleanOutcome(rows);
}

bool OverviewModel::protectionChecked() const
{
    return OverviewSources::protectionChecked(m_protection);
}

QVariantList OverviewModel::securityIssues() const
{
    QVariantList list;
    for (const OverviewSources::SecurityIssue &issue :
         OverviewSources::securityIssues(m_protection))
        list.append(QVariantMap{{QStringLiteral("id"), issue.id},
                                {QStringLiteral("title"), issue.title},
                                {QStringLiteral("detail"), issue.detail},
                                {QStringLiteral("settingsURL"), issue.settingsURL}});
    return list;
}

bool OverviewModel::malwareHasScanned() const
{
    return OverviewSources::malwareCounts(m_malware).hasScanned;
}

namespace {

QVariantList findingsVariant(const QList<OverviewSources::Finding> &findings)
{
    QVariantList list;
    for (const OverviewSources::Finding &finding : findings)
        list.append(QVariantMap{{QStringLiteral("id"), finding.id},
                                {QStringLiteral("name"), finding.name},
                                {QStringLiteral("source"), finding.source},
                                {QStringLiteral("reason"), finding.reason},
                                {QStringLiteral("malicious"), finding.malicious}});
    return list;
}

} // namespace

QVariantList OverviewModel::maliciousFindings() const
{
    return findingsVariant(OverviewSources::maliciousFindings(m_malware));
}

QVariantList OverviewModel::suspiciousFindings() const
{
    return findingsVariant(OverviewSources::suspiciousFindings(m_malware));
}

void OverviewModel::checkProtection()
{
    if (m_protection && !protectionChecked())
        (void)OverviewSources::refreshProtection(m_protection, false);
}
