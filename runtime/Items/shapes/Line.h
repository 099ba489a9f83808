#ifndef LINE_H
#define LINE_H

#include "AbstractItem.h"

#include <QLineF>
#include <QPolygonF>

// A straight line with optional arrow heads and a chosen end cap. With
// isDynamic on, each end-point coordinate can follow a tag whose value is a
// scene coordinate; a static line stops listening at its first value.
class Line : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(QLineF line READ line WRITE setLine)
    Q_PROPERTY(QPen pen READ pen WRITE setPen)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int x1TagId READ x1TagId WRITE setX1TagId)
    Q_PROPERTY(int y1TagId READ y1TagId WRITE setY1TagId)
    Q_PROPERTY(int x2TagId READ x2TagId WRITE setX2TagId)
    Q_PROPERTY(int y2TagId READ y2TagId WRITE setY2TagId)
    Q_PROPERTY(bool isDynamic READ isDynamic WRITE setIsDynamic)
    Q_PROPERTY(int lineStartStyle READ lineStartStyle WRITE setLineStartStyle)
    Q_PROPERTY(int lineEndStyle READ lineEndStyle WRITE setLineEndStyle)
    Q_PROPERTY(int lineEndShape READ lineEndShape WRITE setLineEndShape)
    Q_PROPERTY(QRectF rect READ rect WRITE setRect)

public:
    explicit Line(QGraphicsItem *parent = nullptr);

    QLineF line() const { return m_line; }
    void setLine(const QLineF &line);
    QColor backgroundColor() const { return m_backgroundColor; }
    int x1TagId() const { return m_x1TagId; }
    void setX1TagId(int id) { m_x1TagId = id; }
    int y1TagId() const { return m_y1TagId; }
    void setY1TagId(int id) { m_y1TagId = id; }
    int x2TagId() const { return m_x2TagId; }
    void setX2TagId(int id) { m_x2TagId = id; }
    int y2TagId() const { return m_y2TagId; }
    void setY2TagId(int id) { m_y2TagId = id; }
    bool isDynamic() const { return m_isDynamic; }
    void setIsDynamic(bool on) { m_isDynamic = on; }
    int lineStartStyle() const { return m_lineStartStyle; }
    void setLineStartStyle(int style);
    int lineEndStyle() const { return m_lineEndStyle; }
    void setLineEndStyle(int style);
    int lineEndShape() const { return m_lineEndShape; }
    void setLineEndShape(int shape);
    QRectF rect() const;
    // Only the size is used: it moves the second coordinate of each axis.
    void setRect(const QRectF &rect);
    QPolygonF startArrow() const { return m_startArrow; }
    QPolygonF endArrow() const { return m_endArrow; }

    void setPen(const QPen &pen) override;
    void setBackgroundColor(const QColor &color) override { m_backgroundColor = color; }
    void applyTransform(const QTransform &transform) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    QRectF boundingRect() const override;
    bool contains(const QPointF &point) const override;
    QPainterPath shape() const override;
    int type() const override;

public slots:
    void slot_x1TagIdChanged(const QVariant &value, int type, int tagId);
    void slot_y1TagIdChanged(const QVariant &value, int type, int tagId);
    void slot_x2TagIdChanged(const QVariant &value, int type, int tagId);
    void slot_y2TagIdChanged(const QVariant &value, int type, int tagId);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // A line whose end a scaled tag moves is drawn as a bar: the mark covers
    // the whole way the end can go, full or empty, not the length shown.
    QRectF offlineArea() const override;

private:
    enum Coordinate { X1, Y1, X2, Y2 };

    QPolygonF arrowHead(const QPointF &from, const QPointF &tip) const;
    void rebuildArrows();
    void moveEndPoint(Coordinate coordinate, const QVariant &value, const char *slot);

    QLineF m_line;
    QColor m_backgroundColor { Qt::white };
    QPolygonF m_startArrow;
    QPolygonF m_endArrow;
    int m_x1TagId = -1;
    int m_y1TagId = -1;
    int m_x2TagId = -1;
    int m_y2TagId = -1;
    int m_lineStartStyle = 0;
    int m_lineEndStyle = 0;
    int m_lineEndShape = 0;
    bool m_isDynamic = false;
    // The stroked outline's bounds, kept until the line, its arrows or the
    // pen's width, caps or joins change: the scene asks for them on every
    // paint and index pass, and stroking is costly. The outline itself is
    // not kept (hit tests are rare; a path per line is not small).
    struct Outline
    {
        QRectF bounds;
        qreal width = -1;
        Qt::PenCapStyle cap = Qt::SquareCap;
        Qt::PenJoinStyle join = Qt::BevelJoin;
        qreal miterLimit = 0;
        bool valid = false;
    };
    mutable Outline m_outline;
};

#endif
