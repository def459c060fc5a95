#pragma once

#include "ScreenRenderer.h"

#include "Category.h"
#include "HomebrewPackage.h"
#include "OverviewRecords.h"
#include "PostureControl.h"
#include "ProtectionCheck.h"
#include "RunningApp.h"
#include "ScanItem.h"
#include "StorageSlice.h"
#include "SystemSnapshot.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>

class AppModel;

// The screenshot catalogue: fixed sample figures written into the app's own tool models, then
// 29 screens handed to the renderer one after another, in a fixed order. Only the CPU history
// is drawn anew on every run. Nothing is written back: no setting and no model file; the
// sample state lives in memory until the process ends.
namespace ShotCatalogue {

struct Shot
{
    QString name;
    QSizeF size;
};

// The 29 shots, in rendering order.
[[nodiscard]] const QList<Shot> &shots();

[[nodiscard]] SystemSnapshot sampleSnapshot();
// 30 values, each drawn uniformly from 0.05 to 0.3 inclusive.
[[nodiscard]] QList<double> sampleCpuHistory();
// 0.25, 0.26, ... 0.30, five times over.
[[nodiscard]] QList<double> sampleMemHistory();
[[nodiscard]] QList<ProtectionCheck> sampleChecks();
[[nodiscard]] QList<ProtectionSwitch> sampleSwitches();
[[nodiscard]] QList<OverviewScanStep> sampleSteps();
[[nodiscard]] QList<RunningApp> sampleApps();
[[nodiscard]] QList<HomebrewPackage> sampleInstalled();
[[nodiscard]] QList<HomebrewPackage> sampleOutdated();
// The eleven controls, without explainers (the catalogue attaches them one by one).
[[nodiscard]] QList<PostureControl> sampleControls();
[[nodiscard]] QList<ScanItem> sampleFindings();
[[nodiscard]] QList<StorageCrumb> sampleBreadcrumb();
[[nodiscard]] QList<StorageSlice> sampleEntries();

// Where each shot goes: the renderer's renderShot, or a test's recorder.
using ShotSink = std::function<void(const ShotScreen &screen, const QString &name, QSizeF size)>;

// Fills the models and hands every shot to sink, in order. Runs on the GUI thread from start
// to end without returning to the event loop, so nothing else changes the models meanwhile.
void renderShots(AppModel *model, const ShotSink &sink);
// The same through a renderer that writes into the private folder.
void renderShots(AppModel *model);

} // namespace ShotCatalogue

// Sets the status of every security-level control at or below upTo, one change of the
// controls each, in order; controls of higher levels stay as they are.
void markPostureControls(PostureLevel upTo, PostureControl::Status status, AppModel *model);

// The two layers of a category shot: the shot base colour, then the category's landing page
// (which reads the root model).
[[nodiscard]] ShotScreen categoryShotContent(Category category, AppModel *model);
