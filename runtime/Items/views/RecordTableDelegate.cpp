/*
 * Prepares cell text for painting and, in the table's scrolled row, drops the characters before
 * the scroll offset when the text is too wide.
 */
#include "RecordTableDelegate.h"

#include "OperationRecordTable.h"

RecordTableDelegate::RecordTableDelegate(OperationRecordTable *table)
    : QStyledItemDelegate(table)
    , m_table(table)
{
}

void RecordTableDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.row() != m_table->scrolledRow())
        return;
    // Taken before the cut below, so the table gets the full length rather than that of the
    // shortened text.
    m_table->setMeasuredLength(option->text.size());
    const int width = m_table->columnWidth(index.column());
    if (m_table->scrollOffset() > 0 && m_table->fontMetrics().horizontalAdvance(option->text) > width)
        option->text = option->text.mid(m_table->scrollOffset());
}
