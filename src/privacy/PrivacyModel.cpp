#include "PrivacyModel.h"

#include "AdvisorModel.h"
#include "Module.h"
#include "ScanListModel.h"

#include <QFuture>

PrivacyModel::PrivacyModel(QObject *parent) : QObject(parent)
{
    m_inventory = new ScanListModel(
        Module::Privacy, QString(), {},
        [](const ScanOptionsMap &) { return QtFuture::makeReadyFuture(QList<ScanItem>()); }, this);
    m_advisor = new AdvisorModel(this);
}
