#include "ComboBoxListView.h"

#include "SymbolicIOField.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

ComboBoxListView::ComboBoxListView(QWidget *parent)
    : QSSListWidget(parent)
{
    setWindowFlags(Qt::Popup);
    setAttribute(Qt::WA_WindowPropagation);
    setAttribute(Qt::WA_X11NetWmWindowTypeCombo);
    // A plain box is one pixel wide: the list's height (rows plus 2) then holds its rows whole; a
    // sunken box is two, cutting the last row, which a tap then scrolls away from under the finger.
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

SymbolicIOField *ComboBoxListView::owner() const
{
    return m_owner.data();
}

void ComboBoxListView::setOwner(SymbolicIOField *owner)
{
    if (m_owner)
        disconnect(m_owner.data(), &QObject::destroyed, this, &QWidget::hide);
    m_owner = owner;
    if (owner)
        connect(owner, &QObject::destroyed, this, &QWidget::hide);
}

void ComboBoxListView::setEntries(const QStringList &entries)
{
    if (entries == m_entries && count() == entries.size()) {
        scrollToTop();
        return;
    }
    clear();
    addItems(entries);
    m_entries = entries;
}

void ComboBoxListView::mousePressEvent(QMouseEvent *event)
{
    // Presses on the rows come in viewport coordinates; one below the last row closes the list.
    const int row = indexAt(event->pos()).row();
    if (row < 0) {
        m_pressed = false;
        hide();
        return;
    }
    m_rowBeforePress = currentRow();
    m_pressedRow = row;
    m_pressY = event->pos().y();
    m_pressScroll = verticalScrollBar()->value();
    m_pressed = true;
    setCurrentRow(row);
}

void ComboBoxListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    verticalScrollBar()->setValue(m_pressScroll + (event->pos().y() - m_pressY) / 5);
}

void ComboBoxListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    const int row = indexAt(event->pos()).row();
    if (row != m_pressedRow || row < 0) {
        setCurrentRow(m_rowBeforePress);
        return;
    }
    commit(row);
}

void ComboBoxListView::commit(int row)
{
    SymbolicIOField *field = m_owner.data();
    if (field) {
        if (!field->writeIndex(row)) {
            setCurrentRow(m_rowBeforePress);
        } else {
            if (field->currentIndex() != row)
                QMetaObject::invokeMethod(field, "change", Qt::QueuedConnection);
            field->setFocus();
        }
    }
    hide();
    QTimer::singleShot(0, this, &QWidget::hide);
}

void ComboBoxListView::hideEvent(QHideEvent *event)
{
    QSSListWidget::hideEvent(event);
    if (m_owner)
        m_owner->update();
}

// Only the release of the shared objects destroys the list.
bool ComboBoxListView::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete)
        return true;
    // A press that reaches the list itself lies outside its rows: it closes the list.
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressed = false;
        hide();
        return true;
    }
    return QSSListWidget::event(event);
}
