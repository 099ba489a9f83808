#ifndef BUTTONPRESSOBJECTS_H
#define BUTTONPRESSOBJECTS_H

class QGraphicsItem;
class QGraphicsItemAnimation;
class QGraphicsRectItem;
class QKeyEvent;
class QTimer;

// What one family of buttons shares, so that a screen of many buttons keeps
// one of each: the auto-repeat timer, the grow and shrink animations that
// run on the button being pressed, and a hidden placeholder item that holds
// the animations when the button they drove goes. Each is made on first
// use, without a parent, and freed only by release().
class ButtonPressObjects
{
public:
    ButtonPressObjects() = default;
    ButtonPressObjects(const ButtonPressObjects &) = delete;
    ButtonPressObjects &operator=(const ButtonPressObjects &) = delete;
    ~ButtonPressObjects() = default;   // the owner calls release(); Qt objects must go before the application

    QTimer *autoRepeatTimer();
    QGraphicsItemAnimation *pressAnimation() const { return m_press; }
    QGraphicsItemAnimation *releaseAnimation() const { return m_release; }
    QGraphicsRectItem *placeholder();

    // Grows `item`; a running shrink stops at its end.
    void startPress(QGraphicsItem *item);
    // Shrinks `item` back; a running grow stops at its start.
    void startRelease(QGraphicsItem *item);
    // Hands every animation that drives `item` to the placeholder: a
    // finished one still points at the item, and the next press would step it.
    void detach(const QGraphicsItem *item);
    void release();

    // Return or Enter, not repeated: the keys that press a button.
    static bool isEnterKey(const QKeyEvent *event);

private:
    QTimer *m_autoRepeat = nullptr;
    QGraphicsItemAnimation *m_press = nullptr;
    QGraphicsItemAnimation *m_release = nullptr;
    QGraphicsRectItem *m_placeholder = nullptr;
};

#endif
