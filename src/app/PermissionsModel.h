#pragma once

#include "Shell.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the app knows about the two grants it needs (Full Disk Access and Automation of
// System Events), the tests that find out, the System Settings links where the user grants
// them, and the relaunch that brings the user back to the permissions step.
class PermissionsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(Status fullDisk READ fullDisk WRITE setFullDisk NOTIFY fullDiskChanged)
    Q_PROPERTY(Status automation READ automation WRITE setAutomation NOTIFY automationChanged)
    Q_PROPERTY(bool isTesting READ isTesting NOTIFY isTestingChanged)
    Q_PROPERTY(QString fullDiskAccessLink READ fullDiskAccessLink CONSTANT)
    Q_PROPERTY(QString automationLink READ automationLink CONSTANT)

public:
    enum class Status { Granted, Denied, Unknown };
    Q_ENUM(Status)

    explicit PermissionsModel(QObject *parent = nullptr);

    [[nodiscard]] Status fullDisk() const { return m_fullDisk; }
    void setFullDisk(Status status);
    [[nodiscard]] Status automation() const { return m_automation; }
    void setAutomation(Status status);
    [[nodiscard]] bool isTesting() const { return m_isTesting; }

    [[nodiscard]] static QString fullDiskAccessLink();
    [[nodiscard]] static QString automationLink();

    // Whether this process may read files that only Full Disk Access opens. Stores nothing:
    // callers set fullDisk from the answer. Only macOS has the grant; elsewhere there is
    // nothing to grant and the answer is yes.
    Q_INVOKABLE [[nodiscard]] static bool checkFullDiskAccess();
    // The files tried, in order, for a given home folder.
    [[nodiscard]] static QStringList fullDiskAccessCandidates(const QString &home);
    // True when at least one byte of one of the files can be read.
    [[nodiscard]] static bool canReadAnyOf(const QStringList &paths);

    // Asks System Events for its login items and stores the outcome in automation and in
    // the "allowAutomation" setting. A second call while one runs joins nothing and returns
    // at once.
    QFuture<void> testAutomation();
    Q_INVOKABLE void startAutomationTest();
    [[nodiscard]] static QString automationCommand();
    // How a finished test reads: a zero status passed, a refusal is denied, anything else
    // (osascript missing, System Events absent, a timeout) is unknown.
    [[nodiscard]] static Status classifyAutomation(const ShellResult &result);

    // Quits through the app's one quit (which asks first while work runs); once the app has
    // stopped its work and cleared what it kept, records that onboarding resumes at its
    // permissions step, starts the app anew and ends this process with status 0.
    Q_INVOKABLE static void relaunch();
    // The macOS waiting script: polls until this process is gone, then opens the bundle.
    [[nodiscard]] static QString relaunchScript(qint64 pid, const QString &bundlePath);
    // The same wait off macOS, then this app's own binary with the given arguments. The new
    // copy starts only once this one has let go of the single-instance socket; started any
    // earlier it would hand its link to this copy and end, leaving no Korvane running.
    [[nodiscard]] static QString relaunchBinaryScript(qint64 pid, const QString &program,
                                                      const QStringList &arguments);
    // The arguments the new copy gets off macOS: this app's own, less any app link (which
    // could ask for another relaunch).
    [[nodiscard]] static QStringList relaunchArguments(const QStringList &arguments);

    // Replaces the start of the new process, so tests can watch what relaunch() would start
    // (the app's own exit has its stand-in in AppExit).
    using Relauncher = std::function<void(const QString &program, const QStringList &arguments)>;
    static void setRelauncherForTesting(Relauncher relauncher);

    // Opens a System Settings link; nothing for text that is no URL, and nothing off macOS.
    Q_INVOKABLE static void openSettings(const QString &link);

signals:
    void fullDiskChanged();
    void automationChanged();
    void isTestingChanged();

private:
    void setTesting(bool testing);

    Status m_fullDisk = Status::Unknown;
    Status m_automation = Status::Unknown;
    bool m_isTesting = false;
};
