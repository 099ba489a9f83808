#ifndef CLIENTSURFACEITEM_H
#define CLIENTSURFACEITEM_H

#include <QtWaylandCompositor/QWaylandView>
#include <QtWidgets/QGraphicsObject>

class QWaylandSeat;
class QWaylandSurface;

// One client surface in the supervisor's scene: it draws the surface's
// current shared-memory buffer (QPainter, no OpenGL) at its destination size
// and forwards the pointer, touch and keys it receives to the seat, in
// surface coordinates. Hidden while the surface has no content.
class ClientSurfaceItem : public QGraphicsObject
{
    Q_OBJECT

public:
    // What the surface is to the panel, which decides where it goes.
    enum Role { Pending, MainWindow, Dialog, Popup };
    Q_ENUM(Role)

    ClientSurfaceItem(QWaylandSurface *surface, QWaylandOutput *output, QWaylandSeat *seat);
    ~ClientSurfaceItem() override;

    QWaylandSurface *surface() const;
    QWaylandView *view() { return &m_view; }
    Role role() const { return m_role; }
    void setRole(Role role) { m_role = role; }
    QSize surfaceSize() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void sizeChanged();

protected:
    bool sceneEvent(QEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void onSizeChanged();
    void takeFocus();

    QWaylandView m_view;
    QWaylandSeat *m_seat;
    Role m_role = Pending;
    QSize m_size;
};

#endif
