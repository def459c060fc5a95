#include "PermissionsModel.h"

#include "AppExit.h"
#include "AppSettings.h"
#include "Continuation.h"
#include "HomeFolder.h"
#include "Shell.h"
#include "SystemRoot.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcPermissions, "korvane.permissions")

namespace {

PermissionsModel::Relauncher &relauncherForTesting()
{
    static PermissionsModel::Relauncher relauncher;
    return relauncher;
}

} // namespace

PermissionsModel::PermissionsModel(QObject *parent) : QObject(parent) {}

void PermissionsModel::setFullDisk(Status status)
{
    if (m_fullDisk == status)
        return;
    m_fullDisk = status;
    emit fullDiskChanged();
}

void PermissionsModel::setAutomation(Status status)
{
    if (m_automation == status)
        return;
    m_automation = status;
    emit automationChanged();
}

void PermissionsModel::setTesting(bool testing)
{
    if (m_isTesting == testing)
        return;
    m_isTesting = testing;
    emit isTestingChanged();
}

QString PermissionsModel::fullDiskAccessLink()
{
    return QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
}

QString PermissionsModel::automationLink()
{
    return QStringLiteral(
        "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation");
}

QStringList PermissionsModel::fullDiskAccessCandidates(const QString &home)
{
    const QDir dir(home);
    return {systemRootPath(QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db")),
            dir.filePath(QStringLiteral("Library/Application Support/com.apple.TCC/TCC.db")),
            dir.filePath(QStringLiteral("Library/Safari/Bookmarks.plist"))};
}

bool PermissionsModel::canReadAnyOf(const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        char byte = 0;
        // An empty or unreadable file proves nothing; the next one may still.
        if (file.read(&byte, 1) == 1)
            return true;
    }
    return false;
}

bool PermissionsModel::checkFullDiskAccess()
{
#ifdef Q_OS_MACOS
    return canReadAnyOf(fullDiskAccessCandidates(homeFolder()));
#else
    return true;
#endif
}

QString PermissionsModel::automationCommand()
{
    return QStringLiteral(
        "osascript -e 'tell application \"System Events\" to count login items' 2>&1");
}

PermissionsModel::Status PermissionsModel::classifyAutomation(const ShellResult &result)
{
    if (result.status == 0)
        return Status::Granted;
    const QString lower = result.output.toLower();
    if (result.output.contains(QLatin1String("-1743")) ||
        lower.contains(QLatin1String("not authorized")) ||
        lower.contains(QLatin1String("not allowed")))
        return Status::Denied;
    return Status::Unknown;
}

QFuture<void> PermissionsModel::testAutomation()
{
    if (m_isTesting)
        return QtFuture::makeReadyFuture();
    setTesting(true);
    return Continuation::after(runShellAsync(automationCommand()))
        .then(this, [this](const ShellResult &result) {
            const Status status = classifyAutomation(result);
            setAutomation(status);
            if (status == Status::Granted)
                AppSettings::instance()->setAllowAutomation(true);
            else if (status == Status::Denied)
                AppSettings::instance()->setAllowAutomation(false);
            qCDebug(lcPermissions) << "automation test:" << result.status << status;
            setTesting(false);
        });
}

void PermissionsModel::startAutomationTest()
{
    (void)testAutomation();
}

QString PermissionsModel::relaunchScript(qint64 pid, const QString &bundlePath)
{
    QString escaped = bundlePath;
    escaped.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QStringLiteral("while /bin/kill -0 %1 2>/dev/null; do /bin/sleep 0.2; done; "
                          "/usr/bin/open '%2'")
        .arg(pid)
        .arg(escaped);
}

QString PermissionsModel::relaunchBinaryScript(qint64 pid, const QString &program,
                                               const QStringList &arguments)
{
    QString command = QStringLiteral("exec ") + shellQuoted(program);
    for (const QString &argument : arguments)
        command += QLatin1Char(' ') + shellQuoted(argument);
    return QStringLiteral("while /bin/kill -0 %1 2>/dev/null; do /bin/sleep 0.2; done; %2")
        .arg(pid)
        .arg(command);
}

QStringList PermissionsModel::relaunchArguments(const QStringList &arguments)
{
    QStringList kept;
    for (const QString &argument : arguments) {
        if (!argument.startsWith(QLatin1String("korvane:"), Qt::CaseInsensitive))
            kept.append(argument);
    }
    return kept;
}

void PermissionsModel::setRelauncherForTesting(Relauncher relauncher)
{
    relauncherForTesting() = std::move(relauncher);
}

void PermissionsModel::relaunch()
{
#ifdef Q_OS_MACOS
    // The bundle is opened again only once this process is gone, so the system does not just
    // bring the running copy to the front.
    QDir bundle(QCoreApplication::applicationDirPath()); // <bundle>/Contents/MacOS
    bundle.cdUp();
    bundle.cdUp();
    const QString program = QStringLiteral("/bin/sh");
    const QStringList arguments = {
        QStringLiteral("-c"),
        relaunchScript(QCoreApplication::applicationPid(), bundle.absolutePath())};
#else
    const QString program = QStringLiteral("/bin/sh");
    const QStringList arguments = {
        QStringLiteral("-c"),
        relaunchBinaryScript(QCoreApplication::applicationPid(),
                             QCoreApplication::applicationFilePath(),
                             relaunchArguments(QCoreApplication::arguments().mid(1)))};
#endif

    // Out through the app's one quit: it asks first while work runs, and the new copy starts
    // only once this one has stopped its work and cleared what it kept.
    AppExit::instance()->quitThen([program, arguments] {
        AppSettings::instance()->setResumeAtPermissions(true);
        if (const Relauncher &relauncher = relauncherForTesting()) {
            relauncher(program, arguments);
            return;
        }
        if (!launchDetached(program, arguments))
            qCWarning(lcPermissions) << "could not start the new copy of the app:" << program;
    });
}

void PermissionsModel::openSettings(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return;
#ifdef Q_OS_MACOS
    QDesktopServices::openUrl(url);
#else
    // System Settings exists only on macOS.
    qCDebug(lcPermissions) << "no System Settings here for" << url;
#endif
}
