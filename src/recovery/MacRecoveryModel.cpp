#include "MacRecoveryModel.h"

MacRecoveryModel::MacRecoveryModel(QObject *parent) : QObject(parent) {}
