#include "UninstallerModel.h"

#include "Module.h"
#include "ScanListModel.h"

#include <QFuture>

UninstallerModel::UninstallerModel(QObject *parent) : QObject(parent)
{
    m_traces = new ScanListModel(
        Module::Uninstaller, QString(), {},
        [](const ScanOptionsMap &) { return QtFuture::makeReadyFuture(QList<ScanItem>()); }, this);
}

void UninstallerModel::inspect(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (path.isEmpty() || path == m_selectedPath)
        return;
    m_selectedPath = path;
    emit selectedPathChanged();
}
