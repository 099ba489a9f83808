/*
 * Sets up a read-only table that selects single whole rows, and turns a double click into the
 * updateTime signal carrying that row's date-time text. Selection follows the focus, while the
 * current index outlasts it and tells which row to select again.
 */
#include "RecordTableView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

RecordTableView::RecordTableView(QWidget *parent)
    : QSSTableView(parent)
{
    horizontalHeader()->setHighlightSections(false);
    QHeaderView *rows = verticalHeader();
    rows->setHighlightSections(false);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(kRowHeight);
    // Room for four digits plus the header margin on both sides.
    const int numberWidth = rows->fontMetrics().horizontalAdvance(QStringLiteral("2048")) + 2 * rows->style()->pixelMetric(QStyle::PM_HeaderMargin);
    rows->setMinimumWidth(qMax(numberWidth, QApplication::globalStrut().width()));
    if (auto *corner = findChild<QAbstractButton *>()) {
        // Cuts the built-in select-all of the corner button.
        disconnect(corner, &QAbstractButton::clicked, nullptr, nullptr);
        corner->setText(QStringLiteral("2048"));
    }
    // The rows move when the slider is released, not during the drag.
    verticalScrollBar()->setTracking(false);
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void RecordTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Handled as a press: the row under the finger becomes current first.
    mousePressEvent(event);
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return;
    const QString dateTime = model()->index(current.row(), kDateTimeColumn).data().toString();
    if (!dateTime.isEmpty())
        emit updateTime(dateTime);
}

void RecordTableView::focusInEvent(QFocusEvent *event)
{
    QSSTableView::focusInEvent(event);
    if (currentIndex().isValid())
        selectRow(currentIndex().row());
}

// Clears the highlight only: the current index stays, and focusInEvent needs it.
void RecordTableView::focusOutEvent(QFocusEvent *event)
{
    QSSTableView::focusOutEvent(event);
    clearSelection();
}
