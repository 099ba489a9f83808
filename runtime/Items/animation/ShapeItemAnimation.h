#ifndef SHAPEITEMANIMATION_H
#define SHAPEITEMANIMATION_H

#include "AppearanceRecord.h"

#include <QByteArray>
#include <QColor>
#include <QGraphicsItemAnimation>
#include <QPoint>
#include <QPointF>
#include <QPolygon>
#include <QVariant>

class QGraphicsItem;

// The animation object of a screen item, made by the screen loader right
// after its item and owned by it: flashing (stepped by the main window's
// one-second tick), colours and blinking chosen by a tag value from an
// appearance table, and visibility by a tag. Tag values arriving while the
// item's screen is hidden are dropped (visibility excepted). Movement
// (ShapeItemMovement.cpp): along a line or two axes by tags, by offsets from
// a start point, along a path by a tag or by a time line.
class ShapeItemAnimation : public QGraphicsItemAnimation
{
    Q_OBJECT
    Q_PROPERTY(bool flashing READ flashing WRITE setFlashing)
    Q_PROPERTY(int flashTagId MEMBER m_flashTagId)
    Q_PROPERTY(bool limitFlashing MEMBER m_limitFlashing)
    Q_PROPERTY(bool appEnabled MEMBER m_appEnabled)
    Q_PROPERTY(int appTagId MEMBER m_appTagId)
    Q_PROPERTY(int appTagType MEMBER m_appTagType)
    Q_PROPERTY(int appBitPos MEMBER m_appBitPos)
    Q_PROPERTY(QByteArray appData MEMBER m_appData)
    Q_PROPERTY(int movType READ movType WRITE setMovType)
    Q_PROPERTY(int movTagId MEMBER m_movTagId)
    Q_PROPERTY(int movBottom MEMBER m_movBottom)
    Q_PROPERTY(int movTop MEMBER m_movTop)
    Q_PROPERTY(QPoint movEndPos MEMBER m_movEndPos)
    Q_PROPERTY(int offsetXTagId MEMBER m_offsetXTagId)
    Q_PROPERTY(int offsetYTagId MEMBER m_offsetYTagId)
    Q_PROPERTY(int startPointXTagId MEMBER m_startPointXTagId)
    Q_PROPERTY(int startPointYTagId MEMBER m_startPointYTagId)
    Q_PROPERTY(bool tagEnabled READ tagEnabled WRITE setTagEnabled)
    Q_PROPERTY(QPolygon polygon READ polygon WRITE setPolygon)
    Q_PROPERTY(int duration MEMBER m_duration)
    Q_PROPERTY(int timeTagId MEMBER m_timeTagId)
    Q_PROPERTY(int curveShape MEMBER m_curveShape)
    Q_PROPERTY(int movXTagId MEMBER m_movXTagId)
    Q_PROPERTY(int movYTagId MEMBER m_movYTagId)
    Q_PROPERTY(int movXBottom MEMBER m_movXBottom)
    Q_PROPERTY(int movXTop MEMBER m_movXTop)
    Q_PROPERTY(int movYBottom MEMBER m_movYBottom)
    Q_PROPERTY(int movYTop MEMBER m_movYTop)
    Q_PROPERTY(bool viEnabled MEMBER m_viEnabled)
    Q_PROPERTY(bool viStatus MEMBER m_viStatus)
    Q_PROPERTY(int viTagId MEMBER m_viTagId)
    Q_PROPERTY(bool viTagType MEMBER m_viTagType)
    Q_PROPERTY(int viBottom MEMBER m_viBottom)
    Q_PROPERTY(int viTop MEMBER m_viTop)
    Q_PROPERTY(int viBitPos MEMBER m_viBitPos)

public:
    explicit ShapeItemAnimation(QObject *item);
    ~ShapeItemAnimation() override;

    bool flashing() const { return m_flashing; }
    void setFlashing(bool on);
    void setFlashActive(bool on);
    int movType() const { return m_movType; }
    void setMovType(int type);
    bool tagEnabled() const { return m_tagEnabled; }
    void setTagEnabled(bool on);
    QPolygon polygon() const { return m_polygon; }
    void setPolygon(const QPolygon &polygon) { m_polygon = polygon; }

    // Polled by the one-second tick of the screens on view.
    bool isFlashing() const;
    void toggleFlash();
    // Builds and starts the timed path (movType 4 without a tag, two points
    // or more); with a time tag it waits for the value 1.
    void startPathMovement();
    QPointF positionOnLine(float t) const;
    QPointF positionOnAxes(float tx, float ty) const;

    bool isSceneVisible() const;
    static bool isSelfBlinkingItem(const QGraphicsItem *item);
    int findAppearanceRecord(int key) const { return AppearanceRecord::find(m_appearanceTable, key); }
    // Whether bit `position` of the 32-bit value is set; positions 32 and
    // up read bit 31, negative ones nothing.
    static bool bitSet(qint64 value, int position);

public slots:
    void slot_flashTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_appTagIdChanged(const QVariant &value, int state, int type);
    void slot_appTagIdChanged(const QVariant &value, int state) { slot_appTagIdChanged(value, state, 0); }
    void slot_movTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_viTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_offsetXTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_offsetYTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_timeTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_startPointXTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_startPointYTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_setLimitFlash(bool on);
    void slot_movXTagIdChanged(const QVariant &value, int state, int tagId);
    void slot_movYTagIdChanged(const QVariant &value, int state, int tagId);

protected:
    QObject *itemObject() const;
    // The condition of the visibility and enabling steps.
    static bool conditionHolds(bool bitType, qint32 value, int bottom, int top, int bitPos);

private:
    // Movement steps.
    bool leavesGroupedItem(const char *slot);
    void captureOriginAndSpan();
    QRectF transformedBounds() const;
    void moveAxis(const QVariant &value, bool horizontal);
    void moveOffset(const QVariant &value, bool horizontal, const char *slot);
    void placeAtStartPoint(const QVariant &value, bool horizontal, const char *slot);
    void setPathPoints(bool timed);

    int appearanceIndex(const QVariant &value);
    void applyAppearance(int index, const QColor &foreground, const QColor &background);
    void decodeTable();
    int maxAppearanceBit();

    bool m_flashing = false;
    int m_flashTagId = -1;
    bool m_limitFlashing = false;
    bool m_appEnabled = false;
    int m_appTagId = -1;
    int m_appTagType = 0;
    int m_appBitPos = 0;
    QByteArray m_appData;
    int m_movType = -1;
    int m_movTagId = -1;
    int m_movBottom = 0;
    int m_movTop = 1;
    QPoint m_movEndPos;
    int m_offsetXTagId = -1;
    int m_offsetYTagId = -1;
    int m_startPointXTagId = -1;
    int m_startPointYTagId = -1;
    bool m_tagEnabled = true;
    QPolygon m_polygon;
    int m_duration = 10;
    int m_timeTagId = -1;
    int m_curveShape = 2;
    int m_movXTagId = -1;
    int m_movYTagId = -1;
    int m_movXBottom = 0;
    int m_movXTop = 1;
    int m_movYBottom = 0;
    int m_movYTop = 1;
    bool m_viEnabled = false;
    bool m_viStatus = false;
    int m_viTagId = -1;
    bool m_viTagType = false;
    int m_viBottom = 0;
    int m_viTop = 0;
    int m_viBitPos = 0;

    bool m_flashPhase = false;
    bool m_flashActive = false;
    bool m_limitState = false;
    QVariant m_lastAppearanceValue;
    int m_lastAppearanceState = 0;
    QList<AppearanceRecord> m_appearanceTable;
    QList<int> m_appearanceBits;
    QColor m_savedForeground;
    QColor m_savedBackground;
    int m_maxAppearanceBit = -1;
    int m_appliedIndex = -3;   // the record last applied (-1: the own colours; -3: none yet)

    bool m_originCaptured = false;
    QPointF m_origin;
    QPointF m_span;
    double m_fractionX = 0.0;
    double m_fractionY = 0.0;
    QPointF m_startPoint;
    bool m_inMov = false;
    bool m_inMovX = false;
    bool m_inMovY = false;
};

#endif
