/*
 * Lets a recipe's values be edited in place and offers the current cell as the text property,
 * where writing goes through the checks of the entry model's setCellText. The cell's highlight
 * follows the keyboard focus.
 */
#include "RecipeTable.h"

#include "EntryTableModel.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHeaderView>

RecipeTable::RecipeTable(QWidget *parent)
    : QSSTableView(parent)
{
    horizontalHeader()->setHighlightSections(false);
}

QString RecipeTable::text() const
{
    return currentIndex().data().toString();
}

void RecipeTable::setText(const QString &text)
{
    if (auto *entries = qobject_cast<EntryTableModel *>(model()))
        entries->setCellText(currentIndex(), text);
}

void RecipeTable::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && (index.flags() & Qt::ItemIsEditable)) {
        setCurrentIndex(index);
        edit(index);
    }
    QSSTableView::mousePressEvent(event);
}

void RecipeTable::focusInEvent(QFocusEvent *event)
{
    QSSTableView::focusInEvent(event);
    if (currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void RecipeTable::focusOutEvent(QFocusEvent *event)
{
    QSSTableView::focusOutEvent(event);
    // Clears the highlight but leaves the current index, so focusInEvent can select the same cell
    // again. A view without a model has no selection model.
    if (selectionModel())
        selectionModel()->clearSelection();
}
