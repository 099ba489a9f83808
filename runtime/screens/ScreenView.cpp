#include "ScreenView.h"

#include "RepaintThrottle.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

constexpr qint64 kLongClickMs = 2000;
// Past this many changed rectangles in one pass their bounding rectangle is
// repainted: uniting them into a region costs more than the few pixels saved.
constexpr int kRegionRects = 16;
// Antialiased edges and pens reach a little past an item's rectangle.
constexpr int kRectMargin = 2;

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
    // The view learns of the scene's changes from its changed() signal and
    // paces the viewport's repaints itself. (The scene leaves items that
    // ignore transformations out of changed(); screens have none.)
    setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    setFrameShape(QFrame::NoFrame);
    m_throttle = new RepaintThrottle(viewport(), RepaintThrottle::DefaultPeriodMs, this);
}

void ScreenView::setScene(QGraphicsScene *scene)
{
    QGraphicsView::setScene(scene);
    followScene();
}

void ScreenView::followScene()
{
    QGraphicsScene *const shown = scene();
    if (m_followed == shown)
        return;
    if (m_followed)
        disconnect(m_followed, &QGraphicsScene::changed, this, &ScreenView::sceneChanged);
    m_followed = shown;
    if (shown)
        connect(shown, &QGraphicsScene::changed, this, &ScreenView::sceneChanged);
    m_throttle->discard();
    viewport()->update();
}

void ScreenView::sceneChanged(const QList<QRectF> &rects)
{
    const QTransform toViewport = viewportTransform();
    auto onViewport = [&toViewport](const QRectF &rect) {
        return toViewport.mapRect(rect).toAlignedRect().adjusted(-kRectMargin, -kRectMargin, kRectMargin, kRectMargin);
    };
    QRegion region;
    if (rects.size() > kRegionRects) {
        QRectF all;
        for (const QRectF &rect : rects)
            all |= rect;
        region = onViewport(all);
    } else {
        for (const QRectF &rect : rects)
            region += onViewport(rect);
    }
    m_throttle->request(region & viewport()->rect());
}

void ScreenView::paintEvent(QPaintEvent *event)
{
    followScene();
    QGraphicsView::paintEvent(event);
}

ScreenView::~ScreenView() = default;

void ScreenView::mousePressEvent(QMouseEvent *event)
{
    m_throttle->inputArrived();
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
    m_throttle->inputArrived();
    QGraphicsView::mouseReleaseEvent(event);
    if (m_pressArmed && m_pressTimer.elapsed() > kLongClickMs) {
        event->accept();
        emit longClicked();
    }
    m_pressArmed = false;
}

void ScreenView::keyPressEvent(QKeyEvent *event)
{
    m_throttle->inputArrived();
    QGraphicsView::keyPressEvent(event);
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
