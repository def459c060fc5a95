#pragma once

#include "Module.h"
#include "ScanListModel.h"
#include "ScanOption.h"

#include <QList>
#include <QString>

// What sets one cleaning list apart from the others: the sentence under its title, its
// options, the verb on its button, and the scanner that fills it. The root model builds every
// list from this table, so a list's texts and its scanner live beside the scan engine.
struct ScanListProfile
{
    QString blurb;
    QList<ScanOption> options;
    QString actionVerb = QStringLiteral("Remove");
};

namespace ScanLists {

// The fixed texts and options of a cleaning list; an empty profile for a tool that is not one.
[[nodiscard]] ScanListProfile profile(Module module);

// The scanner of a cleaning list. A list whose scanning is not built finds nothing.
[[nodiscard]] ScanListModel::Scanner scanner(Module module);

// What a list checks before each scan to say it can't look on this machine; none for a list
// that can always scan.
[[nodiscard]] ScanListModel::Availability availability(Module module);

} // namespace ScanLists
