#include "PicturesModel.h"

PicturesModel::PicturesModel(QObject *parent) : QObject(parent) {}
