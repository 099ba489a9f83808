/*
 * Enables or disables an item by a tag value: an integer that meets the configured condition
 * applies m_widStatus, any other integer its opposite, and an unreadable value changes nothing.
 */
#include "WidgetItemAnimation.h"

#include <QGraphicsItem>

WidgetItemAnimation::WidgetItemAnimation(QObject *item)
    : ShapeItemAnimation(item)
{
}

void WidgetItemAnimation::slot_widTagIdChanged(const QVariant &value, int, int)
{
    QGraphicsItem *target = item();
    if (!target || (target->scene() && !isSceneVisible()) || !m_widEnabled)
        return;
    bool ok = false;
    const qint32 number = value.toInt(&ok);
    if (!ok)
        return;
    const bool holds = conditionHolds(m_widTagType, number, m_widBottom, m_widTop, m_widBitPos);
    target->setEnabled(holds ? m_widStatus : !m_widStatus);
}
