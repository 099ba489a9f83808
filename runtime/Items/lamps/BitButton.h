#ifndef BITBUTTON_H
#define BITBUTTON_H

#include "BitIndicator.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QVariant>

class QEventLoop;
class QStyleOptionButton;
class QTimer;

// A button that shows a bit tag through the lamp's states and writes it when
// pressed: set, reset, invert, momentary on or off, or a screen switch
// (writeTagMode 0 to 5). A press asks for confirmation, waits for the hold
// time and checks the operator's right, in that order; the button face is
// drawn through the style of one shared hidden QSSButton, presses scale it
// through two shared animations, and auto-repeat runs on one shared timer.
class BitButton : public BitIndicator
{
    Q_OBJECT
    Q_PROPERTY(int readWriteSame READ readWriteSame WRITE setReadWriteSame)
    Q_PROPERTY(bool animated READ animated WRITE setAnimated)
    Q_PROPERTY(bool autoRepeat READ autoRepeat WRITE setAutoRepeat)
    Q_PROPERTY(bool filterMsg READ filterMsg WRITE setFilterMsg)
    Q_PROPERTY(int writeTagMode READ writeTagMode WRITE setWriteTagMode)
    Q_PROPERTY(int delayInterval READ delayInterval WRITE setDelayInterval)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
    Q_PROPERTY(bool comfirmBeforeOperation READ comfirmBeforeOperation WRITE setComfirmBeforeOperation)
    Q_PROPERTY(int miniTimePress READ miniTimePress WRITE setMiniTimePress)
    Q_PROPERTY(int activeScreenId READ activeScreenId WRITE setActiveScreenId)

public:
    enum WriteMode { Set = 0, Reset = 1, Invert = 2, MomentaryOn = 3, MomentaryOff = 4, ScreenSwitch = 5 };

    explicit BitButton(QGraphicsItem *parent = nullptr);
    ~BitButton() override;

    int readWriteSame() const { return m_readWriteSame ? 1 : 0; }
    void setReadWriteSame(int same) { m_readWriteSame = same != 0; }
    bool animated() const { return m_animated; }
    void setAnimated(bool on) { m_animated = on; }
    bool autoRepeat() const { return m_autoRepeat; }
    void setAutoRepeat(bool on) { m_autoRepeat = on; }
    bool filterMsg() const { return m_filterMsg; }
    void setFilterMsg(bool on) { m_filterMsg = on; }
    int writeTagMode() const { return m_writeTagMode; }
    void setWriteTagMode(int mode) { m_writeTagMode = mode; }
    int delayInterval() const { return m_delayInterval; }
    void setDelayInterval(int ms) { m_delayInterval = ms; }
    QString styleSheet() const { return m_styleSheet; }
    void setStyleSheet(const QString &sheet);
    bool comfirmBeforeOperation() const { return m_confirm; }
    void setComfirmBeforeOperation(bool on) { m_confirm = on; }
    int miniTimePress() const { return m_miniTimePress; }
    void setMiniTimePress(int ms) { m_miniTimePress = ms; }
    int activeScreenId() const { return m_activeScreenId; }
    void setActiveScreenId(int id) { m_activeScreenId = id; }

    bool isPressed() const { return m_pressed; }
    bool isHovered() const { return m_hovered; }
    bool isHoldDelayRunning() const { return m_holdLoop != nullptr; }
    // The reverse write of the momentary modes still to come (tag -1: none).
    int pendingMomentaryTag() const { return m_pending.tagId; }

    QStringList operationNames() const override;
    void setWriteTagId(int id) override;
    int type() const override { return ItemType::user(ItemType::BitButton); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Frees the objects all buttons share (the main window's destructor).
    static void releaseSharedObjects();
    // The shared press animation, created by the first press (tests).
    static QGraphicsItemAnimation *sharedPressAnimation();

    // Runs a press or a release as the mouse and the keys do. A press that
    // takes effect returns true.
    bool doPress();
    void doRelease();

signals:
    void clicked();
    void pressed();
    void released();
    void toggled(bool checked);
    void change();
    void setScreen(const QString &screenId);

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_autoRepeat();
    void slot_MomentaryTime();

protected:
    enum class Phase { Press, Release };

    virtual void initStyleOption(QStyleOptionButton *option, const QStyleOptionGraphicsItem *itemOption) const;
    virtual void performWrite(Phase phase);
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    virtual void startPressAnimation();
    virtual void startReleaseAnimation();
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Records a write (after it succeeded) when recording is on.
    virtual void recordOperation(const QVariant &oldValue, const QVariant &newValue, const QString &tagName);

    // The tag the button writes; below 0: none.
    int targetTag() const;
    bool isWordButton() const { return type() == ItemType::user(ItemType::WordButton); }

private:
    // The write of the bit modes: WriteInfo {101, 2, filterMsg, 0, 0, 0, 1, 1}.
    bool writeBitValue(int tagId, const QVariant &value);
    // False when the service refused the write.
    bool writeAndRecord(int tagId, const QVariant &value, const QVariant &oldValue);
    void startMomentaryReverse(int tagId, const QVariant &value, const QVariant &oldValue, int minimumMs);
    void detachSharedAnimations();
    // The style sheet with the button rule's colours replaced by the item's,
    // rebuilt only when the sheet or those colours change.
    const QString &recolouredStyleSheet();

    struct PendingMomentaryWrite
    {
        QElapsedTimer pressTime;
        int tagId = -1;
        QVariant newValue;
        QVariant oldValue;
    };

    bool m_readWriteSame = true;
    bool m_animated = true;
    bool m_autoRepeat = false;
    bool m_filterMsg = true;
    int m_writeTagMode = Set;
    int m_delayInterval = 0;
    QString m_styleSheet;
    QString m_recolouredSheet;
    QColor m_recolouredText;
    QColor m_recolouredBackground;
    bool m_confirm = false;
    int m_miniTimePress = 0;
    int m_activeScreenId = -1;

    bool m_hovered = false;
    bool m_pressed = false;
    bool m_releasing = false;
    bool m_animating = false;
    QEventLoop *m_holdLoop = nullptr;
    PendingMomentaryWrite m_pending;
    QTimer *m_momentaryTimer;
};

#endif
