#include "LogsModel.h"

#include "AdvisorModel.h"

LogsModel::LogsModel(QObject *parent) : QObject(parent), m_advisor(new AdvisorModel(this)) {}
