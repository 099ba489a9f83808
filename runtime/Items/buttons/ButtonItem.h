#ifndef BUTTONITEM_H
#define BUTTONITEM_H

#include "AbstractShapeItem.h"
#include "ItemType.h"

#include <QIcon>
#include <QSizeF>

class QStyle;
class QStyleOptionButton;
class QStyleOptionGraphicsItem;

// The small push button of composite items (paging and tool buttons, the
// move keypad): an icon on a face drawn through the style of one shared
// hidden QSSPushButton, optionally checkable. It writes no tag and checks no
// right; it only reports presses. Its origin is its centre.
class ButtonItem : public AbstractShapeItem
{
    Q_OBJECT
    Q_PROPERTY(QSizeF iconSize READ iconSize WRITE setIconSize)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon)
    Q_PROPERTY(bool checkable READ isCheckable WRITE setCheckable)
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked)

public:
    enum PressState { Idle = 0, Pressed = 2, Released = 3 };

    explicit ButtonItem(QGraphicsItem *parent = nullptr);
    ButtonItem(int width, int height, QGraphicsItem *parent = nullptr);

    // The stored size, or the style's button icon size while a side is unset.
    QSizeF iconSize() const;
    void setIconSize(const QSizeF &size);
    QSizeF storedIconSize() const { return m_iconSize; }
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon);
    bool isCheckable() const { return m_checkable; }
    void setCheckable(bool on) { m_checkable = on; }
    bool isChecked() const { return m_checked; }
    void setChecked(bool on);
    QString text() const { return m_text; }
    void setText(const QString &text);
    int width() const { return m_width; }
    int height() const { return m_height; }
    void setSize(int width, int height);
    int pressState() const { return m_pressState; }
    bool isHovered() const { return m_hovered; }

    QRectF boundingRect() const override;
    int type() const override { return ItemType::user(ItemType::ButtonItem); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    virtual void initStyleOption(QStyleOptionButton *option, const QStyleOptionGraphicsItem *itemOption) const;

    // Frees the shared style source (the main window's destructor).
    static void releaseSharedObjects();

signals:
    void clicked();
    void pressed();
    void released();
    void toggled(bool checked);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

    // The press and the release every input path runs; subclasses extend them.
    virtual void press();
    virtual void release();

private:
    void setUp();
    void showHandCursor();
    // The face's bevel for the option's size, state and colours, drawn once;
    // for a key without text with its picture on it.
    static QPixmap bevel(const QStyleOptionButton &button, QStyle *style, QWidget *face);

    QIcon m_icon;
    QSizeF m_iconSize { -1, -1 };
    bool m_checkable = false;
    bool m_checked = false;
    QString m_text;
    int m_width = 32;
    int m_height = 32;
    int m_pressState = Idle;
    bool m_hovered = false;
};

#endif
