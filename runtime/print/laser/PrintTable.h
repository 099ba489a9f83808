#ifndef PRINTTABLE_H
#define PRINTTABLE_H

#include <QStringList>
#include <QVector>

class QAbstractItemModel;

// The texts of some columns of an item model, taken in the model's thread:
// the printer's thread draws from this copy, never from the live model.
class PrintTable
{
public:
    PrintTable() = default;
    // Header texts (horizontal, display role) and cell texts of `columns`.
    static PrintTable copy(const QAbstractItemModel *model, const QVector<int> &columns);

    int rowCount() const { return m_rows.size(); }
    QString header(int column) const { return m_headers.value(column); }
    QString cell(int row, int column) const { return m_rows.at(row).value(column); }

private:
    QStringList m_headers;
    QVector<QStringList> m_rows;
};

#endif
