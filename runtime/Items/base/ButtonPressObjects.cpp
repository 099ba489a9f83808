/*
 * Runs the shared grow and shrink animations so that one takes over from the other: a press first
 * halts the shrink, a release first halts the grow, and each then starts its own animation on the
 * given item. The objects are built the first time they are needed and stay in use for later
 * buttons. An item that is about to go has to pass through detach, as the animations keep a plain
 * pointer to it.
 */
#include "ButtonPressObjects.h"

#include <QGraphicsItemAnimation>
#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QTimeLine>
#include <QTimer>

namespace {

constexpr int kAnimationMs = 200;
constexpr qreal kPressedScale = 1.1;

// The time line's value, 0 to 1, is the step, and the scale between the two ends is interpolated:
// growing from 1.0 to 1.1 gives 1.05 at step 0.5.
QGraphicsItemAnimation *makeScaleAnimation(qreal from, qreal to)
{
    auto *animation = new QGraphicsItemAnimation;
    auto *line = new QTimeLine(kAnimationMs, animation);
    line->setFrameRange(0, 100);
    animation->setTimeLine(line);
    animation->setScaleAt(0, from, from);
    animation->setScaleAt(1, to, to);
    return animation;
}

// Stops `animation` where `step` leaves it (the other one takes over).
void halt(QGraphicsItemAnimation *animation, qreal step)
{
    if (!animation)
        return;
    // Stopped before the step is set, or the next tick would overwrite it. Step 1.0 of the shrink
    // and step 0.0 of the grow both mean scale 1.0.
    animation->timeLine()->stop();
    if (animation->item())
        animation->setStep(step);
}

void run(QGraphicsItemAnimation *animation, QGraphicsItem *item)
{
    if (animation->item() != item)
        animation->setItem(item);
    // A grow or shrink already under way is not restarted; a finished or halted one begins again
    // from step 0.
    if (animation->timeLine()->state() != QTimeLine::Running) {
        animation->reset();
        animation->timeLine()->start();
    }
}

} // namespace

QTimer *ButtonPressObjects::autoRepeatTimer()
{
    if (!m_autoRepeat)
        m_autoRepeat = new QTimer;
    return m_autoRepeat;
}

QGraphicsRectItem *ButtonPressObjects::placeholder()
{
    if (!m_placeholder) {
        // Belongs to no scene, so steps that reach it draw nothing.
        m_placeholder = new QGraphicsRectItem;
        m_placeholder->hide();
    }
    return m_placeholder;
}

void ButtonPressObjects::startPress(QGraphicsItem *item)
{
    halt(m_release, 1.0);
    if (!m_press)
        m_press = makeScaleAnimation(1.0, kPressedScale);
    run(m_press, item);
}

void ButtonPressObjects::startRelease(QGraphicsItem *item)
{
    halt(m_press, 0.0);
    if (!m_release)
        m_release = makeScaleAnimation(kPressedScale, 1.0);
    run(m_release, item);
}

// The item is only compared by address, and an animation that drives another button is left
// running.
void ButtonPressObjects::detach(const QGraphicsItem *item)
{
    for (QGraphicsItemAnimation *animation : { m_press, m_release }) {
        if (!animation || animation->item() != item)
            continue;
        animation->timeLine()->stop();
        animation->setItem(placeholder());
    }
}

void ButtonPressObjects::release()
{
    // The time lines are the animations' children and go with them.
    delete m_autoRepeat;
    delete m_press;
    delete m_release;
    delete m_placeholder;
    // Cleared so that a second call deletes nothing and a later use builds new objects.
    m_autoRepeat = nullptr;
    m_press = nullptr;
    m_release = nullptr;
    m_placeholder = nullptr;
}

bool ButtonPressObjects::isEnterKey(const QKeyEvent *event)
{
    return !event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}
