#include "AdvisorModel.h"

AdvisorModel::AdvisorModel(QObject *parent) : QObject(parent) {}
