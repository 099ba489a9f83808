/*
 * Copies the chosen columns' texts out of a model, numbered from 0 in the order asked; a null
 * model gives a table without rows.
 */
#include "PrintTable.h"

#include <QAbstractItemModel>

PrintTable PrintTable::copy(const QAbstractItemModel *model, const QVector<int> &columns)
{
    PrintTable table;
    if (!model)
        return table;
    for (int column : columns)
        table.m_headers << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int rows = model->rowCount();
    table.m_rows.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        QStringList cells;
        for (int column : columns)
            cells << model->data(model->index(row, column), Qt::DisplayRole).toString();
        table.m_rows.append(cells);
    }
    return table;
}
