#ifndef TIMERITEM_H
#define TIMERITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QBrush>
#include <QDateTime>
#include <QPen>
#include <QPixmap>

// A screen item that emits timeout() every `interval` ms while its control
// tag holds 1. It has no clock of its own: the main window's 100 ms tick asks
// isTimeUp with the tick's one time stamp and emits the signal.
class TimerItem : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    Q_PROPERTY(bool singleShot READ singleShot WRITE setSingleShot)
    Q_PROPERTY(int fillStyle READ fillStyle WRITE setFillStyle)
    Q_PROPERTY(QPen pen READ pen WRITE setPen)
    Q_PROPERTY(QBrush brush READ brush WRITE setBrush)

public:
    explicit TimerItem(QGraphicsItem *parent = nullptr);

    int type() const override { return ItemType::user(ItemType::Timer); }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    int interval() const { return m_interval; }
    void setInterval(int ms) { m_interval = ms; }
    bool singleShot() const { return m_singleShot; }
    void setSingleShot(bool on) { m_singleShot = on; }
    int fillStyle() const { return m_fillStyle; }
    void setFillStyle(int style) override { m_fillStyle = style; }
    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen) override { m_pen = pen; }
    QBrush brush() const { return m_brush; }
    void setBrush(const QBrush &brush) override { m_brush = brush; }
    bool isRunning() const { return m_running; }

    // Whether a timeout is due at `now`; counts it when it is. Paused while
    // the screen is hidden; a clock set back restarts the interval, missed
    // timeouts beyond five intervals are dropped.
    bool isTimeUp(const QDateTime &now);

signals:
    void timeout();

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int error) override;

protected:
    // The tag starts and stops the timer; the item's look does not follow it.
    OfflineLook offlineLook() const override { return OfflineLook::None; }

private:
    bool sceneVisible() const;

    QDateTime m_lastTick;
    int m_runValue = 1;
    int m_interval = 1000;
    bool m_running = false;
    bool m_singleShot = false;
    int m_fillStyle = 0;
    QPen m_pen;
    QBrush m_brush;
    QPixmap m_picture;
};

#endif
