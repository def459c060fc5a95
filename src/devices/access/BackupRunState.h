#pragma once

#include "ArchiveFolder.h"
#include "ConsoleFeed.h"
#include "DeviceModelDevice.h"
#include "FolderBelow.h"

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DeviceModel;

// The model as the line queues see it: cleared when the model goes, so lines that arrive
// later are dropped instead of reaching a deleted object.
struct BackupLineRelay
{
    QMutex lock;
    DeviceModel *model = nullptr;
};

// One call of the backup run: its destination, device, retries, the lines it printed last,
// and the future its caller waits on.
struct BackupRun
{
    BackupRun() = default;
    // Its folders are let go off the GUI thread, where a run usually ends (FolderBelow::letGo).
    ~BackupRun()
    {
        std::vector<std::shared_ptr<FolderBelow::Folder>> folders;
        for (std::shared_ptr<FolderBelow::Folder> *folder :
             {&held, &insideHeld, &tool.inside, &tool.folder})
            folders.push_back(std::move(*folder));
        FolderBelow::letGo(std::move(folders));
    }
    BackupRun(const BackupRun &) = delete;
    BackupRun &operator=(const BackupRun &) = delete;

    QString dest; // as the user knows it
    // The folder that was checked, held open for the whole run (retries included): the tool is
    // handed heldPath, never the folder's name again.
    std::shared_ptr<FolderBelow::Folder> held;
    QString heldPath;
    // The phone's folder inside it, as checked right before the tool's latest launch (not
    // when Resume was pressed, a pairing check and a pause earlier), held open: the tool
    // reaches it through a folder of the app's own that links to it by descriptor (tool), so
    // a link put at its name meanwhile gets nothing. Checked once more when the tool is done.
    FolderBelow::Identity inside;
    std::shared_ptr<FolderBelow::Folder> insideHeld;
    // The folder the tool is handed, made at the first launch (again should the phone's folder
    // be another by the next), removed when the run ends.
    ArchiveFolder::ToolFolder tool;
    DeviceModelDevice device;
    bool resume = false;
    int attempt = 0;
    bool stopRequested = false;
    // The tool ignored the stop and was killed after the grace period.
    bool forced = false;
    // Its lines on their way to the GUI thread (a console's tail of them waits there).
    std::shared_ptr<ConsoleFeed> lines;
    // The last non-empty lines of the whole run (retries included), for the end analysis:
    // the log keeps only the first lines.
    QStringList tail;
    // Removals of the tool's folders under way on a worker: the run is done once they are.
    QList<QFuture<void>> releases;
    QPromise<void> done;
};
