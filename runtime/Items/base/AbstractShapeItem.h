#ifndef ABSTRACTSHAPEITEM_H
#define ABSTRACTSHAPEITEM_H

#include "AnimationItem.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsObject>
#include <QPen>
#include <QStringList>
#include <QTouchEvent>
#include <QTransform>
#include <QVariant>
#include <QVector>

class OfflineMark;

// Base of every drawn screen item: the pen, the stored brush and the fill
// style the fill brush is built from, a background colour, the mirror
// transform, a position rounded to whole units, the operation-record
// settings, second touch points turned into mouse events, and the one look
// of an item whose tag is offline. Subclasses supply boundingRect and paint,
// and repaint only through updateIfVisible.
class AbstractShapeItem : public QGraphicsObject, public AnimationItem
{
    Q_OBJECT
    Q_PROPERTY(QPen pen READ pen WRITE setPen)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor WRITE setForegroundColor)
    Q_PROPERTY(int penWidth READ penWidth WRITE setPenWidth)
    Q_PROPERTY(int penStyle READ penStyle WRITE setPenStyle)
    Q_PROPERTY(QBrush brush READ brush WRITE setBrush)
    Q_PROPERTY(qreal zValue READ zValue WRITE setZValue)
    Q_PROPERTY(QTransform transform READ transform WRITE setItemTransform)
    Q_PROPERTY(QTransform mirror READ mirror WRITE setMirror)
    Q_PROPERTY(int fillStyle READ fillStyle WRITE setFillStyle)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(bool operationRecordEnabled READ operationRecordEnabled WRITE setOperationRecordEnabled)
    Q_PROPERTY(int operationRecordTagId READ operationRecordTagId WRITE setOperationRecordTagId)
    Q_PROPERTY(QVariant operationRecord READ operationRecord WRITE setOperationRecord)
    Q_PROPERTY(QStringList operationNames READ operationNames)
    Q_PROPERTY(QPointF pos READ pos WRITE setRoundedPos)

public:
    explicit AbstractShapeItem(QGraphicsItem *parent = nullptr);
    ~AbstractShapeItem() override;

    QPen pen() const { return m_pen; }
    QColor foregroundColor() const { return m_pen.color(); }
    int penWidth() const { return m_pen.width(); }
    int penStyle() const { return int(m_pen.style()); }
    // The fill brush built from fillStyle, pen colour and background colour.
    QBrush brush() const;
    QBrush storedBrush() const { return m_brush; }
    QTransform mirror() const { return m_mirror; }
    int fillStyle() const { return m_fillStyle; }
    QColor backgroundColor() const { return m_backgroundColor; }
    bool operationRecordEnabled() const { return m_operationRecordEnabled; }
    void setOperationRecordEnabled(bool on) { m_operationRecordEnabled = on; }
    int operationRecordTagId() const { return m_operationRecordTagId; }
    void setOperationRecordTagId(int id) { m_operationRecordTagId = id; }
    bool isAppearanceApplied() const { return m_appearanceApplied; }
    void setAppearanceApplied(bool applied) { m_appearanceApplied = applied; }
    // True while a tag the item shows is offline (its connection is down):
    // the item then shows no value as live, and its presses write nothing.
    bool isTagOffline() const { return !m_offlineTags.isEmpty(); }
    // The mark over the item while it is offline (none before the first time).
    const OfflineMark *offlineMark() const { return m_offlineMark; }

    void setItemTransform(const QTransform &transform) { QGraphicsItem::setTransform(transform, false); }
    void setMirror(const QTransform &mirror);
    // Rounds both coordinates the way Qt 4 does before moving the item.
    void setRoundedPos(const QPointF &pos);
    void updateIfVisible(const QRectF &rect = QRectF());

    virtual void setPen(const QPen &pen);
    virtual void setForegroundColor(const QColor &color);
    virtual void setPenWidth(int width);
    virtual void setPenStyle(int style);
    virtual void setBrush(const QBrush &brush);
    virtual bool isObscuredBy(const QGraphicsItem *item) const override;
    virtual QPainterPath opaqueArea() const override;
    virtual void setFillStyle(int style);
    virtual void setBackgroundColor(const QColor &color);
    virtual QStringList operationNames() const { return QStringList(); }
    virtual QVariant operationRecord() const { return m_operationRecord; }
    virtual void setOperationRecord(const QVariant &record) { m_operationRecord = record; }
    virtual void reservedHook() {}
    // Shapes bake the transform into their geometry instead.
    virtual void applyTransform(const QTransform &transform) { QGraphicsItem::setTransform(transform, true); }

public slots:
    virtual bool sceneEvent(QEvent *event) override;
    virtual void slot_updateState(int) {}
    // Bound beside the item's value slots: a tag it shows went offline or
    // came back. Heard on a hidden screen too, so that the item comes up as
    // it is; its value slots bring the fresh value.
    void slot_tagOfflineChanged(bool offline, int tagId);

protected:
    // How the item shows an offline tag: the mark laid over it (most items),
    // a look of its own, or nothing (items whose look does not follow their
    // tag).
    enum class OfflineLook { Marked, Own, None };
    virtual OfflineLook offlineLook() const { return OfflineLook::Marked; }
    // What the mark covers: the item's bounds; an item whose bounds follow
    // its value (a line a tag lengthens) gives the whole way the value can take.
    virtual QRectF offlineArea() const { return boundingRect(); }
    // For tags that reach an item otherwise than through its relay.
    void setTagOffline(int tagId, bool offline);
    // After the item's bounds changed: the mark covers them again.
    void offlineMarkFollows();

    virtual void touchPressed(const QTouchEvent::TouchPoint &point);
    virtual void touchMoved(const QTouchEvent::TouchPoint &point);
    virtual void touchReleased(const QTouchEvent::TouchPoint &point);

    QRectF cachedBoundingRect() const { return m_cachedBoundingRect; }
    void setCachedBoundingRect(const QRectF &rect) { m_cachedBoundingRect = rect; }
    bool cacheIsEmpty() const { return m_cachedBoundingRect.width() == 0 && m_cachedBoundingRect.height() == 0; }
    QPen &penRef() { return m_pen; }

private:
    void sendAsMouseEvent(QEvent::Type type, const QTouchEvent::TouchPoint &point);

    QBrush m_brush { Qt::NoBrush };
    QPen m_pen;
    QRectF m_cachedBoundingRect { 0, 0, 0, 0 };
    QColor m_backgroundColor { Qt::white };
    int m_fillStyle = 1;
    QTransform m_mirror;
    bool m_operationRecordEnabled = true;
    int m_operationRecordTagId = -1;
    QVariant m_operationRecord;
    bool m_appearanceApplied = false;
    QVector<int> m_offlineTags;
    OfflineMark *m_offlineMark = nullptr;   // a child item: the item owns it
};

#endif
