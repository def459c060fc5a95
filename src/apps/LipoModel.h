#pragma once

#include "ConsoleTail.h"
#include "FatApp.h"
#include "Lipo.h"
#include "RunningWork.h"
#include "Shell.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Thinning of universal apps to this Mac's own architecture: the apps found, the ticked
// ones, the language switch, and the batch that rewrites them with its log. Lives on the
// GUI thread.
class LipoModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList fatApps READ fatAppsVariant NOTIFY fatAppsChanged)
    Q_PROPERTY(bool isBusy READ isBusy WRITE setIsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned WRITE setHasScanned NOTIFY hasScannedChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(QStringList log READ log WRITE setLog NOTIFY logChanged)
    Q_PROPERTY(QStringList selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool pruneLanguages READ pruneLanguages WRITE setPruneLanguages NOTIFY
                   pruneLanguagesChanged)
    Q_PROPERTY(qint64 selectedSavings READ selectedSavings NOTIFY selectedChanged)
    Q_PROPERTY(qint64 totalForeignBytes READ totalForeignBytes NOTIFY fatAppsChanged)
    // Whether the last scan could tell anything: there were no apps to ask about, or lipo
    // answered for at least one. Without it the count is unknown, not 0.
    Q_PROPERTY(bool couldInspect READ couldInspect NOTIFY fatAppsChanged)
    // What the list card says when it lists no app: why, in one sentence.
    Q_PROPERTY(QString emptyNote READ emptyNote NOTIFY fatAppsChanged)

public:
    // What the model needs of the system; tests give stand-ins.
    struct System
    {
        // The installed apps to look through. Blocks.
        std::function<QList<InstalledApp>()> apps;
        // The blocking shell runner for the lipo queries.
        std::function<QString(const QString &)> query;
        // Runs one thinning script, as administrator when asked; empty where thinning can't
        // run (it needs macOS's lipo and codesign).
        std::function<QFuture<ShellResult>(const QString &script, bool admin)> runScript;
        std::function<bool(const QString &path)> isWritable;
        std::function<QStringList()> preferredLanguages;
    };

    explicit LipoModel(QObject *parent = nullptr);
    void setSystem(System system);

    [[nodiscard]] const QList<FatApp> &fatApps() const { return m_fatApps; }
    void setFatApps(const QList<FatApp> &apps);
    [[nodiscard]] QVariantList fatAppsVariant() const;
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool value);
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    void setHasScanned(bool value);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString &value);
    [[nodiscard]] QStringList log() const;
    void setLog(const QStringList &value);
    [[nodiscard]] QStringList selected() const;
    void setSelected(const QStringList &value);
    [[nodiscard]] bool pruneLanguages() const { return m_pruneLanguages; }
    void setPruneLanguages(bool value);
    [[nodiscard]] qint64 selectedSavings() const;
    [[nodiscard]] qint64 totalForeignBytes() const;
    [[nodiscard]] bool couldInspect() const;
    [[nodiscard]] QString emptyNote() const;

    Q_INVOKABLE [[nodiscard]] bool isSelected(const QString &id) const;
    // The image source of a bundle's own icon; empty when it has none that reads.
    Q_INVOKABLE [[nodiscard]] QString iconSource(const QString &appPath) const;
    Q_INVOKABLE void setTicked(const QString &id, bool on);

    QFuture<void> scan();
    Q_INVOKABLE void startScan();
    // Thins the ticked listed apps one after another. The final count is of the apps that
    // were thinned and signed.
    QFuture<void> thinSelected();
    Q_INVOKABLE void startThinSelected();

signals:
    void fatAppsChanged();
    void isBusyChanged();
    void hasScannedChanged();
    void statusChanged();
    void logChanged();
    void selectedChanged();
    void pruneLanguagesChanged();

private:
    struct Batch;
    void thinNext(const std::shared_ptr<Batch> &batch);
    void appendLog(const QStringList &lines);

    System m_system;
    QList<FatApp> m_fatApps;
    // The icon source of each app of the last scan, by its path, read with the scan: the
    // Info.plist naming it is an outside file.
    QHash<QString, QString> m_icons;
    Lipo::Inspection m_inspection;
    bool m_isBusy = false;
    RunningWork::Registration m_work; // a thinning under way
    bool m_hasScanned = false;
    QString m_status;
    ConsoleTail m_log;
    QSet<QString> m_selected;
    bool m_pruneLanguages = false;
};
