#pragma once

#include "ConsoleTail.h"
#include "RunningWork.h"
#include "UpdatesModelUpdate.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ProcessControl;

// Pending updates of Homebrew packages and apps, store apps (through mas) and macOS (through
// softwareupdate): check, update one, update everything, install mas. GUI thread only.
class UpdatesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList updates READ updatesVariant NOTIFY updatesChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasChecked READ hasChecked NOTIFY hasCheckedChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
    Q_PROPERTY(bool brewInstalled READ brewInstalled NOTIFY brewInstalledChanged)
    Q_PROPERTY(bool masInstalled READ masInstalled NOTIFY masInstalledChanged)
    // Whether this system has an App Store to check (mas is offered only where it does).
    Q_PROPERTY(bool appStoreHere READ appStoreHere CONSTANT)
    // The sources the last check asked ("Homebrew", "App Store", "macOS") and those of them it
    // could not read (tool missing or failed): nothing pending there proves nothing.
    Q_PROPERTY(int sourcesAsked READ sourcesAsked NOTIFY coverageChanged)
    Q_PROPERTY(QStringList notChecked READ notChecked NOTIFY coverageChanged)
    // Why each of notChecked could not be read, in the same order ("mas isn't installed").
    Q_PROPERTY(QStringList notCheckedReasons READ notCheckedReasons NOTIFY coverageChanged)
    // No source asked could be read: how many updates are pending is unknown.
    Q_PROPERTY(bool nothingChecked READ nothingChecked NOTIFY coverageChanged)
    // What the last check found, as a headline and the sources it could not read (empty when
    // it read them all); empty before the first check.
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(QString summaryDetail READ summaryDetail NOTIFY summaryChanged)
    // Derived from updates.
    Q_PROPERTY(QVariantList actionable READ actionableVariant NOTIFY updatesChanged)
    Q_PROPERTY(int actionableCount READ actionableCount NOTIFY updatesChanged)
    Q_PROPERTY(QStringList groups READ groups NOTIFY updatesChanged)

public:
    using Update = UpdatesModelUpdate;

    explicit UpdatesModel(QObject *parent = nullptr);

    [[nodiscard]] const QList<Update> &updates() const { return m_updates; }
    void setUpdates(const QList<Update> &updates);
    [[nodiscard]] QVariantList updatesVariant() const;
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] bool hasChecked() const { return m_hasChecked; }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] QStringList log() const;
    [[nodiscard]] bool brewInstalled() const { return m_brewInstalled; }
    [[nodiscard]] bool masInstalled() const { return m_masInstalled; }
    [[nodiscard]] bool appStoreHere() const { return m_sources.appStore; }
    [[nodiscard]] int sourcesAsked() const { return m_sourcesAsked; }
    [[nodiscard]] QStringList notChecked() const { return m_notChecked; }
    [[nodiscard]] QStringList notCheckedReasons() const { return m_notCheckedReasons; }
    [[nodiscard]] bool nothingChecked() const;
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QString summaryDetail() const;

    [[nodiscard]] QList<Update> actionable() const;
    [[nodiscard]] QVariantList actionableVariant() const;
    [[nodiscard]] int actionableCount() const { return int(actionable().size()); }
    [[nodiscard]] QStringList groups() const;
    Q_INVOKABLE [[nodiscard]] QVariantList updatesIn(const QString &group) const;

    QFuture<void> check(bool includeSystem);
    QFuture<void> update(const Update &entry);
    QFuture<void> updateAll();
    QFuture<void> installMas();

    Q_INVOKABLE void startCheck(bool includeSystem);
    Q_INVOKABLE void startUpdate(const UpdatesModelUpdate &entry);
    Q_INVOKABLE void startUpdateAll();
    Q_INVOKABLE void startInstallMas();
    // Opens System Settings at Software Update; false where there is none (off macOS).
    Q_INVOKABLE bool openSoftwareUpdate() const;

    // brew from the Homebrew locator; mas beside it, else at the usual places.
    [[nodiscard]] static std::optional<QString> findBrew();
    [[nodiscard]] static std::optional<QString> findMas();
    // What a check can ask: Homebrew's formulae wherever brew runs; its casks, the App Store
    // (mas) and the system's own updates (softwareupdate) on macOS only. A source this system
    // has not is never asked, so never reported as not read, and never offered.
    struct Sources
    {
        bool casks = true;
        bool appStore = true;
        bool system = true;
    };
    [[nodiscard]] static Sources sourcesHere();
    // The sources checks and updates use: sourcesHere() unless told otherwise (a test of
    // another system's flow).
    void setSources(const Sources &sources) { m_sources = sources; }

    // What one check found: the pending updates, the sources asked, those not read and why
    // (reasons follows notChecked).
    struct Gathered
    {
        QList<Update> updates;
        QStringList asked;
        QStringList notChecked;
        QStringList reasons;
    };
    // Every pending update the tools report. A source counts as read only when its tool is
    // there and every one of its runs succeeded. Blocks.
    [[nodiscard]] static Gathered
    gather(const std::optional<QString> &brew, const std::optional<QString> &mas,
           bool includeSystem,
           const QString &softwareUpdate = QStringLiteral("/usr/sbin/softwareupdate"),
           const Sources &sources = sourcesHere());

    // The parsers, pure. brew and mas are the tools' paths as found.
    [[nodiscard]] static QList<Update> parseBrewOutdated(const QString &output, bool casks,
                                                         const QString &brew);
    // A line whose store id is not all digits is skipped: the id goes into a command bare.
    [[nodiscard]] static QList<Update> parseMasOutdated(const QString &output, const QString &mas);
    [[nodiscard]] static QList<Update> parseSoftwareUpdate(const QString &output);
    // A check's outcome for the user. It is all clear ("Everything is up to date") only when
    // nothing is pending and every source asked was read; with none read it says nothing could
    // be checked, with some read that nothing was found in those. detail names each source
    // not read, with its reason where one is given.
    struct Summary
    {
        QString title;
        QString detail;
    };
    [[nodiscard]] static Summary summaryFor(const QList<Update> &updates,
                                            const QStringList &notChecked = {},
                                            const QStringList &reasons = {}, int sourcesAsked = 0);
    // The status line of a check: the summary's title and its detail.
    [[nodiscard]] static QString statusFor(const QList<Update> &updates,
                                           const QStringList &notChecked = {},
                                           const QStringList &reasons = {}, int sourcesAsked = 0);
    // The last count non-empty lines of an output.
    [[nodiscard]] static QStringList lastLines(const QString &output, int count);

signals:
    void updatesChanged();
    void isBusyChanged();
    void hasCheckedChanged();
    void statusChanged();
    void logChanged();
    void brewInstalledChanged();
    void masInstalledChanged();
    void coverageChanged();
    void summaryChanged();

private:
    struct Run;

    void runStep(const std::shared_ptr<Run> &run);
    // Records an install or update run, with a stop that ends its commands.
    void beginWork();
    void setBusy(bool busy);
    void setStatus(const QString &status);
    void setLog(const QStringList &log);
    void appendLog(const QStringList &lines);
    void setBrewInstalled(bool installed);
    void setMasInstalled(bool installed);

    QList<Update> m_updates;
    bool m_isBusy = false;
    RunningWork::Registration m_work; // an install or update under way
    std::shared_ptr<ProcessControl> m_runControl; // its commands, to stop them
    bool m_hasChecked = false;
    QString m_status =
        QStringLiteral("Check for updates to your apps, Homebrew packages and macOS.");
    ConsoleTail m_log;
    bool m_brewInstalled = false;
    bool m_masInstalled = false;
    Sources m_sources = sourcesHere();
    int m_checks = 0;
    int m_sourcesAsked = 0;
    QStringList m_notChecked;
    QStringList m_notCheckedReasons;
};
