/*
 * Extends the press handling of PushButtonItem with a tag write and a second picture. A press and
 * an incoming tag value both end in the inherited checked flag, which selects the picture and the
 * next value to write.
 */
#ifndef GRAPHICSWITCH_H
#define GRAPHICSWITCH_H

#include "PushButtonItem.h"

// A checkable button that switches its tag between 1 and 0 and shows a
// picture for each state, on a button face or (fill style 0) alone.
class GraphicSwitch : public PushButtonItem
{
    Q_OBJECT
    Q_PROPERTY(QIcon onIcon READ onIcon WRITE setOnIcon)
    Q_PROPERTY(QString iconName READ iconName WRITE setIconName)
    Q_PROPERTY(QString onIconName READ onIconName WRITE setOnIconName)

public:
    explicit GraphicSwitch(QGraphicsItem *parent = nullptr);

    QIcon onIcon() const { return m_onIcon; }
    void setOnIcon(const QIcon &icon) { m_onIcon = icon; }
    QString iconName() const { return m_iconName; }
    void setIconName(const QString &name);
    QString onIconName() const { return m_onIconName; }
    void setOnIconName(const QString &name);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void change();
    void switchon();
    void switchoff();

public slots:
    void slot_tagIdChanged(const QVariant &value, int state, int tagId) override;
    void slot_pressed();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    // Hands the press gate the bound tag, since here the press itself writes it; the base answers
    // -1.
    int pressWriteTag() const override { return tagId(); }
    void initStyleOption(QStyleOptionToolButton *option, const QStyleOptionGraphicsItem *itemOption) const override;

private:
    QIcon m_onIcon;
    // Written when switching on and compared with incoming values; off is written as 0.
    int m_onValue = 1;
    QString m_iconName;
    QString m_onIconName;
};

#endif
