#include "MessagesModel.h"

MessagesModel::MessagesModel(QObject *parent) : QObject(parent) {}
