#include "ScreenView.h"

#include "RepaintThrottle.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>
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
    QGraphicsScene *const leaving = this->scene();
    QGraphicsView::setScene(scene);
    followScene();
    if (leaving && leaving != scene)
        endPressOnLeavingScene(leaving);
}

// A screen that goes while a finger is down on one of its items (a screen
// button switches on the press) keeps that item as its mouse grabber: the
// finger's release reaches the next screen instead, and when the screen is
// shown again its next tap, wherever it lands, goes to the held item (the
// screen button took the operator elsewhere again; a momentary bit stayed
// set). The press ends as its screen goes, once the item's own press
// handling is over.
void ScreenView::endPressOnLeavingScene(QGraphicsScene *leaving)
{
    if (!leaving->mouseGrabberItem())
        return;
    const QPointer<QGraphicsScene> scene(leaving);
    const QPointF at = m_pressScenePos;
    QMetaObject::invokeMethod(this, [this, scene, at] {
        if (!scene || scene == this->scene() || !scene->mouseGrabberItem())
            return;
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setWidget(viewport());
        release.setScenePos(at);
        release.setScreenPos(viewport()->mapToGlobal(mapFromScene(at)));
        release.setButtonDownScenePos(Qt::LeftButton, at);
        release.setButtonDownScreenPos(Qt::LeftButton, release.screenPos());
        release.setLastScenePos(at);
        release.setLastScreenPos(release.screenPos());
        release.setButton(Qt::LeftButton);
        release.setButtons(Qt::NoButton);
        QCoreApplication::sendEvent(scene, &release);
    }, Qt::QueuedConnection);
}

void ScreenView::followScene()
{
    QGraphicsScene *const shown = scene();
    settleOpaqueness();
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
    // The cover paints nothing past its rectangle: the margin around it
    // would be thin strips of background, filled line by line.
    const QRectF cover = coveredPixels().isEmpty() ? QRectF() : m_cover->sceneBoundingRect();
    auto onViewport = [&toViewport, &cover](const QRectF &rect) {
        const QRect pixels = toViewport.mapRect(rect).toAlignedRect();
        return rect == cover ? pixels : pixels.adjusted(-kRectMargin, -kRectMargin, kRectMargin, kRectMargin);
    };
    // A background made transparent is told by a change of the whole scene.
    settleOpaqueness();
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

// The viewport fills what it repaints with its own colour before the scene
// paints its background over it: beneath an opaque background (every
// screen's but a transparent one's) that fill is spared.
void ScreenView::settleOpaqueness()
{
    const bool opaque = scene() && scene()->backgroundBrush().isOpaque();
    if (viewport()->testAttribute(Qt::WA_OpaquePaintEvent) != opaque)
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void ScreenView::paintEvent(QPaintEvent *event)
{
    // A scene set through the base class is followed only now: the
    // viewport's fill, spared for the scene before, is made good.
    const bool spared = viewport()->testAttribute(Qt::WA_OpaquePaintEvent);
    followScene();
    if (spared && !viewport()->testAttribute(Qt::WA_OpaquePaintEvent)) {
        QPainter painter(viewport());
        for (const QRect &rect : event->region())
            painter.fillRect(rect, viewport()->palette().brush(viewport()->backgroundRole()));
    }
    m_exposed = event->region();
    QGraphicsView::paintEvent(event);
    m_exposed = QRegion();
}

// The keyboard opening over a screen would otherwise fill its whole area
// with the scene's background first, only to paint over every pixel of it.
// The rest is filled rectangle by rectangle: a painter clipped to a region
// fills span by span, dearer than the pixels it saves.
void ScreenView::drawBackground(QPainter *painter, const QRectF &rect)
{
    const QRect hidden = coveredPixels();
    if (hidden.isEmpty() || !m_exposed.intersects(hidden)) {
        QGraphicsView::drawBackground(painter, rect);
        return;
    }
    const QTransform toScene = viewportTransform().inverted();
    for (const QRect &part : m_exposed.subtracted(hidden))
        QGraphicsView::drawBackground(painter, toScene.mapRect(QRectF(part)));
}

// The viewport pixels the cover paints whole, empty when there is no shown,
// opaque cover in this scene. A turned view or cover hides no upright rectangle.
QRect ScreenView::coveredPixels() const
{
    const QGraphicsProxyWidget *cover = m_cover;
    if (!cover || cover->scene() != scene() || !cover->isVisible() || !cover->widget()
        || !cover->widget()->testAttribute(Qt::WA_OpaquePaintEvent) || cover->effectiveOpacity() < 1.0)
        return QRect();
    const QTransform toViewport = cover->sceneTransform() * viewportTransform();
    if (toViewport.type() > QTransform::TxScale)
        return QRect();
    const QRectF area = toViewport.mapRect(cover->boundingRect());
    return QRect(QPoint(qCeil(area.left()), qCeil(area.top())),
                 QPoint(qFloor(area.right()) - 1, qFloor(area.bottom()) - 1));
}

ScreenView::~ScreenView() = default;

void ScreenView::mousePressEvent(QMouseEvent *event)
{
    m_throttle->inputArrived();
    m_pressScenePos = mapToScene(event->pos());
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
