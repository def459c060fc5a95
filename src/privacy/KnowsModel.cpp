#include "KnowsModel.h"

KnowsModel::KnowsModel(QObject *parent) : QObject(parent) {}
