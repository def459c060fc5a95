#pragma once

#include "PostureControl.h"
#include "PostureExecutor.h"
#include "PostureLevel.h"
#include "PostureSnapshot.h"
#include "RunningWork.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// The security levels: the catalogue's state on this Mac, the level the user picks, and the
// level change, undo and single switches that move the Mac there.
class PostureModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app model")

    Q_PROPERTY(QVariantList controls READ controls WRITE setControls NOTIFY controlsChanged)
    Q_PROPERTY(bool isScanning READ isScanning WRITE setIsScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned WRITE setHasScanned NOTIFY hasScannedChanged)
    Q_PROPERTY(bool isApplying READ isApplying WRITE setIsApplying NOTIFY isApplyingChanged)
    Q_PROPERTY(QString progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(
        QString statusMessage READ statusMessage WRITE setStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(PostureLevel selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QStringList excluded READ excluded WRITE setExcluded NOTIFY excludedChanged)
    // "" while no sheet is shown, else "explain-<id>", "preflight" or "wizard"
    Q_PROPERTY(QString sheet READ sheet WRITE setSheet NOTIFY sheetChanged)
    Q_PROPERTY(QVariant sheetControl READ sheetControl NOTIFY sheetChanged) // the explained one
    Q_PROPERTY(bool confirmedExtreme READ confirmedExtreme WRITE setConfirmedExtreme NOTIFY
                   confirmedExtremeChanged)
    Q_PROPERTY(
        QStringList acknowledged READ acknowledged WRITE setAcknowledged NOTIFY acknowledgedChanged)
    // The change history, oldest first, as last read from its file.
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)

    // Derived from the controls, the choice and the exclusions.
    Q_PROPERTY(int currentLevel READ currentLevelValue NOTIFY derivedChanged)
    Q_PROPERTY(int recommendedScore READ recommendedScore NOTIFY derivedChanged)
    Q_PROPERTY(int recommendedOnCount READ recommendedOnCount NOTIFY derivedChanged)
    Q_PROPERTY(int recommendedCount READ recommendedCount NOTIFY derivedChanged)
    // The recommended protections whose state could be read.
    Q_PROPERTY(int recommendedReadableCount READ recommendedReadableCount NOTIFY derivedChanged)
    Q_PROPERTY(int extraOnCount READ extraOnCount NOTIFY derivedChanged)
    // Controls whose state could be read here, of all of them; and whether any basic (Safe,
    // not opt-in) one could, without which the level is not known at all.
    Q_PROPERTY(int readableCount READ readableCount NOTIFY derivedChanged)
    Q_PROPERTY(int controlCount READ controlCount NOTIFY derivedChanged)
    Q_PROPERTY(bool levelKnown READ levelKnown NOTIFY derivedChanged)
    Q_PROPERTY(QVariantList pendingChanges READ pendingChangesList NOTIFY derivedChanged)
    Q_PROPERTY(QVariantList automaticChanges READ automaticChangesList NOTIFY derivedChanged)
    Q_PROPERTY(QVariantList costlyChanges READ costlyChangesList NOTIFY derivedChanged)
    Q_PROPERTY(bool needsExtremeConfirmation READ needsExtremeConfirmation NOTIFY derivedChanged)

public:
    using CatalogueBuilder = std::function<QList<PostureControl>()>;
    using UrlOpener = std::function<bool(const QUrl &)>;

    // Reads the acknowledged controls from the "postureAcknowledged" setting and the change
    // history from its file.
    explicit PostureModel(std::shared_ptr<PostureExecutor> executor, QObject *parent = nullptr);

    [[nodiscard]] QVariantList controls() const;
    void setControls(const QVariantList &value);
    [[nodiscard]] const QList<PostureControl> &controlList() const { return m_controls; }
    void setControlList(const QList<PostureControl> &value);
    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    void setIsScanning(bool value);
    [[nodiscard]] bool hasScanned() const { return m_hasScanned; }
    void setHasScanned(bool value);
    [[nodiscard]] bool isApplying() const { return m_isApplying; }
    void setIsApplying(bool value);
    [[nodiscard]] QString progress() const { return m_progress; }
    void setProgress(const QString &value);
    [[nodiscard]] QString statusMessage() const { return m_statusMessage; }
    void setStatusMessage(const QString &value);
    [[nodiscard]] PostureLevel selected() const { return m_selected; }
    void setSelected(PostureLevel value);
    [[nodiscard]] QStringList excluded() const { return m_excluded; }
    void setExcluded(const QStringList &value);
    [[nodiscard]] QString sheet() const { return m_sheet; }
    void setSheet(const QString &value);
    [[nodiscard]] QVariant sheetControl() const;
    [[nodiscard]] bool confirmedExtreme() const { return m_confirmedExtreme; }
    void setConfirmedExtreme(bool value);
    [[nodiscard]] QStringList acknowledged() const { return m_acknowledged; }
    void setAcknowledged(const QStringList &value);
    [[nodiscard]] QVariantList history() const;
    [[nodiscard]] const QList<PostureSnapshot> &snapshots() const { return m_history; }

    [[nodiscard]] PostureExecutor *executor() const { return m_executor.get(); }

    // Derived values.
    [[nodiscard]] QList<PostureControl> controlsUpTo(PostureLevel level) const;
    [[nodiscard]] QList<PostureControl> controlsAt(PostureLevel level) const;
    [[nodiscard]] PostureLevel currentLevel() const;
    [[nodiscard]] int currentLevelValue() const { return static_cast<int>(currentLevel()); }
    [[nodiscard]] int recommendedScore() const;
    [[nodiscard]] int recommendedOnCount() const;
    [[nodiscard]] int recommendedCount() const;
    [[nodiscard]] int recommendedReadableCount() const;
    [[nodiscard]] int extraOnCount() const;
    [[nodiscard]] int readableCount() const;
    [[nodiscard]] int controlCount() const { return int(m_controls.size()); }
    [[nodiscard]] bool levelKnown() const;
    [[nodiscard]] QList<PostureControl> pendingChanges() const;
    [[nodiscard]] bool isIncluded(const PostureControl &control) const;
    [[nodiscard]] QList<PostureControl> automaticChanges() const;
    [[nodiscard]] QList<PostureControl> costlyChanges() const;
    [[nodiscard]] bool needsExtremeConfirmation() const;
    [[nodiscard]] QVariantList pendingChangesList() const;
    [[nodiscard]] QVariantList automaticChangesList() const;
    [[nodiscard]] QVariantList costlyChangesList() const;

    Q_INVOKABLE [[nodiscard]] QVariantList controlsUpToLevel(int level) const;
    Q_INVOKABLE [[nodiscard]] QVariantList controlsAtLevel(int level) const;
    Q_INVOKABLE [[nodiscard]] bool isIncludedId(const QString &id) const;
    Q_INVOKABLE [[nodiscard]] QVariant control(const QString &id) const;
    Q_INVOKABLE [[nodiscard]] static QString levelTitle(int level);
    Q_INVOKABLE [[nodiscard]] static QString levelSymbol(int level);

    // Probes every control off the GUI thread; the first scan also picks the level to show.
    Q_INVOKABLE void scan();
    // Picking a level empties the unticked set and asks for the Extreme warning again.
    Q_INVOKABLE void choose(int level);
    Q_INVOKABLE void toggleExcluded(const QString &id);
    Q_INVOKABLE void acknowledge(const QString &id);
    Q_INVOKABLE void unacknowledge(const QString &id);
    Q_INVOKABLE void explain(const QString &id);
    Q_INVOKABLE void dismissSheet() { setSheet(QString()); }

    // Switches on every included automatic change of the chosen level.
    Q_INVOKABLE void applyLevel();
    // Switches back off what the change recorded as snapshotId turned on above level; an
    // empty id means the newest change.
    Q_INVOKABLE void undo(int level, const QString &snapshotId = QString());
    // Moves one control to its protective state (on) or back.
    Q_INVOKABLE void set(const QString &id, bool on);
    // Opens the control's System Settings pane or web page; false when nothing can open here.
    Q_INVOKABLE bool openSettings(const QString &id);
    // Probes every control again a little later (the user is changing something in System
    // Settings); presses close together share one probe, and two never run at once.
    Q_INVOKABLE void recheckSoon();

    // Test seams: where the controls come from, how links open, where the history lives.
    void setCatalogueBuilder(CatalogueBuilder builder) { m_builder = std::move(builder); }
    void setUrlOpener(UrlOpener opener) { m_urlOpener = std::move(opener); }
    void setSnapshotsPath(const QString &path);
    void setRecheckDelay(int milliseconds) { m_recheckTimer.setInterval(milliseconds); }
    [[nodiscard]] QString snapshotsPath() const;
    void reloadHistory();

signals:
    void controlsChanged();
    void isScanningChanged();
    void hasScannedChanged();
    void isApplyingChanged();
    void progressChanged();
    void statusMessageChanged();
    void selectedChanged();
    void excludedChanged();
    void sheetChanged();
    void confirmedExtremeChanged();
    void acknowledgedChanged();
    void historyChanged();
    void derivedChanged();

private:
    void runGrouped(const QList<PostureControl> &controls, bool on, const QString &adminProgress,
                    const QString &plainProgress,
                    std::function<void(bool anyRan, std::optional<QString>)> done);
    void recheck();
    void reprobe(std::function<void()> done);
    void finishApplying(const QString &message);
    // After a level's commands ran and its snapshot was written (unrecorded: why it wasn't).
    void afterLevelApplied(const QList<PostureControl> &changes,
                           const std::optional<QString> &failure, const QString &unrecorded);
    [[nodiscard]] std::optional<PostureControl> findControl(const QString &id) const;
    [[nodiscard]] static QVariantList toVariants(const QList<PostureControl> &controls);

    QList<PostureControl> m_controls;
    bool m_isScanning = false;
    bool m_hasScanned = false;
    bool m_isApplying = false;
    RunningWork::Registration m_work; // the change under way
    QString m_progress;
    QString m_statusMessage;
    PostureLevel m_selected = PostureLevel::Safe;
    QStringList m_excluded;
    QString m_sheet;
    bool m_confirmedExtreme = false;
    QStringList m_acknowledged;
    QList<PostureSnapshot> m_history;
    QString m_snapshotsPath; // empty: the designed place
    const std::shared_ptr<PostureExecutor> m_executor;
    CatalogueBuilder m_builder;
    UrlOpener m_urlOpener;
    QTimer m_recheckTimer;
    bool m_rechecking = false;
    bool m_recheckAgain = false;
};
