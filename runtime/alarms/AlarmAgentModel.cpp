/*
 * Hands each cell to AlarmModel::presentData(), so copied rows look as they do live.
 */
#include "AlarmAgentModel.h"

#include "AlarmModel.h"

AlarmAgentModel::AlarmAgentModel(QObject *parent)
    : QStandardItemModel(0, AlarmModel::ColumnCount, parent)
{
}

QVariant AlarmAgentModel::data(const QModelIndex &index, int role) const
{
    return AlarmModel::presentData(this, index, role);
}
