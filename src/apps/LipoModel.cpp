#include "LipoModel.h"

#include "Continuation.h"
#include "Counted.h"
#include "Files.h"
#include "LinkFreePath.h"
#include "Lipo.h"
#include "UninstallerModel.h"
#include "VariantList.h"
#include "WorkPool.h"

#include <QFileInfo>
#include <QLocale>
#include <QPromise>
#include <QtConcurrent>

struct LipoModel::Batch
{
    QList<FatApp> apps;
    QStringList keep;
    qsizetype next = 0;
    int thinned = 0;
    QPromise<void> done;
};

LipoModel::LipoModel(QObject *parent) : QObject(parent)
{
    m_system.apps = [] { return InstalledApp::scanApplications(); };
    m_system.query = [](const QString &command) { return runShell(command); };
#ifdef __APPLE__
    m_system.runScript = [](const QString &script, bool admin) {
        return admin ? runShellAsAdmin(script) : runShellAsync(script);
    };
#endif
    m_system.isWritable = [](const QString &path) { return QFileInfo(path).isWritable(); };
    m_system.preferredLanguages = [] { return QLocale::system().uiLanguages(); };
}

void LipoModel::setSystem(System system)
{
    m_system = std::move(system);
}

void LipoModel::setFatApps(const QList<FatApp> &apps)
{
    if (m_fatApps == apps)
        return;
    m_fatApps = apps;
    emit fatAppsChanged();
    emit selectedChanged(); // the savings follow the listed apps
}

QVariantList LipoModel::fatAppsVariant() const
{
    return toVariantList(m_fatApps);
}

void LipoModel::setIsBusy(bool value)
{
    if (m_isBusy == value)
        return;
    if (!value)
        m_work.end();
    m_isBusy = value;
    emit isBusyChanged();
}

void LipoModel::setHasScanned(bool value)
{
    if (m_hasScanned == value)
        return;
    m_hasScanned = value;
    emit hasScannedChanged();
}

void LipoModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

QStringList LipoModel::log() const
{
    return m_log.shownLines();
}

void LipoModel::setLog(const QStringList &value)
{
    if (m_log.assign(value))
        emit logChanged();
}

void LipoModel::appendLog(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    m_log.append(lines);
    emit logChanged();
}

QStringList LipoModel::selected() const
{
    QStringList list(m_selected.cbegin(), m_selected.cend());
    list.sort();
    return list;
}

void LipoModel::setSelected(const QStringList &value)
{
    const QSet<QString> selected(value.cbegin(), value.cend());
    if (m_selected == selected)
        return;
    m_selected = selected;
    emit selectedChanged();
}

void LipoModel::setPruneLanguages(bool value)
{
    if (m_pruneLanguages == value)
        return;
    m_pruneLanguages = value;
    emit pruneLanguagesChanged();
}

qint64 LipoModel::selectedSavings() const
{
    qint64 total = 0;
    for (const FatApp &app : m_fatApps) {
        if (m_selected.contains(app.id()))
            total += app.foreignBytes;
    }
    return total;
}

qint64 LipoModel::totalForeignBytes() const
{
    qint64 total = 0;
    for (const FatApp &app : m_fatApps)
        total += app.foreignBytes;
    return total;
}

QString LipoModel::iconSource(const QString &appPath) const
{
    return m_icons.value(appPath);
}

bool LipoModel::isSelected(const QString &id) const
{
    return m_selected.contains(id);
}

void LipoModel::setTicked(const QString &id, bool on)
{
    if (m_selected.contains(id) == on)
        return;
    if (on)
        m_selected.insert(id);
    else
        m_selected.remove(id);
    emit selectedChanged();
}

QFuture<void> LipoModel::scan()
{
    setIsBusy(true);
    setStatus(QStringLiteral("Inspecting binaries…"));
    const System system = m_system;
    struct Found
    {
        QList<FatApp> fat;
        Lipo::Inspection inspection;
        QHash<QString, QString> icons;
    };
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [system] {
                                     const QList<InstalledApp> apps =
                                         system.apps ? system.apps() : QList<InstalledApp>();
                                     Found found;
                                     found.fat =
                                         Lipo::findFatApps(apps, system.query, &found.inspection);
                                     // Only a path that is text is read as one.
                                     for (const FatApp &app : found.fat)
                                         found.icons.insert(app.id(),
                                                            app.app.pathIsText()
                                                                ? bundleIconSource(app.id())
                                                                : QString());
                                     return found;
                                 }))
        .then(this, [this](const Found &found) {
            m_inspection = found.inspection;
            m_icons = found.icons;
            setFatApps(found.fat);
            emit fatAppsChanged(); // the inspection may change with the same list
            setSelected({});
            setHasScanned(true);
            // Nothing answered: the count is unknown, not 0.
            setStatus(couldInspect()
                          ? QString::number(m_fatApps.size()) +
                                QStringLiteral(" universal apps · ") +
                                formatBytes(totalForeignBytes()) +
                                QStringLiteral(" of foreign slices in main executables")
                          : QStringLiteral("Not checked: lipo could not read any app here"));
            setIsBusy(false);
        });
}

bool LipoModel::couldInspect() const
{
    return m_inspection.candidates == 0 || m_inspection.inspected > 0;
}

QString LipoModel::emptyNote() const
{
    if (!m_fatApps.isEmpty())
        return {};
    if (m_inspection.candidates == 0)
        return QStringLiteral("No apps to inspect were found in the application folders.");
    if (m_inspection.inspected == 0)
        return QStringLiteral("lipo could not read any of the ") +
               counted(m_inspection.candidates, QStringLiteral("app")) +
               QStringLiteral(" found, so whether any is universal can't be told on this "
                              "system.");
    return QStringLiteral("None of the ") + counted(m_inspection.inspected, QStringLiteral("app")) +
           QStringLiteral(" inspected holds code for more than one architecture.");
}

void LipoModel::startScan()
{
    (void)scan();
}

QFuture<void> LipoModel::thinSelected()
{
    auto batch = std::make_shared<Batch>();
    for (const FatApp &app : m_fatApps) {
        if (m_selected.contains(app.id()))
            batch->apps.append(app);
    }
    if (batch->apps.isEmpty())
        return QtFuture::makeReadyFuture();
    if (!m_system.runScript) {
        setStatus(QStringLiteral("Thinning needs macOS: lipo and codesign are not on this "
                                 "system."));
        return QtFuture::makeReadyFuture();
    }
    setIsBusy(true);
    // Apps rewritten in place: a quit asks, then waits for the app being thinned.
    m_work = RunningWork::begin(
        {QStringLiteral("A thinning of apps"), [this] { return m_status; }, nullptr, nullptr});
    batch->keep =
        Lipo::keepList(m_system.preferredLanguages ? m_system.preferredLanguages() : QStringList());
    batch->done.start();
    QFuture<void> finished = batch->done.future();
    thinNext(batch);
    return finished;
}

void LipoModel::thinNext(const std::shared_ptr<Batch> &batch)
{
    if (batch->next >= batch->apps.size()) {
        setStatus(QStringLiteral("Done. Thinned ") +
                  counted(batch->thinned, QStringLiteral("app")) + u'.');
        setIsBusy(false);
        batch->done.finish();
        return;
    }
    const FatApp app = batch->apps.at(batch->next++);
    const QString path = app.id();
    // The language folders are removed from the bundle's own Resources folder only: one that
    // is a link, or lies below one, leads to another folder, which is left alone.
    if (m_pruneLanguages) {
        const QString refused =
            LinkFreePath::refusal(QFile::encodeName(path + QStringLiteral("/Contents/Resources")));
        if (!refused.isEmpty()) {
            appendLog({QStringLiteral("refused ") + app.name() + QStringLiteral(": ") + refused +
                       QStringLiteral(", so it was left as it is")});
            setTicked(path, false);
            thinNext(batch);
            return;
        }
    }
    // The switch is read per app: turning it on mid-batch counts for the apps still to come.
    const QString script = Lipo::thinningScript(path, m_pruneLanguages, batch->keep);
    appendLog({QStringLiteral("thinning ") + app.name()});
    const bool admin = m_system.isWritable && !m_system.isWritable(path);
    Continuation::after(m_system.runScript(script, admin))
        .then(this,
              [this, batch, path](const ShellResult &result) {
                  const QStringList lines =
                      result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                  appendLog(lines.mid(std::max<qsizetype>(0, lines.size() - 3)));
                  if (result.status != 0) {
                      appendLog({QStringLiteral("failed (%1)").arg(result.status)});
                  } else {
                      ++batch->thinned;
                      QList<FatApp> apps = m_fatApps;
                      apps.removeIf([&path](const FatApp &a) { return a.id() == path; });
                      setFatApps(apps);
                  }
                  setTicked(path, false);
                  thinNext(batch);
              })
        .onFailed(this, [this, batch, path] {
            appendLog({QStringLiteral("failed (-1)")});
            setTicked(path, false);
            thinNext(batch);
        });
}

void LipoModel::startThinSelected()
{
    (void)thinSelected();
}
