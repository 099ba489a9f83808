#ifndef RECORDTABLEDELEGATE_H
#define RECORDTABLEDELEGATE_H

#include <QStyledItemDelegate>

class OperationRecordTable;

// Draws the description column of the operation-record table: in the row
// being scrolled, a text wider than its column is shown from the table's
// scroll offset on.
class RecordTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit RecordTableDelegate(OperationRecordTable *table);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    OperationRecordTable *m_table;
};

#endif
