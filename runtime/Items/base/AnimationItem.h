#ifndef ANIMATIONITEM_H
#define ANIMATIONITEM_H

class QGraphicsItemAnimation;

// Mix-in of every screen item: the item owns its animation object (flashing,
// movement, visibility) from setAnimation on and hears when its screen is
// shown or left. Reached from any item by a dynamic cast.
class AnimationItem
{
public:
    AnimationItem() = default;
    AnimationItem(const AnimationItem &) = delete;
    AnimationItem &operator=(const AnimationItem &) = delete;
    virtual ~AnimationItem();

    virtual void setAnimation(QGraphicsItemAnimation *animation) { m_animation = animation; }
    virtual QGraphicsItemAnimation *animation() const { return m_animation; }
    // Called with false when the item's screen is left and true when it is
    // shown; items that run something of their own while shown act on it.
    virtual void setScreenActive(bool) {}

private:
    QGraphicsItemAnimation *m_animation = nullptr;
};

#endif
