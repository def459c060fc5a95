#include "MacFolderSyncModel.h"

MacFolderSyncModel::MacFolderSyncModel(QObject *parent) : QObject(parent) {}
