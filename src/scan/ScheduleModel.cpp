#include "ScheduleModel.h"

ScheduleModel::ScheduleModel(QObject *parent) : QObject(parent) {}

namespace {
// Stores a value and notifies only when it really changed.
template<typename T, typename Signal>
void assign(ScheduleModel *model, T &field, const T &value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    emit(model->*changed)();
}
} // namespace

void ScheduleModel::setHour(int value)
{
    assign(this, m_hour, value, &ScheduleModel::hourChanged);
}
void ScheduleModel::setMinute(int value)
{
    assign(this, m_minute, value, &ScheduleModel::minuteChanged);
}
void ScheduleModel::setCleanProjectCaches(bool value)
{
    assign(this, m_cleanProjectCaches, value, &ScheduleModel::cleanProjectCachesChanged);
}
void ScheduleModel::setCleanEnvironments(bool value)
{
    assign(this, m_cleanEnvironments, value, &ScheduleModel::cleanEnvironmentsChanged);
}
void ScheduleModel::setCleanGlobalCaches(bool value)
{
    assign(this, m_cleanGlobalCaches, value, &ScheduleModel::cleanGlobalCachesChanged);
}
void ScheduleModel::setSnapshotToStorage(bool value)
{
    assign(this, m_snapshotToStorage, value, &ScheduleModel::snapshotToStorageChanged);
}
void ScheduleModel::setIsInstalled(bool value)
{
    assign(this, m_isInstalled, value, &ScheduleModel::isInstalledChanged);
}
void ScheduleModel::setLastRuns(const QStringList &value)
{
    assign(this, m_lastRuns, value, &ScheduleModel::lastRunsChanged);
}
void ScheduleModel::setStatus(const QString &value)
{
    assign(this, m_status, value, &ScheduleModel::statusChanged);
}
