#include "OverviewSources.h"

#include "LogsModel.h"
#include "MalwareModel.h"
#include "ProcessModel.h"
#include "ProtectionModel.h"
#include "UpdatesModel.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariant>
#include <QVariantMap>

#include <concepts>
#include <type_traits>

namespace OverviewSources {

namespace {

// A field of a record handed over as a QVariant (a gadget, or a map from QML).
[[maybe_unused]] QVariant fieldOf(const QVariant &record, const char *name)
{
    if (const QMetaObject *meta = record.metaType().metaObject()) {
        const int index = meta->indexOfProperty(name);
        return index < 0 ? QVariant() : meta->property(index).readOnGadget(record.constData());
    }
    return record.toMap().value(QString::fromLatin1(name));
}

template<typename Record> PendingUpdate pendingOf(const Record &update)
{
    if constexpr (std::is_same_v<Record, QVariant>) {
        return {fieldOf(update, "id").toString(), fieldOf(update, "name").toString(),
                fieldOf(update, "group").toString()};
    } else {
        return {QString(update.id), QString(update.name), QString(update.group)};
    }
}

template<typename Record> bool hasState(const Record &check, const QString &wanted)
{
    QString state;
    if constexpr (std::is_same_v<Record, QVariant>) {
        const QVariant raw = fieldOf(check, "stateRaw");
        state = (raw.isValid() ? raw : fieldOf(check, "state")).toString();
    } else {
        state = QVariant::fromValue(check.state).toString();
    }
    return state.compare(wanted, Qt::CaseInsensitive) == 0;
}

template<typename Record> bool isWarning(const Record &check)
{
    return hasState(check, QStringLiteral("warn"));
}

template<typename Record> qint64 errorsOf(const Record &stat)
{
    if constexpr (std::is_same_v<Record, QVariant>)
        return fieldOf(stat, "errors").toLongLong();
    else
        return qint64(stat.errors);
}

template<typename M> int warningsOf(const M *model)
{
    if constexpr (requires { model->needsAttention().size(); }) {
        return int(model->needsAttention().size());
    } else if constexpr (requires { model->checks().size(); }) {
        int count = 0;
        for (const auto &check : model->checks())
            count += isWarning(check) ? 1 : 0;
        return count;
    } else {
        return 0;
    }
}

template<typename M> QFuture<void> checkUpdatesOf(M *model)
{
    if constexpr (requires {
                      {
                          model->check(true)
                          } -> std::convertible_to<QFuture<void>>;
                  })
        return model->check(true);
    else
        return QtFuture::makeReadyFuture();
}

template<typename M> QList<PendingUpdate> actionableOf(const M *model)
{
    QList<PendingUpdate> out;
    if constexpr (requires { model->actionable(); }) {
        for (const auto &update : model->actionable())
            out.append(pendingOf(update));
    }
    return out;
}

template<typename M> QFuture<void> applyUpdateOf(M *model, const QString &id)
{
    if constexpr (requires { model->actionable(); }) {
        for (const auto &update : model->actionable()) {
            if (pendingOf(update).id != id)
                continue;
            if constexpr (requires {
                              {
                                  model->update(update)
                                  } -> std::convertible_to<QFuture<void>>;
                          })
                return model->update(update);
        }
    }
    return QtFuture::makeReadyFuture();
}

template<typename M> QFuture<void> scanMalwareOf(M *model)
{
    if constexpr (requires {
                      {
                          model->scan()
                          } -> std::convertible_to<QFuture<void>>;
                  })
        return model->scan();
    else
        return QtFuture::makeReadyFuture();
}

template<typename M> MalwareCounts malwareCountsOf(const M *model)
{
    MalwareCounts counts;
    if constexpr (requires { bool(model->hasScanned()); })
        counts.hasScanned = model->hasScanned();
    if constexpr (requires { model->malicious().size(); })
        counts.malicious = int(model->malicious().size());
    if constexpr (requires { model->suspicious().size(); })
        counts.suspicious = int(model->suspicious().size());
    if constexpr (requires { model->findings().size(); })
        counts.findings = int(model->findings().size());
    if constexpr (requires { int(model->unknownCount()); })
        counts.unknown = int(model->unknownCount());
    if constexpr (requires { bool(model->comparedWithDatabase()); })
        counts.compared = model->comparedWithDatabase();
    return counts;
}

template<typename M> LogCounts logCountsOf(const M *model)
{
    LogCounts counts;
    if constexpr (requires { bool(model->analyzed()); })
        counts.analyzed = model->analyzed();
    if constexpr (requires { int(model->highCount()); })
        counts.high = int(model->highCount());
    if constexpr (requires { model->stats(); }) {
        for (const auto &stat : model->stats())
            counts.errors += errorsOf(stat);
    }
    if constexpr (requires { int(model->readCount()); })
        counts.read = int(model->readCount());
    if constexpr (requires { model->sources().size(); })
        counts.total = int(model->sources().size());
    return counts;
}

} // namespace

QFuture<void> refreshProtection(ProtectionModel *model)
{
    return refreshProtection(model, true);
}

int protectionWarnings(const ProtectionModel *model)
{
    return model ? warningsOf(model) : 0;
}

int protectionVerdicts(const ProtectionModel *model)
{
    int count = 0;
    if (model) {
        for (const QVariant &check : model->checks())
            count += hasState(check, QStringLiteral("good")) || isWarning(check) ? 1 : 0;
    }
    return count;
}

Coverage protectionCoverage(const ProtectionModel *model)
{
    Coverage coverage;
    if (!model)
        return coverage;
    for (const QVariant &check : model->checks()) {
        ++coverage.total;
        if (hasState(check, QStringLiteral("good")) || isWarning(check))
            ++coverage.checked;
        else
            coverage.notChecked << fieldOf(check, "title").toString();
    }
    return coverage;
}

Coverage updateCoverage(const UpdatesModel *model)
{
    Coverage coverage;
    if (!model || !model->hasChecked())
        return coverage;
    coverage.total = model->sourcesAsked();
    coverage.notChecked = model->notChecked();
    coverage.checked = std::max(0, coverage.total - int(coverage.notChecked.size()));
    return coverage;
}

QFuture<void> checkUpdates(UpdatesModel *model)
{
    return model ? checkUpdatesOf(model) : QtFuture::makeReadyFuture();
}

QList<PendingUpdate> actionableUpdates(const UpdatesModel *model)
{
    return model ? actionableOf(model) : QList<PendingUpdate>();
}

QFuture<void> applyUpdate(UpdatesModel *model, const QString &id)
{
    return model ? applyUpdateOf(model, id) : QtFuture::makeReadyFuture();
}

QFuture<void> scanMalware(MalwareModel *model)
{
    return model ? scanMalwareOf(model) : QtFuture::makeReadyFuture();
}

MalwareCounts malwareCounts(const MalwareModel *model)
{
    return model ? malwareCountsOf(model) : MalwareCounts();
}

LogCounts logCounts(const LogsModel *model)
{
    return model ? logCountsOf(model) : LogCounts();
}

namespace {

template<typename V> QString asText(const V &value)
{
    if constexpr (requires {
                      value.has_value();
                      *value;
                  })
        return value ? asText(*value) : QString();
    else if constexpr (std::is_convertible_v<V, QString>)
        return QString(value);
    else
        return QVariant::fromValue(value).toString();
}

// A text field of a record from another tool's model: a gadget or map handed over as a
// QVariant, or a plain struct read through member.
template<typename Record> QString textOf(const Record &record, const char *name, auto member)
{
    if constexpr (std::is_same_v<Record, QVariant>)
        return fieldOf(record, name).toString();
    else
        return asText(member(record));
}

template<typename Record> SecurityIssue issueOf(const Record &check)
{
    return {textOf(check, "id", [](const auto &c) { return c.id; }),
            textOf(check, "title", [](const auto &c) { return c.title; }),
            textOf(check, "detail", [](const auto &c) { return c.detail; }),
            textOf(check, "settingsURL", [](const auto &c) { return c.settingsURL; })};
}

template<typename Record> Finding findingOf(const Record &finding, bool malicious)
{
    return {textOf(finding, "id", [](const auto &f) { return f.id; }),
            textOf(finding, "name", [](const auto &f) { return f.name; }),
            textOf(finding, "source", [](const auto &f) { return f.source; }),
            textOf(finding, "reason", [](const auto &f) { return f.reason; }), malicious};
}

template<typename M> QFuture<void> refreshProtectionOf(M *model, bool includeUpdates)
{
    if constexpr (requires {
                      {
                          model->refresh(includeUpdates)
                          } -> std::convertible_to<QFuture<void>>;
                  })
        return model->refresh(includeUpdates);
    else
        return QtFuture::makeReadyFuture();
}

template<typename M> QList<SecurityIssue> issuesOf(const M *model)
{
    QList<SecurityIssue> out;
    if constexpr (requires { model->needsAttention(); }) {
        for (const auto &check : model->needsAttention())
            out.append(issueOf(check));
    } else if constexpr (requires { model->checks(); }) {
        for (const auto &check : model->checks()) {
            if (isWarning(check))
                out.append(issueOf(check));
        }
    }
    return out;
}

template<typename M> QList<Finding> findingsOf(const M *model, bool malicious)
{
    QList<Finding> out;
    if constexpr (requires {
                      model->malicious();
                      model->suspicious();
                  }) {
        for (const auto &finding : malicious ? model->malicious() : model->suspicious())
            out.append(findingOf(finding, malicious));
    }
    return out;
}

template<typename M> QStringList frozenOf(const M *model)
{
    QStringList names;
    if constexpr (requires { model->frozenApps(); }) {
        for (const auto &app : model->frozenApps())
            names << textOf(app, "name", [](const auto &a) { return a.name; });
    }
    return names;
}

template<typename M> QFuture<void> scanProcessesOf(M *model)
{
    if constexpr (requires {
                      {
                          model->scan()
                          } -> std::convertible_to<QFuture<void>>;
                  })
        return model->scan();
    else
        return QtFuture::makeReadyFuture();
}

template<typename M> QFuture<void> forceQuitOf(M *model)
{
    if constexpr (requires {
                      {
                          model->forceQuitAllFrozen()
                          } -> std::convertible_to<QFuture<void>>;
                  })
        return model->forceQuitAllFrozen();
    else
        return QtFuture::makeReadyFuture();
}

} // namespace

QFuture<void> refreshProtection(ProtectionModel *model, bool includeUpdates)
{
    return model ? refreshProtectionOf(model, includeUpdates) : QtFuture::makeReadyFuture();
}

bool protectionChecked(const ProtectionModel *model)
{
    return model && model->hasChecked();
}

QList<SecurityIssue> securityIssues(const ProtectionModel *model)
{
    return model ? issuesOf(model) : QList<SecurityIssue>();
}

QList<Finding> maliciousFindings(const MalwareModel *model)
{
    return model ? findingsOf(model, true) : QList<Finding>();
}

QList<Finding> suspiciousFindings(const MalwareModel *model)
{
    return model ? findingsOf(model, false) : QList<Finding>();
}

QStringList frozenApps(const ProcessModel *model)
{
    return model ? frozenOf(model) : QStringList();
}

bool processesScanning(const ProcessModel *model)
{
    return model && model->isScanning();
}

bool processesScanned(const ProcessModel *model)
{
    return model && model->hasScanned();
}

QFuture<void> scanProcesses(ProcessModel *model)
{
    return model ? scanProcessesOf(model) : QtFuture::makeReadyFuture();
}

QFuture<void> forceQuitFrozen(ProcessModel *model)
{
    return model ? forceQuitOf(model) : QtFuture::makeReadyFuture();
}

void watch(QObject *source, QObject *receiver, const char *slot)
{
    if (!source || !receiver)
        return;
    const QMetaMethod target =
        receiver->metaObject()->method(receiver->metaObject()->indexOfSlot(slot));
    const QMetaObject *meta = source->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal())
            QObject::connect(source, property.notifySignal(), receiver, target,
                             Qt::UniqueConnection);
    }
}

} // namespace OverviewSources
