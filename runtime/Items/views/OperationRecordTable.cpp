/*
 * Scrolls the current row's description by moving an offset on each tick, which a delegate can
 * read while painting. Losing the focus clears the selection but not the current row, so regaining
 * it selects that row again.
 */
#include "OperationRecordTable.h"

#include <QHeaderView>

OperationRecordTable::OperationRecordTable(QWidget *parent)
    : QSSTableView(parent)
{
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAutoScroll(false);
}

void OperationRecordTable::slot_tableTimeOut()
{
    const int row = currentIndex().row();
    // A newly current row starts from its beginning, one tick before it moves.
    if (row != m_row) {
        m_row = row;
        m_offset = 0;
        return;
    }
    if (row < 0 || !model())
        return;
    update(model()->index(row, kDescriptionColumn));
    m_offset += kScrollStep;
    // With a length of 10 the offsets run 0, 3, 6, 9, then 12 is past the end and becomes 0.
    if (m_offset > m_textLength)
        m_offset = 0;
}

void OperationRecordTable::focusInEvent(QFocusEvent *event)
{
    QSSTableView::focusInEvent(event);
    if (currentIndex().isValid())
        selectRow(currentIndex().row());
}

void OperationRecordTable::focusOutEvent(QFocusEvent *event)
{
    QSSTableView::focusOutEvent(event);
    clearSelection();
}
