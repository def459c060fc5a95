#include "SecureWipeModel.h"

SecureWipeModel::SecureWipeModel(QObject *parent) : QObject(parent) {}
