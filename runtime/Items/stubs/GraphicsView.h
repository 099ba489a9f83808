#ifndef GRAPHICSVIEW_H
#define GRAPHICSVIEW_H

#include "AbstractItem.h"
#include "ItemType.h"

// Not built yet: the picture item. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class GraphicsView : public AbstractItem
{
    Q_OBJECT
    Q_PROPERTY(bool flashingEnabled READ flashingEnabled WRITE setFlashingEnabled)

public:
    explicit GraphicsView(QGraphicsItem *parent = nullptr)
        : AbstractItem(parent)
    {
    }

    int type() const override { return ItemType::user(ItemType::GraphicsView); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    // Whether the picture may blink back into view; stored for the picture view.
    bool flashingEnabled() const { return m_flashingEnabled; }
    void setFlashingEnabled(bool on) { m_flashingEnabled = on; }

private:
    bool m_flashingEnabled = true;
};

#endif
