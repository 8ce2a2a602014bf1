/*
 * Gives the results tree's item model its constructor; all behaviour comes from
 * QStandardItemModel.
 */
#include "quilletdatamodel.h"

QuilletDataModel::QuilletDataModel(QObject* parent) : QStandardItemModel(parent) {}
