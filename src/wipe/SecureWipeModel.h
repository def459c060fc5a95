#pragma once

#include "WipeRecords.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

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

    // Adds each file or folder that is not a target yet, once measured. Refused (refusal says
    // why) while a run goes on, and for paths that must never be wiped.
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

    // The probe itself (blocks; off the GUI thread).
    [[nodiscard]] static Environment probeEnvironment(const QString &home);

signals:
    void targetsChanged();
    void stepsChanged();
    void isBusyChanged();
    void verdictChanged();
    void refusalChanged();
    void environmentChanged();
    void wipeFinished();

private:
    void setRefusal(const QString &text);
    void setBusy(bool busy);
    void setVerdict(const std::optional<QString> &text, bool good);
    void setStep(const QString &id, WipeStep::State state, const QString &detail = {});

    // The run, one step after another.
    void runOverwrite(qsizetype index, bool allOk, int candidates);
    void runDelete();
    void runAdminRemovals(QStringList failed, QStringList notRemoved);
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

    // The run in progress: its targets are fixed when it starts.
    QList<WipeTarget> m_runTargets;
    QStringList m_runPaths;
    QStringList m_gaps;
    QStringList m_thumbnails;
};
