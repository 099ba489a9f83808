#ifndef KNOB_H
#define KNOB_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QColor>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QVariant>

class QEventLoop;

// A rotary control with a 270-degree scale from lower left (minimum) over
// the top to lower right (maximum). A drag that starts on the centre disc
// follows the finger; a finger held on the outer ring turns the needle
// 2.7 degrees every 50 ms towards that side until the end stop. Every step
// is clamped into the range and the tag's limits and written to the tag; a
// press must pass the item's right, and one operation record per turn
// (first to last value) is written at the release, not one per step.
class Knob : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(QColor needleColor READ needleColor WRITE setNeedleColor)
    Q_PROPERTY(QColor arcLeftColor READ arcLeftColor WRITE setArcLeftColor)
    Q_PROPERTY(QColor arcRightColor READ arcRightColor WRITE setArcRightColor)

public:
    explicit Knob(QGraphicsItem *parent = nullptr);
    ~Knob() override;

    double minimum() const { return m_minimum; }
    void setMinimum(double minimum) { setRange(minimum, m_maximum); }
    double maximum() const { return m_maximum; }
    void setMaximum(double maximum) { setRange(m_minimum, maximum); }
    QColor needleColor() const { return m_needleColor; }
    void setNeedleColor(const QColor &color);
    QColor arcLeftColor() const { return m_arcLeftColor; }
    void setArcLeftColor(const QColor &color);
    QColor arcRightColor() const { return m_arcRightColor; }
    void setArcRightColor(const QColor &color);

    void setRange(double minimum, double maximum);
    double value() const { return m_value; }
    // The needle's angle for a value (degrees, counter-clockwise from 3 o'clock).
    double angleOfValue(double value) const;
    // The angle of a point relative to the centre, in (-90, 270].
    static double angleOf(double x, double y);
    // The eleven scale labels.
    QStringList labels() const;

    int type() const override { return ItemType::user(ItemType::Knob); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_arcChange();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QPointF centre() const;
    bool writeValue();
    void markFaceDirty();
    void renderFace();
    void drawNeedle(QPainter *painter) const;
    void recordTurn();

    double m_maximum = 100;
    double m_minimum = 0;
    double m_value = 0;
    double m_knobAngle = 225;
    double m_dragAngle = 0;
    bool m_ringPressed = false;
    bool m_faceDirty = false;
    bool m_turningDown = false;
    bool m_turningUp = false;
    bool m_turning = false;      // a press passed its gate and has not been released
    QVariant m_turnStart;        // the value when the turn began
    QPixmap m_face;
    QTimer m_ringTimer;
    int m_labelWidth = 0;
    int m_labelHeight = 0;
    int m_labelExtent = 0;
    QColor m_needleColor { Qt::black };
    QColor m_arcLeftColor { Qt::white };
    QColor m_arcRightColor { 172, 168, 153 };
    QEventLoop *m_holdLoop = nullptr;
};

#endif
