#ifndef PUSHBUTTONITEM_H
#define PUSHBUTTONITEM_H

#include "AbstractItem.h"
#include "ItemType.h"

#include <QIcon>
#include <QSizeF>

#include <memory>

class QEventLoop;
class QGraphicsItemAnimation;
class QSSButton;
class QStyleOptionToolButton;
class QStyleOptionGraphicsItem;
class QTimer;

// The common base of the operator's push buttons and switches: pressed by
// finger or Return/Enter, it passes the press gate (right, confirmation,
// hold delay), can be checkable and auto-repeat, grows while pressed through
// two shared animations, draws its face through the style of its own hidden
// QSSButton so that project style sheets apply, and records a click. It
// writes no tag: subclasses and the bindings to its signals decide that.
class PushButtonItem : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(QSizeF iconSize READ iconSize WRITE setIconSize)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(bool checkable READ isCheckable WRITE setCheckable)
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked)
    Q_PROPERTY(bool autoRepeat READ autoRepeat WRITE setAutoRepeat)
    Q_PROPERTY(bool animated READ animated WRITE setAnimated)
    Q_PROPERTY(int delayInterval READ delayInterval WRITE setDelayInterval)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
    Q_PROPERTY(bool comfirmBeforeOperation READ comfirmBeforeOperation WRITE setComfirmBeforeOperation)

public:
    enum PressState { NeverPressed = 0, Pressed = 2, Released = 3 };

    explicit PushButtonItem(QGraphicsItem *parent = nullptr);
    ~PushButtonItem() override;

    QSizeF iconSize() const;
    void setIconSize(const QSizeF &size);
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon);
    bool isCheckable() const { return m_checkable; }
    void setCheckable(bool on) { m_checkable = on; }
    bool isChecked() const { return m_checked; }
    void setChecked(bool on);
    bool autoRepeat() const { return m_autoRepeat; }
    void setAutoRepeat(bool on) { m_autoRepeat = on; }
    bool animated() const { return m_animated; }
    void setAnimated(bool on) { m_animated = on; }
    int delayInterval() const { return m_delayInterval; }
    void setDelayInterval(int ms) { m_delayInterval = ms; }
    QString styleSheet() const { return m_styleSheet; }
    void setStyleSheet(const QString &sheet);
    bool comfirmBeforeOperation() const { return m_confirm; }
    void setComfirmBeforeOperation(bool on) { m_confirm = on; }

    int toolButtonStyle() const { return m_toolButtonStyle; }
    void setToolButtonStyle(int style) { m_toolButtonStyle = style; }
    int pressState() const { return m_pressState; }
    bool isHovered() const { return m_hovered; }
    bool isHoldDelayRunning() const { return m_holdLoop != nullptr; }
    QString originalStyleSheet() const { return m_originalStyleSheet; }

    void setFillStyle(int style) override;
    QStringList operationNames() const override;
    int type() const override { return ItemType::user(ItemType::PushButton); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // A picture of the project for `item`'s icon, at its computed icon size.
    static QIcon loadIcon(const PushButtonItem *item, const QString &name);
    // Frees the objects all push buttons share (the main window's destructor).
    static void releaseSharedObjects();
    static QGraphicsItemAnimation *sharedPressAnimation();
    static QGraphicsItemAnimation *sharedReleaseAnimation();
    static QTimer *sharedAutoRepeatTimer();

    // The release every input path ends with (mouse, keys, focus loss).
    void doRelease();

signals:
    void clicked();
    void pressed();
    void released();
    void toggled(bool checked);

public slots:
    void slot_autoRepeat();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    virtual void keyPressEvent(QKeyEvent *event) override;
    virtual void keyReleaseEvent(QKeyEvent *event) override;
    virtual void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    virtual void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    virtual void startPressAnimation();
    virtual void startReleaseAnimation();
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    virtual void recordOperation(const QVariant &oldValue, const QVariant &newValue);
    virtual void initStyleOption(QStyleOptionToolButton *option, const QStyleOptionGraphicsItem *itemOption) const;
    // The tag a press writes itself (the switches); -1: none, what a press
    // does is bound to its signals.
    virtual int pressWriteTag() const { return -1; }

    void setRecordOnRelease(bool on) { m_recordOnRelease = on; }
    // Whether `value` lies within the limits of tag `tagId` (switches refuse presses that would leave them).
    static bool withinTagLimits(int tagId, double value);
    // A switch press aiming at `next` is swallowed (accepted, no press) when the bound tag's limits
    // refuse it; returns whether it was.
    bool swallowPressOutsideLimits(QGraphicsSceneMouseEvent *event, int next);
    // Draws face and label through the hidden button from a filled option.
    void paintButton(QPainter *painter, QStyleOptionToolButton &option);
    QSSButton *styleButton() const { return m_styleButton.get(); }

private:
    // The press once the gate let it through; false when the item is gone.
    bool acceptPress();
    void applyPendingStyleSheet();

    QIcon m_icon;
    int m_toolButtonStyle = Qt::ToolButtonTextBesideIcon;
    int m_delayInterval = 0;
    int m_pressState = NeverPressed;
    QEventLoop *m_holdLoop = nullptr;
    QSizeF m_storedIconSize { -1, -1 };
    bool m_checkable = false;
    bool m_checked = false;
    bool m_autoRepeat = false;
    bool m_animated = true;
    bool m_scaledUp = false;
    bool m_recordOnRelease = true;
    bool m_hovered = false;
    QString m_styleSheet;
    QString m_originalStyleSheet;
    bool m_confirm = false;
    std::unique_ptr<QSSButton> m_styleButton;
};

#endif
