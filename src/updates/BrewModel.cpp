#include "BrewModel.h"

BrewModel::BrewModel(QObject *parent) : QObject(parent) {}
