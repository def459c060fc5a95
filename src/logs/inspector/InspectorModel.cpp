#include "InspectorModel.h"

InspectorModel::InspectorModel(QObject *parent) : QObject(parent) {}
