#pragma once

#include "DescriptorWalk.h"
#include "RunningWork.h"
#include "SecureEraser.h"
#include "WipePlan.h"
#include "WipeRecords.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Erasing files for good together with the copies the system keeps (snapshots, backups,
// cached thumbnails, the clipboard), and telling what could still hold a copy. Other screens
// hand it files with "Wipe for good…".
class SecureWipeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList targets READ targetsValue NOTIFY targetsChanged)
    Q_PROPERTY(int targetCount READ targetCount NOTIFY targetsChanged)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY targetsChanged) // of the targets
    Q_PROPERTY(QVariantList steps READ stepsValue NOTIFY stepsChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    // Stop was asked for during the run in progress
    Q_PROPERTY(bool stopRequested READ stopRequested NOTIFY isBusyChanged)
    // How far the overwrite has come ("1204 files, 3.1 GB"); empty when idle
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    // undefined until a run has ended
    Q_PROPERTY(QVariant verdict READ verdictValue NOTIFY verdictChanged)
    Q_PROPERTY(bool verdictGood READ verdictGood NOTIFY verdictChanged)
    // Why the last item offered was not taken (empty when it was)
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged)
    // The environment at the last probe; a probe that could not run here leaves its fact
    // unchecked, never reassuring
    Q_PROPERTY(bool fileVaultOn READ fileVaultOn NOTIFY environmentChanged)
    Q_PROPERTY(bool fileVaultChecked READ fileVaultChecked NOTIFY environmentChanged)
    Q_PROPERTY(QStringList localSnapshots READ localSnapshots NOTIFY environmentChanged)
    Q_PROPERTY(bool snapshotsChecked READ snapshotsChecked NOTIFY environmentChanged)
    Q_PROPERTY(
        qint64 timeMachineDestinations READ timeMachineDestinations NOTIFY environmentChanged)
    Q_PROPERTY(bool destinationsChecked READ destinationsChecked NOTIFY environmentChanged)
    Q_PROPERTY(bool environmentLoaded READ environmentLoaded NOTIFY environmentChanged)
    // Where the file chooser starts
    Q_PROPERTY(QUrl homeFolderUrl READ homeFolderUrl CONSTANT)

public:
    explicit SecureWipeModel(QObject *parent = nullptr);
    ~SecureWipeModel() override;

    // What the probe found; a fact is none when its probe could not run here.
    struct Environment
    {
        std::optional<bool> fileVaultOn;
        std::optional<QStringList> localSnapshots;
        std::optional<qint64> destinations;
    };

    [[nodiscard]] const QList<WipeTarget> &targets() const { return m_targets; }
    [[nodiscard]] QVariantList targetsValue() const;
    [[nodiscard]] int targetCount() const { return int(m_targets.size()); }
    [[nodiscard]] qint64 totalBytes() const;
    [[nodiscard]] const QList<WipeStep> &steps() const { return m_steps; }
    [[nodiscard]] QVariantList stepsValue() const;
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] bool stopRequested() const { return m_stopRequested; }
    [[nodiscard]] QString progressText() const { return m_progressText; }
    // What became of each target of the last run (its files counted), in list order.
    [[nodiscard]] const QList<WipePlan::RunTarget> &lastRun() const { return m_run; }
    [[nodiscard]] std::optional<QString> verdict() const { return m_verdict; }
    [[nodiscard]] QVariant verdictValue() const;
    [[nodiscard]] bool verdictGood() const { return m_verdictGood; }
    [[nodiscard]] QString refusal() const { return m_refusal; }
    [[nodiscard]] bool fileVaultOn() const { return m_environment.fileVaultOn.value_or(false); }
    [[nodiscard]] bool fileVaultChecked() const { return m_environment.fileVaultOn.has_value(); }
    [[nodiscard]] QStringList localSnapshots() const
    {
        return m_environment.localSnapshots.value_or(QStringList());
    }
    [[nodiscard]] bool snapshotsChecked() const { return m_environment.localSnapshots.has_value(); }
    [[nodiscard]] qint64 timeMachineDestinations() const
    {
        return m_environment.destinations.value_or(0);
    }
    [[nodiscard]] bool destinationsChecked() const
    {
        return m_environment.destinations.has_value();
    }
    [[nodiscard]] bool environmentLoaded() const { return m_environmentLoaded; }
    [[nodiscard]] static QUrl homeFolderUrl();

    // Adds each file or folder that is not a target yet, once checked and measured (off the
    // GUI thread). Refused (refusal says why) while a run goes on, and for what must never be
    // wiped, judged on the canonical path: the home folder and what holds it, the system, the
    // app, mount points and what holds one.
    Q_INVOKABLE void add(const QList<QUrl> &urls);
    Q_INVOKABLE void addOne(const QUrl &url) { add({url}); }
    // Removes every target with that path; not while a run goes on.
    Q_INVOKABLE void remove(const QUrl &url);
    // Empties the list, the report and the verdict; not while a run goes on.
    Q_INVOKABLE void clear();
    // Probes the environment off the GUI thread; environmentChanged() when stored.
    Q_INVOKABLE void loadEnvironment();
    // Erases the targets as they are now, step by step; wipeFinished() at the end.
    Q_INVOKABLE void wipe();
    // Stops the run's overwriting at the next file or block; what was not reached is kept.
    Q_INVOKABLE void stop();

    // For tests: the mount table to read instead of the system's, a call before every entry
    // the walk meets (from the worker thread), and the helper program to run with
    // administrator rights.
    void setMountInfoPathForTesting(const QString &path) { m_mountInfoPath = path; }
    void setBeforeEntryForTesting(std::function<void(const std::string &)> hook)
    {
        m_beforeEntry = std::move(hook);
    }
    void setHelperProgramForTesting(const QString &program) { m_helperProgram = program; }
    // For tests: what probes the environment instead of probeEnvironment (from a worker).
    void setEnvironmentProbeForTesting(std::function<Environment(const QString &home)> probe)
    {
        m_probe = std::move(probe);
    }

    // The probe itself (blocks; off the GUI thread).
    [[nodiscard]] static Environment probeEnvironment(const QString &home);

signals:
    void targetsChanged();
    void stepsChanged();
    void isBusyChanged();
    void verdictChanged();
    void refusalChanged();
    void environmentChanged();
    void progressChanged();
    // An add() has been checked and measured (whether or not anything was taken).
    void addChecked();
    void wipeFinished();

private:
    void setRefusal(const QString &text);
    void setBusy(bool busy);
    void setVerdict(const std::optional<QString> &text, bool good);
    void setStep(const QString &id, WipeStep::State state, const QString &detail = {});

    void setProgressText(const QString &text);
    [[nodiscard]] QString helperProgram() const;

    // The run, one step after another.
    void runErase();
    // The app's own walk: what became of each target, and the names it removed whose file's
    // data it did not reach.
    struct Walk
    {
        std::vector<SecureEraser::TargetResult> results;
        SecureEraser::LinkedNames unresolved;
    };
    void afterWalk(const Walk &walk);
    void finishErase(const QString &adminNote);
    void runSnapshots();
    void runBackups();
    void runICloud();
    void runThumbnails();
    void runSpotlight();
    void runClipboard();
    void finishRun();

    QList<WipeTarget> m_targets;
    QList<WipeStep> m_steps;
    bool m_isBusy = false;
    std::optional<QString> m_verdict;
    bool m_verdictGood = false;
    QString m_refusal;
    Environment m_environment;
    bool m_environmentLoaded = false;

    QString m_progressText;
    bool m_stopRequested = false;
    // The wipe under way, in the record of running work.
    RunningWork::Registration m_work;
    QString m_mountInfoPath;
    QString m_helperProgram;
    std::function<void(const std::string &)> m_beforeEntry;
    std::function<Environment(const QString &)> m_probe;

    // The run in progress: its targets are fixed when it starts.
    std::shared_ptr<std::atomic<bool>> m_stop;
    // The writing end of the administrator helper's stop channel while it runs; closed (by
    // Stop, at the helper's end, or when the model goes) it stops the helper.
    DescriptorWalk::UniqueFd m_helperStop;
    QFuture<Walk> m_walk;
    QList<WipePlan::RunTarget> m_run;
    QList<WipeTarget> m_runTargets;
    QStringList m_runPaths;
    QStringList m_gaps;
    QStringList m_thumbnails;
};
