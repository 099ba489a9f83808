/*
 * Frees the animation object the item holds when the item goes.
 */
#include "AnimationItem.h"

#include <QGraphicsItemAnimation>

AnimationItem::~AnimationItem()
{
    delete m_animation;
    m_animation = nullptr;
}
