#include "ScreenView.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

constexpr qint64 kLongClickMs = 2000;

} // namespace

ScreenView::ScreenView(QWidget *parent)
    : QGraphicsView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view must not follow its scroll bars.
    horizontalScrollBar()->disconnect();
    verticalScrollBar()->disconnect();
    setRenderHint(QPainter::Antialiasing, false);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setFrameShape(QFrame::NoFrame);
}

ScreenView::~ScreenView() = default;

void ScreenView::mousePressEvent(QMouseEvent *event)
{
    const QGraphicsItem *heldBefore = scene() ? scene()->mouseGrabberItem() : nullptr;
    QGraphicsView::mousePressEvent(event);
    QApplication::setActiveWindow(this);
    // An item that took the press lies under it: the scene searched already.
    const QGraphicsItem *taker = scene() ? scene()->mouseGrabberItem() : nullptr;
    if ((!taker || taker == heldBefore) && !itemAt(event->pos())) {
        m_pressArmed = true;
        m_pressTimer.restart();
    }
}

void ScreenView::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    if (m_pressArmed && m_pressTimer.elapsed() > kLongClickMs) {
        event->accept();
        emit longClicked();
    }
    m_pressArmed = false;
}

void ScreenView::wheelEvent(QWheelEvent *event)
{
    // A wheel never reaches the view's parent.
    QGraphicsView::wheelEvent(event);
    event->accept();
}

void ScreenView::focusInEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason)
        QGraphicsView::focusInEvent(event);
}

void ScreenView::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() != Qt::PopupFocusReason)
        QGraphicsView::focusOutEvent(event);
}
