/*
 * Scrolls and shows or hides an embedded scene as tag values arrive. Each tag slot passes its
 * value through takeValue(), which drops it unless the current scene is marked visible; the four
 * scroll slots then go through rises(), which compares it with the last value kept for that
 * direction.
 */
#include "EmbedScreenView.h"

#include <QFocusEvent>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Where a start type puts a slider: 0 its minimum, 1 half its span (not added
// to the minimum: that is where screens have always started), 2 its maximum.
int startPosition(const QScrollBar *bar, int where)
{
    if (where == 0)
        return bar->minimum();
    if (where == 2)
        return bar->maximum();
    // A range of -100 to 500 gives 300, not the true middle 200.
    return (bar->maximum() - bar->minimum()) / 2;
}

} // namespace

EmbedScreenView::EmbedScreenView(QWidget *parent)
    : QGraphicsView(parent)
{
    setRenderHint(QPainter::Antialiasing, false);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setTransformationAnchor(QGraphicsView::NoAnchor);
}

void EmbedScreenView::applyStartPosition()
{
    if (m_startApplied)
        return;
    // Types 0 to 8 form a 3 by 3 grid: type % 3 is the column, type / 3 the row. Type 5 gives
    // column 2 and row 1, so right edge, half height. Other values fall back to 4.
    const int type = m_startPosType >= 0 && m_startPosType <= 8 ? m_startPosType : 4;
    horizontalScrollBar()->setValue(startPosition(horizontalScrollBar(), type % 3));
    verticalScrollBar()->setValue(startPosition(verticalScrollBar(), type / 3));
    // The bars' ranges are read once, so the scene must be set and sized before the first call.
    m_startApplied = true;
}

bool EmbedScreenView::takeValue(const QVariant &value, int *taken) const
{
    // A scene without the property reads as not visible.
    if (!m_currentScene || !m_currentScene->property("isVisible").toBool())
        return false;
    bool ok = false;
    *taken = value.toInt(&ok);
    return ok;
}

bool EmbedScreenView::rises(const QVariant &value, int *last) const
{
    int v = 0;
    if (!takeValue(value, &v))
        return false;
    // The values 0, 1, 1, 0, 1 give two steps, while 0, 2, 1 gives none. A dropped value leaves
    // *last as it was.
    const bool rising = *last == 0 && v == 1;
    *last = v;
    return rising;
}

void EmbedScreenView::slot_tagIdChanged(const QVariant &value, int, int)
{
    int v = 0;
    if (takeValue(value, &v))
        setVisible(v == m_visibleValue);
}

void EmbedScreenView::slot_upTagIdChanged(const QVariant &value, int, int)
{
    // The scroll bar clamps to its range: a step of 50 from 30 stops at a minimum of 0.
    if (rises(value, &m_lastUp))
        verticalScrollBar()->setValue(verticalScrollBar()->value() - m_scrollStep);
}

void EmbedScreenView::slot_downTagIdChanged(const QVariant &value, int, int)
{
    if (rises(value, &m_lastDown))
        verticalScrollBar()->setValue(verticalScrollBar()->value() + m_scrollStep);
}

void EmbedScreenView::slot_leftTagIdChanged(const QVariant &value, int, int)
{
    if (rises(value, &m_lastLeft))
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - m_scrollStep);
}

void EmbedScreenView::slot_rightTagIdChanged(const QVariant &value, int, int)
{
    if (rises(value, &m_lastRight))
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + m_scrollStep);
}

void EmbedScreenView::wheelEvent(QWheelEvent *event)
{
    QGraphicsView::wheelEvent(event);
    // The screen behind never scrolls with the embedded one.
    event->accept();
}

void EmbedScreenView::focusInEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::PopupFocusReason)
        return;
    QGraphicsView::focusInEvent(event);
}

void EmbedScreenView::focusOutEvent(QFocusEvent *event)
{
    // The base class is not told, so the scene keeps its focus item while a popup is open.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    QGraphicsView::focusOutEvent(event);
}
