#ifndef TEXTSWITCH_H
#define TEXTSWITCH_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the text switch. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class TextSwitch : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(QString onText READ onText WRITE setOnText)

public:
    explicit TextSwitch(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    QString onText() const { return m_onText; }
    void setOnText(const QString &text) { m_onText = text; }
    int type() const override { return ItemType::user(ItemType::PushButton); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    QString m_onText;
};

#endif
