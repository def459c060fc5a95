#include "TraceSearchModel.h"

#include "Module.h"
#include "ScanListModel.h"

#include <QFuture>

TraceSearchModel::TraceSearchModel(QObject *parent) : QObject(parent)
{
    m_results = new ScanListModel(
        Module::Traces, QString(), {},
        [](const ScanOptionsMap &) { return QtFuture::makeReadyFuture(QList<ScanItem>()); }, this);
}
