/*
 * Joins a client's surface to the graphics scene in both directions. Outwards, a redraw of the
 * surface schedules an update, and paint() fetches the newest buffer and draws it. Inwards, scene
 * events are passed to the seat, with takeFocus() first directing the keyboard to this surface
 * when a press or touch begins. The size is cached and changes only in onSizeChanged(), which
 * tells the scene and then the listeners.
 */
#include "ClientSurfaceItem.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTouchEvent>
#include <QtWaylandCompositor/QWaylandBufferRef>
#include <QtWaylandCompositor/QWaylandSeat>
#include <QtWaylandCompositor/QWaylandSurface>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsSceneWheelEvent>

ClientSurfaceItem::ClientSurfaceItem(QWaylandSurface *surface, QWaylandOutput *output, QWaylandSeat *seat)
    : m_seat(seat)
{
    m_view.setSurface(surface);
    m_view.setOutput(output);
    setFlag(ItemIsFocusable);
    setAcceptHoverEvents(true);
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::AllButtons);
    // The signal below reports changes only, so the starting state is read here.
    setVisible(surface->hasContent());
    connect(surface, &QWaylandSurface::redraw, this, [this] { update(); });
    connect(surface, &QWaylandSurface::hasContentChanged, this, [this] { setVisible(this->surface() && this->surface()->hasContent()); });
    connect(surface, &QWaylandSurface::destinationSizeChanged, this, &ClientSurfaceItem::onSizeChanged);
    onSizeChanged();
}

ClientSurfaceItem::~ClientSurfaceItem() = default;

QWaylandSurface *ClientSurfaceItem::surface() const
{
    return const_cast<QWaylandView &>(m_view).surface();
}

QSize ClientSurfaceItem::surfaceSize() const
{
    return m_size;
}

void ClientSurfaceItem::onSizeChanged()
{
    // Without a surface the size becomes the invalid QSize().
    const QSize size = surface() ? surface()->destinationSize() : QSize();
    if (size == m_size)
        return;
    // Must come before m_size changes: boundingRect() is computed from it, and the scene has to
    // drop the old area first.
    prepareGeometryChange();
    m_size = size;
    emit sizeChanged();
}

QRectF ClientSurfaceItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size);
}

void ClientSurfaceItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // Moves the view on to the surface's latest committed buffer; without it currentBuffer() would
    // keep returning the earlier one.
    m_view.advance();
    const QWaylandBufferRef buffer = m_view.currentBuffer();
    if (!buffer.hasBuffer() || !buffer.isSharedMemory() || !surface())
        return;
    // The image wraps the client's buffer: it is drawn at once, never kept.
    const QImage image = buffer.image();
    painter->drawImage(boundingRect(), image, surface()->sourceGeometry());
}

void ClientSurfaceItem::takeFocus()
{
    // A popup leaves the keyboard with its parent: a Qt client hands keys to
    // its open menu itself, and a window that shows beside a dialog (the soft
    // keyboard) must not take the dialog's activation and focus away.
    if (m_role == Popup)
        return;
    // Both focuses are needed: the scene's brings key events to this item, the seat's decides
    // which client surface receives them.
    setFocus(Qt::MouseFocusReason);
    if (surface())
        m_seat->setKeyboardFocus(surface());
}

void ClientSurfaceItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    takeFocus();
    // A Wayland button event carries no position, so the pointer is moved to the spot before the
    // press is sent. The release does the same.
    m_seat->sendMouseMoveEvent(&m_view, event->pos(), event->scenePos());
    m_seat->sendMousePressEvent(event->button());
}

void ClientSurfaceItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    m_seat->sendMouseMoveEvent(&m_view, event->pos(), event->scenePos());
}

void ClientSurfaceItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_seat->sendMouseMoveEvent(&m_view, event->pos(), event->scenePos());
    m_seat->sendMouseReleaseEvent(event->button());
}

void ClientSurfaceItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    m_seat->sendMouseMoveEvent(&m_view, event->pos(), event->scenePos());
}

void ClientSurfaceItem::wheelEvent(QGraphicsSceneWheelEvent *event)
{
    m_seat->sendMouseWheelEvent(event->orientation(), event->delta());
}

void ClientSurfaceItem::keyPressEvent(QKeyEvent *event)
{
    // The seat delivers the key to its keyboard focus, which takeFocus() set, not to a surface
    // named here.
    m_seat->sendFullKeyEvent(event);
}

void ClientSurfaceItem::keyReleaseEvent(QKeyEvent *event)
{
    m_seat->sendFullKeyEvent(event);
}

bool ClientSurfaceItem::sceneEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (surface()) {
            if (event->type() == QEvent::TouchBegin)
                takeFocus();
            // Touch points arrive in item coordinates: the surface's own.
            m_seat->sendFullTouchEvent(surface(), static_cast<QTouchEvent *>(event));
        }
        // Accepted even when the surface is gone: an accepted TouchBegin keeps the updates and the
        // end of the touch coming to this item.
        event->accept();
        return true;
    default:
        return QGraphicsObject::sceneEvent(event);
    }
}
