#ifndef ALARMBAR_H
#define ALARMBAR_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QStaticText>
#include <QTimer>
#include <QVector>

class AlarmModel;

// One line of running text with the current alarms of a live model: all of
// them scrolling sideways by `moveSpeed` pixels per 250 ms tick, or one at a
// time, each held for 11 ticks. Alarms run first, then the system
// conditions that stand (a link down), then the system's events, so that no
// message holds an alarm back. The text is rebuilt only when rows come or
// go, their texts change or the bar comes into a shown screen; it starts
// again at the bar's edge only when another alarm leads it. On a shown
// screen the text glides between the ticks, so that a fast bar stays
// readable.
class AlarmBar : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(int moveSpeed MEMBER m_moveSpeed)
    Q_PROPERTY(int modelId READ modelId WRITE setModelId)
    Q_PROPERTY(Direction moveDirection MEMBER m_moveDirection)
    Q_PROPERTY(bool timeSequence MEMBER m_timeSequence)
    Q_PROPERTY(DisplayType textMode READ textMode WRITE setTextMode)
    Q_PROPERTY(bool autoHide MEMBER m_autoHide)
    Q_PROPERTY(bool isTopping MEMBER m_isTopping)

public:
    enum Direction { RightToLeft = 1, LeftToRight = 2 };
    Q_ENUM(Direction)
    enum DisplayType { OnlyMessage = 0, OnlyDate, OnlyTime, MessageAndDate, MessageAndTime, DateAndTime, ShowAll };
    Q_ENUM(DisplayType)
    static constexpr int kHoldTicks = 10;
    static constexpr int kTickMs = 250;    // the main window's tick that drives the bar
    static constexpr int kFrameMs = 40;    // the glide between two ticks

    explicit AlarmBar(QGraphicsItem *parent = nullptr);
    ~AlarmBar() override;

    int type() const override { return ItemType::user(ItemType::AlarmBar); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    int modelId() const { return m_modelId; }
    void setModelId(int id);
    DisplayType textMode() const { return m_textMode; }
    void setTextMode(DisplayType mode);
    void setMoveSpeed(int speed) { m_moveSpeed = speed; }
    void setMoveDirection(Direction d) { m_moveDirection = d; }
    bool isSceneVisible() const;
    QString alarmText(int row) const;
    QString runningText() const { return m_runningText; }
    QRect textRect() const { return m_textRect; }
    int textX() const { return m_textX; }
    int currentIndex() const { return m_currentIndex; }
    // The model's rows in the order the bar shows them.
    QVector<int> rowOrder() const { return m_order; }

public slots:
    void slot_timeout();
    void slot_rowsInserted();
    void slot_rowsRemoved();
    void slot_repaintText();

private:
    int textWidthOf(const QString &text) const;
    void rebuild(int x, int y, int w, int h, bool justShown);
    void orderRows();
    void showRow(int index);
    void setRunningText(const QString &text);
    void glide(bool on);
    int glideOffset() const;

    int m_moveSpeed = 1;
    int m_modelId = -1;
    Direction m_moveDirection = RightToLeft;
    bool m_timeSequence = true;
    DisplayType m_textMode = ShowAll;
    bool m_autoHide = false;
    bool m_isTopping = true;
    QPointer<AlarmModel> m_boundModel;
    int m_textX = 0;
    int m_textY = 0;
    int m_textWidth = 0;
    int m_textHeight = 0;
    int m_currentIndex = 0;
    int m_holdCounter = 0;
    bool m_textDirty = false;
    bool m_showMessage = true;
    bool m_showDate = true;
    bool m_showTime = true;
    QRect m_textRect;
    QString m_runningText;
    QStaticText m_shownText;   // laid out once per text, drawn every frame
    bool m_wasVisible = false;
    QVector<int> m_order;
    QString m_leadText;        // the first alarm's text in the running text
    QTimer m_frames;
    QElapsedTimer m_sinceTick;
};

#endif
