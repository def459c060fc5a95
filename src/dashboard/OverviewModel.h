#pragma once

#include "LogsModel.h"
#include "MalwareModel.h"
#include "ProtectionModel.h"
#include "ScanListModel.h"
#include "SystemStatsModel.h"
#include "UpdatesModel.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The dashboard: health score, Smart Scan and checkups over models it is handed and only
// reads. Its state is completed by its own tool; for now only what the app shell needs.
class OverviewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList lists READ listsVariant NOTIFY listsChanged)
    Q_PROPERTY(
        ProtectionModel *protection READ protection WRITE setProtection NOTIFY protectionChanged)
    Q_PROPERTY(UpdatesModel *updates READ updates WRITE setUpdates NOTIFY updatesChanged)
    Q_PROPERTY(SystemStatsModel *stats READ stats WRITE setStats NOTIFY statsChanged)
    Q_PROPERTY(LogsModel *logs READ logs WRITE setLogs NOTIFY logsChanged)
    Q_PROPERTY(MalwareModel *malware READ malware WRITE setMalware NOTIFY malwareChanged)

public:
    explicit OverviewModel(QObject *parent = nullptr);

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

    // The dashboard's Smart Scan over the linked lists and models; finishes when it is done.
    QFuture<void> smartScan();

signals:
    void listsChanged();
    void protectionChanged();
    void updatesChanged();
    void statsChanged();
    void logsChanged();
    void malwareChanged();

private:
    QList<ScanListModel *> m_lists;
    QPointer<ProtectionModel> m_protection;
    QPointer<UpdatesModel> m_updates;
    QPointer<SystemStatsModel> m_stats;
    QPointer<LogsModel> m_logs;
    QPointer<MalwareModel> m_malware;
};
