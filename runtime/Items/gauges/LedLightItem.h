#ifndef LEDLIGHTITEM_H
#define LEDLIGHTITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QColor>
#include <QPixmap>
#include <QVector>

// A ring of LEDs with the one at the tag's angle lit and a fading tail
// behind it when the value moves fast; the angle and a speed from a second
// tag are written inside the ring. The unlit ring is rendered once per size.
// All rings sample their angle on the shared LedClock while their screen is
// shown.
class LedLightItem : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(int itemRotateTagId READ itemRotateTagId WRITE setItemRotateTagId)
    Q_PROPERTY(int visibleTagId READ visibleTagId WRITE setVisibleTagId)
    Q_PROPERTY(int lightNum READ lightNum WRITE setLightNum)
    Q_PROPERTY(int ledRadius READ ledRadius WRITE setLedRadius)
    Q_PROPERTY(int ledTailsSpeed READ ledTailsSpeed WRITE setLedTailsSpeed)
    Q_PROPERTY(int ledTails READ ledTails WRITE setLedTails)
    Q_PROPERTY(QColor lightOnColor READ lightOnColor WRITE setLightOnColor)
    Q_PROPERTY(QColor lightOffColor READ lightOffColor WRITE setLightOffColor)

public:
    static constexpr int SampleCount = 11;

    explicit LedLightItem(QGraphicsItem *parent = nullptr);
    ~LedLightItem() override;

    int itemRotateTagId() const { return m_itemRotateTagId; }
    void setItemRotateTagId(int id) { m_itemRotateTagId = id; }
    int visibleTagId() const { return m_visibleTagId; }
    void setVisibleTagId(int id) { m_visibleTagId = id; }
    int lightNum() const { return m_lightNum; }
    void setLightNum(int count);
    int ledRadius() const { return m_ledRadius; }
    void setLedRadius(int radius);
    int ledTailsSpeed() const { return m_ledTailsSpeed; }
    void setLedTailsSpeed(int speed) { m_ledTailsSpeed = speed; }
    int ledTails() const { return m_ledTails; }
    void setLedTails(int tails) { m_ledTails = tails; }
    QColor lightOnColor() const { return m_lightOnColor; }
    void setLightOnColor(const QColor &color);
    QColor lightOffColor() const { return m_lightOffColor; }
    void setLightOffColor(const QColor &color);

    int angle() const { return m_angle; }
    int litIndex() const { return m_litIndex; }
    bool backward() const { return m_backward; }
    int speed() const { return m_speed; }
    bool isActive() const { return m_active; }
    bool isStill() const;
    int samplesTaken() const { return m_samplesTaken; }
    // The lit LEDs of the next paint: index and alpha, head first.
    QVector<QPair<int, int>> litLeds() const;
    static int activeCount();

    void setScreenActive(bool on) override;
    void setGeometry(const QRectF &rect) override;
    int type() const override { return ItemType::user(ItemType::LedLight); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_graphicsViewRotateTagValueChanged(const QVariant &value, int state, int tagId);
    void slot_visibleTagValueChanged(const QVariant &value, int state);
    void slot_timeout();

protected:
    // "####" in the ring is its offline look.
    OfflineLook offlineLook() const override { return OfflineLook::Own; }

private:
    void setAngle(int angle);
    int tailLength() const;
    bool angleTagLost() const;
    void renderBackground(const QSize &size);
    void drawLed(QPainter *painter, int side) const;

    int m_itemRotateTagId = -1;
    int m_visibleTagId = -1;
    int m_lightNum = 25;
    int m_ledRadius = 10;
    int m_ledTailsSpeed = 60;
    int m_ledTails = 0;
    QColor m_lightOnColor { 0, 255, 0 };
    QColor m_lightOffColor { 0, 80, 0 };

    int m_angle = 1;
    int m_previousAngle = 0;
    bool m_backward = false;
    int m_litIndex = 0;
    int m_previousLitIndex = 0;
    int m_speed = 0;
    float m_degreesPerLed = 360.0f / 25;
    QPixmap m_background;
    bool m_backgroundStale = true;
    // The last paint showed "####": the first value must repaint even when
    // it equals the angle the ring started with.
    mutable bool m_drawnLost = false;
    QRectF m_lowerText;
    QRectF m_upperText;
    bool m_active = false;
    int m_sampleIndex = 0;
    int m_samplesTaken = 0;
    int m_samples[SampleCount] = {};
};

#endif
