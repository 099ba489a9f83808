/*
 * Draws a black screen with a curve item in a scene of its own and hides itself on a press, move,
 * wheel turn or key. Only a mouse move calls the wake-up function handed to the constructor.
 */
#include "SaverView.h"

#include "BezierItem.h"

#include <QGraphicsScene>
#include <QKeyEvent>

namespace Supervisor {

SaverView::SaverView(const QRect &screen, const std::function<void()> &wakeUp, QWidget *parent)
    : QGraphicsView(parent), m_wakeUp(wakeUp)
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setBackgroundBrush(Qt::black);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::TextAntialiasing, false);
    setInteractive(false);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setFrameShape(QFrame::NoFrame);
    auto *scene = new QGraphicsScene(this);
    scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(screen.size())));
    // The scene owns the item and is itself a child of the view, so m_curveItem must not be
    // deleted separately.
    m_curveItem = new BezierItem(scene->sceneRect());
    scene->addItem(m_curveItem);
    setScene(scene);
    setGeometry(screen);
    setCursor(Qt::BlankCursor);
    // Without tracking, moves are reported only while a button is held.
    setMouseTracking(true);
}

void SaverView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    hide();
}

void SaverView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // An empty std::function throws when called, so the wake-up may be left out.
    if (m_wakeUp)
        m_wakeUp();
    hide();
}

void SaverView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    hide();
}

void SaverView::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    hide();
}

} // namespace Supervisor
