#pragma once

#include "OverviewRecords.h"
#include "OverviewSources.h"

#include "LogsModel.h"
#include "MalwareModel.h"
#include "ProtectionModel.h"
#include "ScanListModel.h"
#include "SystemStatsModel.h"
#include "UpdatesModel.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The dashboard: it reads six cleaning lists and the security, updates, statistics, logs and
// malware models it is handed (it owns none of them), drives them through a Smart Scan and a
// Smart Clean, and condenses what they hold into per-area totals and checkup verdicts.
class OverviewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList steps READ stepsVariant NOTIFY stepsChanged)
    Q_PROPERTY(QVariantList lists READ listsVariant NOTIFY listsChanged)
    Q_PROPERTY(
        ProtectionModel *protection READ protection WRITE setProtection NOTIFY protectionChanged)
    Q_PROPERTY(UpdatesModel *updates READ updates WRITE setUpdates NOTIFY updatesChanged)
    Q_PROPERTY(SystemStatsModel *stats READ stats WRITE setStats NOTIFY statsChanged)
    Q_PROPERTY(LogsModel *logs READ logs WRITE setLogs NOTIFY logsChanged)
    Q_PROPERTY(MalwareModel *malware READ malware WRITE setMalware NOTIFY malwareChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY hasScannedChanged)
    Q_PROPERTY(bool isWiping READ isWiping NOTIFY isWipingChanged)
    Q_PROPERTY(QString progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QVariantList categories READ categoriesVariant NOTIFY categoriesChanged)
    Q_PROPERTY(QVariantList checkups READ checkupsVariant NOTIFY checkupsChanged)
    Q_PROPERTY(qint64 lastWiped READ lastWiped NOTIFY lastWipedChanged)
    Q_PROPERTY(QDateTime lastScan READ lastScan NOTIFY lastScanChanged)
    Q_PROPERTY(bool showReview READ showReview WRITE setShowReview NOTIFY showReviewChanged)
    Q_PROPERTY(QStringList excludedAreas READ excludedAreasList NOTIFY excludedAreasChanged)
    Q_PROPERTY(QStringList skippedUpdates READ skippedUpdatesList NOTIFY skippedUpdatesChanged)

    Q_PROPERTY(int attentionCount READ attentionCount NOTIFY checkupsChanged) // from checkups
    // Checkups that reached a verdict; "All clear" needs every one of them.
    Q_PROPERTY(int checkedCount READ checkedCount NOTIFY checkupsChanged) // from checkups
    Q_PROPERTY(int checkupCount READ checkupCount NOTIFY checkupsChanged) // from checkups
    // Sums over every area, as the hero shows them.
    Q_PROPERTY(qint64 safeTotal READ safeTotal NOTIFY categoriesChanged)
    Q_PROPERTY(qint64 reviewTotal READ reviewTotal NOTIFY categoriesChanged)
    Q_PROPERTY(
        QVariantList cleanableCategories READ cleanableCategoriesVariant NOTIFY categoriesChanged)
    Q_PROPERTY(qint64 selectedSafeBytes READ selectedSafeBytes NOTIFY reviewChanged)
    Q_PROPERTY(int pendingUpdateCount READ pendingUpdateCount NOTIFY reviewChanged)
    Q_PROPERTY(bool canClean READ canClean NOTIFY reviewChanged)
    // The updates a Smart Clean would install, each with whether the user skips it.
    Q_PROPERTY(QVariantList pendingUpdates READ pendingUpdatesVariant NOTIFY reviewChanged)
    // What a Smart Clean of the areas left in would do with their rows, by kind of action.
    Q_PROPERTY(QString cleanOutcome READ cleanOutcome NOTIFY reviewChanged)

    // Readings of the models the dashboard is handed, for its alert cards.
    Q_PROPERTY(bool protectionChecked READ protectionChecked NOTIFY sourcesChanged)
    Q_PROPERTY(QVariantList securityIssues READ securityIssues NOTIFY sourcesChanged)
    Q_PROPERTY(bool malwareHasScanned READ malwareHasScanned NOTIFY sourcesChanged)
    Q_PROPERTY(QVariantList maliciousFindings READ maliciousFindings NOTIFY sourcesChanged)
    Q_PROPERTY(QVariantList suspiciousFindings READ suspiciousFindings NOTIFY sourcesChanged)

public:
    using StepState = Overview::StepState;
    using Status = Overview::Status;
    using ScanStep = OverviewScanStep;
    using Category = OverviewCategory;
    using Checkup = OverviewCheckup;

    explicit OverviewModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<ScanStep> &steps() const { return m_steps; }
    // The Smart Scan sets these as it goes; the screen renderer sets them for its stills.
    void setSteps(const QList<ScanStep> &value);
    void setIsScanning(bool value);
    [[nodiscard]] QVariantList stepsVariant() const;
    [[nodiscard]] QList<ScanListModel *> lists() const { return m_lists; }
    void setLists(const QList<ScanListModel *> &value);
    [[nodiscard]] QVariantList listsVariant() const;
    [[nodiscard]] ProtectionModel *protection() const { return m_protection; }
    void setProtection(ProtectionModel *value);
    [[nodiscard]] UpdatesModel *updates() const { return m_updates; }
    void setUpdates(UpdatesModel *value);
    [[nodiscard]] SystemStatsModel *stats() const { return m_stats; }
    void setStats(SystemStatsModel *value);
    [[nodiscard]] LogsModel *logs() const { return m_logs; }
    void setLogs(LogsModel *value);
    [[nodiscard]] MalwareModel *malware() const { return m_malware; }
    void setMalware(MalwareModel *value);

    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    [[nodiscard]] bool isWiping() const { return m_isWiping; }
    [[nodiscard]] QString progress() const { return m_progress; }
    [[nodiscard]] const QList<Category> &categories() const { return m_categories; }
    [[nodiscard]] QVariantList categoriesVariant() const;
    [[nodiscard]] const QList<Checkup> &checkups() const { return m_checkups; }
    [[nodiscard]] QVariantList checkupsVariant() const;
    [[nodiscard]] qint64 lastWiped() const { return m_lastWiped; }
    [[nodiscard]] QDateTime lastScan() const { return m_lastScan; }
    [[nodiscard]] bool showReview() const { return m_showReview; }
    void setShowReview(bool value);
    [[nodiscard]] const QSet<QString> &excludedAreas() const { return m_excludedAreas; }
    [[nodiscard]] QStringList excludedAreasList() const;
    [[nodiscard]] const QSet<QString> &skippedUpdates() const { return m_skippedUpdates; }
    [[nodiscard]] QStringList skippedUpdatesList() const;

    // The totals of one list on its own: safe picks and tickable caution rows.
    [[nodiscard]] static Category category(const ScanListModel *list);
    // One area per list, in list order. A path that two rows hold counts once, with the
    // first list (and row) that holds it.
    void recomputeCategories();

    // Runs every list scan and model refresh at once; finishes when all have. Refused (a
    // finished future, nothing changed) while a Smart Scan or a Smart Clean runs.
    QFuture<void> smartScan();
    Q_INVOKABLE void startSmartScan();
    void markStepDone(const QString &id);

    void recomputeCheckups();
    [[nodiscard]] int attentionCount() const;
    [[nodiscard]] int checkedCount() const;
    [[nodiscard]] int checkupCount() const { return int(m_checkups.size()); }

    // Cleans the safe picks of every area left in, list after list, then installs the
    // updates not skipped. Refused while a Smart Clean or a Smart Scan runs.
    QFuture<void> smartClean();
    Q_INVOKABLE void startSmartClean();
    [[nodiscard]] QList<Category> cleanableCategories() const;
    [[nodiscard]] QVariantList cleanableCategoriesVariant() const;
    [[nodiscard]] qint64 selectedSafeBytes() const;
    [[nodiscard]] int pendingUpdateCount() const;
    [[nodiscard]] bool canClean() const;
    [[nodiscard]] QVariantList pendingUpdatesVariant() const;
    [[nodiscard]] qint64 safeTotal() const;
    [[nodiscard]] qint64 reviewTotal() const;
    // The safe picks of the area's list as they are now, in list order.
    [[nodiscard]] QList<ScanItem> safeItems(const Category &category) const;
    Q_INVOKABLE [[nodiscard]] QVariantList safeItemsVariant(const QString &categoryId) const;
    Q_INVOKABLE void toggleArea(const QString &id);
    [[nodiscard]] QString cleanOutcome() const;

    [[nodiscard]] bool protectionChecked() const;
    [[nodiscard]] QVariantList securityIssues() const;
    [[nodiscard]] bool malwareHasScanned() const;
    [[nodiscard]] QVariantList maliciousFindings() const;
    [[nodiscard]] QVariantList suspiciousFindings() const;
    // The security checks without the software-update check, once, when none ran yet.
    Q_INVOKABLE void checkProtection();
    Q_INVOKABLE void toggleUpdate(const QString &id);

signals:
    void stepsChanged();
    void listsChanged();
    void protectionChanged();
    void updatesChanged();
    void statsChanged();
    void logsChanged();
    void malwareChanged();
    void isScanningChanged();
    void hasScannedChanged();
    void isWipingChanged();
    void progressChanged();
    void categoriesChanged();
    void checkupsChanged();
    void lastWipedChanged();
    void lastScanChanged();
    void showReviewChanged();
    void excludedAreasChanged();
    void skippedUpdatesChanged();
    // Anything the review sheet's figures depend on changed.
    void reviewChanged();
    // A model the dashboard reads changed something.
    void sourcesChanged();

private slots:
    void onSourceChanged();

private:
    struct CleanRun;

    void setIsWiping(bool value);
    void setProgress(const QString &value);
    void finishScan();
    void cleanNextArea(const std::shared_ptr<CleanRun> &run);
    void applyNextUpdate(const std::shared_ptr<CleanRun> &run);
    void finishClean(const std::shared_ptr<CleanRun> &run);
    // Per list, the rows whose path no earlier row claimed (rows without a path all count).
    [[nodiscard]] QList<QList<ScanItem>> countedRows() const;
    [[nodiscard]] static Category totals(const ScanListModel *list, const QList<ScanItem> &rows);
    [[nodiscard]] ScanListModel *listFor(Module module) const;

    QList<ScanStep> m_steps;
    QList<ScanListModel *> m_lists;
    QPointer<ProtectionModel> m_protection;
    QPointer<UpdatesModel> m_updates;
    QPointer<SystemStatsModel> m_stats;
    QPointer<LogsModel> m_logs;
    QPointer<MalwareModel> m_malware;
    bool m_isScanning = false;
    bool m_hasScanned = false;
    bool m_isWiping = false;
    QString m_progress;
    QList<Category> m_categories;
    QList<Checkup> m_checkups;
    qint64 m_lastWiped = 0;
    QDateTime m_lastScan;
    bool m_showReview = false;
    QSet<QString> m_excludedAreas;
    QSet<QString> m_skippedUpdates;
};
