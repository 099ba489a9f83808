/*
 * Declares a pipe item whose look and behaviour are set through Qt properties, with the run state
 * kept apart from the settings. Values such as flowSpeed and reverseFlag hold what was configured,
 * while flowInterval, frameIndex and effectiveReverse hold what the animation currently uses and
 * have getters but no public setters. The host drives time from outside: it passes the clock to
 * isTimeUp and calls slot_timeout when a step is due. Geometry is held in member lists that the
 * getters expose by reference.
 */
#ifndef FLOWBLOCK_H
#define FLOWBLOCK_H

#include "AbstractShapeItem.h"
#include "ItemType.h"

#include <QDateTime>
#include <QPolygon>
#include <QPolygonF>
#include <QVector>

// A pipe along a right-angled polyline with flow marks running through it.
// A tag's value switches the flow, sets its speed and (with dynamicSpeed)
// its direction; the host's 100 ms tick asks isTimeUp and steps the marks.
// Every rectangle and edge is computed once per geometry change: paints and
// polls only read them.
class FlowBlock : public AbstractShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QPolygon points READ points WRITE setPoints)
    Q_PROPERTY(bool pipeFlag READ pipeFlag WRITE setPipeFlag)
    Q_PROPERTY(bool backgroundFlag READ backgroundFlag WRITE setBackgroundFlag)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(bool borderFlag READ borderFlag WRITE setBorderFlag)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor sliderColor READ sliderColor WRITE setSliderColor)
    Q_PROPERTY(qreal conduitWidth READ conduitWidth WRITE setConduitWidth)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(qreal sliderWidth READ sliderWidth WRITE setSliderWidth)
    Q_PROPERTY(qreal sliderLength READ sliderLength WRITE setSliderLength)
    Q_PROPERTY(int sliderInterval READ sliderInterval WRITE setSliderInterval)
    Q_PROPERTY(bool dynamicSpeed READ dynamicSpeed WRITE setDynamicSpeed)
    Q_PROPERTY(int flowSpeed READ flowSpeed WRITE setFlowSpeed)
    Q_PROPERTY(bool reverseFlag READ reverseFlag WRITE setReverseFlag)
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(int tagId READ tagId WRITE setTagId)

public:
    // Unscoped, so a direction converts without a cast to the plain int used by the segment codes
    // and by flowMarks. Diagonal is negative, which keeps it apart from the four axis directions 0
    // to 3.
    enum SegmentDirection { Up = 0, Down = 1, Left = 2, Right = 3, Diagonal = -1 };

    explicit FlowBlock(QGraphicsItem *parent = nullptr);

    QPolygon points() const;
    void setPoints(const QPolygon &points);
    bool pipeFlag() const { return m_pipeFlag; }
    void setPipeFlag(bool on);
    bool backgroundFlag() const { return m_backgroundFlag; }
    void setBackgroundFlag(bool on);
    // Reads the pipe's own colour member, which is not named after the property; the matching
    // setter overrides a virtual of the base class.
    QColor backgroundColor() const { return m_pipeColor; }
    void setBackgroundColor(const QColor &color) override;
    bool borderFlag() const { return m_borderFlag; }
    void setBorderFlag(bool on);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);
    QColor sliderColor() const { return m_sliderColor; }
    void setSliderColor(const QColor &color);
    qreal conduitWidth() const { return m_conduitWidth; }
    void setConduitWidth(qreal width);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    qreal sliderWidth() const { return m_sliderWidth; }
    void setSliderWidth(qreal width);
    qreal sliderLength() const { return m_sliderLength; }
    void setSliderLength(qreal length);
    int sliderInterval() const { return m_sliderInterval; }
    void setSliderInterval(int interval);
    bool dynamicSpeed() const { return m_dynamicSpeed; }
    void setDynamicSpeed(bool on);
    int flowSpeed() const { return m_flowSpeed; }
    void setFlowSpeed(int speed);
    bool reverseFlag() const { return m_reverseFlag; }
    void setReverseFlag(bool on);
    int value() const { return m_value; }
    // Stores the number and nothing else: writing this property neither changes m_flowing nor asks
    // for a repaint.
    void setValue(int value) { m_value = value; }
    int tagId() const { return m_tagId; }
    // Records the id only; no connection to a tag is made here.
    void setTagId(int id) { m_tagId = id; }

    bool flowing() const { return m_flowing; }
    int flowInterval() const { return m_flowInterval; }
    int frameIndex() const { return m_frameIndex; }
    int frameCount() const { return m_frameCount; }
    bool effectiveReverse() const { return m_effectiveReverse; }
    // A reference to the item's own list, so its contents change under a caller that holds on to
    // it across a geometry change. Copy the vector to keep a snapshot; Qt shares the data until
    // one side is modified.
    const QVector<QRectF> &trackRects() const { return m_trackRects; }
    const QVector<int> &segmentCodes() const { return m_segmentCodes; }
    // The two edges sit in a fixed array, so both getters are valid from construction on and give
    // an empty polygon until the edges are filled.
    const QPolygonF &firstEdge() const { return m_edges[0]; }
    const QPolygonF &secondEdge() const { return m_edges[1]; }
    // Where the marks of one track lie for the present frame.
    QVector<QRectF> flowMarks(const QRectF &track, int code) const;

    // Whether a frame step is due at `now`; the host's tick then calls slot_timeout.
    bool isTimeUp(const QDateTime &now);
    // Drops the time and forwards to the overload without arguments. It stands outside the slots
    // section, so only the other overload can be reached by a string-based connect.
    void slot_timeout(const QDateTime &) { slot_timeout(); }

    int type() const override { return ItemType::user(ItemType::FlowBlock); }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId);
    void slot_timeout();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void computeFrameCount();
    bool updateFlowDirection();
    void rebuildGeometry();
    void buildSegments(const QPolygonF &ordered);
    void joinSegments();
    void buildEdges(const QPolygonF &ordered);
    void drawSegment(QPainter *painter, int i) const;
    // The visitor is a template parameter, so a lambda can be passed directly, without a
    // std::function or a temporary list of rectangles.
    template <typename Visit>
    void forEachFlowMark(const QRectF &track, int code, Visit visit) const;
    void drawLine(QPainter *painter) const;

    // Kept in floating point although the points property is an integer QPolygon, which is why
    // points() returns a value and not a reference.
    QPolygonF m_points;
    bool m_pipeFlag = false;
    bool m_backgroundFlag = true;
    QColor m_pipeColor { Qt::gray };
    bool m_borderFlag = false;
    QColor m_borderColor { Qt::black };
    QColor m_sliderColor { Qt::yellow };
    qreal m_conduitWidth = 23;
    qreal m_borderWidth = 1;
    qreal m_sliderWidth = 15;
    qreal m_sliderLength = 20;
    int m_sliderInterval = 4;
    bool m_dynamicSpeed = false;
    int m_flowSpeed = 5;
    bool m_reverseFlag = false;
    int m_value = 0;
    // Starts at -1, the same start value as the tag ids in Line, where it stands for no tag.
    int m_tagId = -1;

    // A new item does not flow until something sets this flag.
    bool m_flowing = false;
    int m_flowInterval = 1000;
    int m_frameIndex = 0;
    // Zero until it has been computed, so it must not serve as a divisor or modulus before then.
    int m_frameCount = 0;
    // Invalid until first assigned. QDateTime::msecsTo returns 0 when either side is invalid, so
    // an elapsed time taken before then says nothing.
    QDateTime m_lastTick;
    // Separate from m_reverseFlag, so the running direction can differ from the configured one
    // without overwriting the saved property.
    bool m_effectiveReverse = false;

    QPolygonF m_ordered;
    QVector<int> m_segmentCodes;
    QVector<QRectF> m_bodyRects;
    QVector<QRectF> m_trackRects;
    QVector<QRectF> m_innerRects;
    QPolygonF m_edges[2];
    // Mutable, so that const methods such as boundingRect may write it.
    mutable QRectF m_bounds;
};

#endif
