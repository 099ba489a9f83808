/*
 * Turns presses of a checkable button into tag writes and tag values back into its checked state.
 * The base flips the flag and emits pressed(); slot_pressed() then announces the new state, writes
 * the matching value and records it. Values arriving in slot_tagIdChanged() set the same flag
 * without writing.
 */
#include "GraphicSwitch.h"

#include "HMIService.h"
#include "ItemSupport.h"
#include "PressGate.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>

GraphicSwitch::GraphicSwitch(QGraphicsItem *parent)
    : PushButtonItem(parent)
{
    setCheckable(true);
    // slot_pressed() records the write with its old and new value; a record on release would add a
    // second one without values.
    setRecordOnRelease(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &PushButtonItem::pressed, this, &GraphicSwitch::slot_pressed);
}

void GraphicSwitch::setIconName(const QString &name)
{
    m_iconName = name;
    setIcon(loadIcon(this, name));
}

void GraphicSwitch::setOnIconName(const QString &name)
{
    m_onIconName = name;
    m_onIcon = loadIcon(this, name);
}

void GraphicSwitch::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The limits are checked against the value this press would write: 0 when on, m_onValue when
    // off.
    if (swallowPressOutsideLimits(event, isChecked() ? 0 : m_onValue))
        return;
    PushButtonItem::mousePressEvent(event);
}

void GraphicSwitch::slot_pressed()
{
    // The flag is already flipped here: pressing an unchecked switch arrives checked, emits
    // switchon() and writes 1.
    if (isChecked())
        emit switchon();
    else
        emit switchoff();
    emit change();
    const int value = isChecked() ? m_onValue : 0;
    HMIService *service = HMIService::getHMIService();
    if (tagId() == -1 || !service)
        return;
    // The old value for the record is the one before this write.
    const QVariant old = service->tagValue(tagId());
    if (service->setTagValue(tagId(), value, 0, 0, true, true, 0, false))
        recordOperation(old, value);
    else
        PressGate::writeFailed("PushButtonItem");
}

void GraphicSwitch::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok)
        return;
    // Only an exact match is on: 1 is on, 0 and 2 are off. When a press's own value comes back,
    // the flag already agrees and change() stays silent.
    const bool on = v == m_onValue;
    if (on != isChecked())
        emit change();
    setChecked(on);
}

void GraphicSwitch::initStyleOption(QStyleOptionToolButton *option, const QStyleOptionGraphicsItem *itemOption) const
{
    PushButtonItem::initStyleOption(option, itemOption);
    option->text.clear();
    option->icon = isChecked() ? m_onIcon : icon();
    const QSizeF size = iconSize();
    option->iconSize = QSize(qRound(size.width()), qRound(size.height()));
}

void GraphicSwitch::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    if (fillStyle() != 0) {
        PushButtonItem::paint(painter, option, widget);
        return;
    }
    // Without a face the picture is stretched over the whole bounding rectangle.
    const QIcon &picture = isChecked() ? m_onIcon : icon();
    if (!picture.isNull())
        painter->drawPixmap(boundingRect().toRect(), picture.pixmap(geometrySize(), QIcon::Normal, QIcon::Off));
}
