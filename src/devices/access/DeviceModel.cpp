#include "DeviceModel.h"

DeviceModel::DeviceModel(QObject *parent) : QObject(parent) {}
