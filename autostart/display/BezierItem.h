#ifndef SUPERVISOR_BEZIERITEM_H
#define SUPERVISOR_BEZIERITEM_H

#include <QColor>
#include <QGraphicsRectItem>
#include <QList>
#include <QObject>

class QTimer;

namespace Supervisor {

// The saver's animation: a cubic curve bouncing inside the item's
// rectangle, drawn with a fading trail of its last positions and a colour
// that swings between red and green.
class BezierItem : public QObject, public QGraphicsRectItem
{
    Q_OBJECT

public:
    static constexpr int kValuesPerCurve = 9;   // 8 coordinates and the colour
    static constexpr int kTrailLimit = 450;     // 50 curves

    explicit BezierItem(const QRectF &rect, QGraphicsItem *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // One step: the current curve joins the trail, the points move on.
    void advance();
    int trailCurves() const { return m_trail.size() / kValuesPerCurve; }
    const QList<qreal> &points() const { return m_points; }

public slots:
    void slot_timeout();

private:
    QRectF trailBounds() const;

    QList<qreal> m_points;
    QList<qreal> m_velocities;
    QList<qreal> m_trail;
    int m_colourPercent = 0;
    int m_colourStep = 2;
    QColor m_colour = Qt::green;
    QTimer *m_timer = nullptr;
};

} // namespace Supervisor

#endif
