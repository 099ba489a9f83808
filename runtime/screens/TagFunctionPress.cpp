/*
 * An event reaches the mapper under its item's mapping unless the item is destroyed or PressGate
 * refuses the press.
 */
#include "TagFunctionPress.h"

#include "PressGate.h"

#include <QSignalMapper>

TagFunctionPress::TagFunctionPress(QObject *item, int tagId, QSignalMapper *mapper)
    : QObject(mapper)
    , m_item(item)
    , m_tagId(tagId)
    , m_mapper(mapper)
{
}

void TagFunctionPress::pass()
{
    if (!m_item || PressGate::refusesOffline(m_item, m_tagId, "PushButtonItem"))
        return;
    m_mapper->map(m_item);
}
