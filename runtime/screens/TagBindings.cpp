/*
 * Connects tag relays to screen items by looking slots up by name in the item's meta-object, so
 * the item classes need not be known here. Values travel through connectUpdate, whichever bind
 * method asks for them, while bindState wires a separate state signal. Offline notices are a third
 * path: bindProperty adds them once a value slot is connected, bindWrittenTag without any value
 * slot. The object itself holds only the relay lookup; the connections belong to Qt, which drops
 * them when the relay or the item is destroyed.
 */
#include "TagBindings.h"

#include "PanelDebug.h"
#include "TagIdProperties.h"
#include "TagObj.h"

#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

namespace {

// A row counts only when the item lacks the slot built from the property's name. Names compare
// case-sensitively and the first match ends the search, so a second row for the same property
// would never be tried.
struct Alternative
{
    const char *property;
    // The meta-object lookup compares this text as it stands: a space after a comma would leave
    // the slot unfound.
    const char *slot;   // normalized signature
    // Queued delivery runs the slot from the event loop after the relay's emit has returned, even
    // when both live in one thread.
    bool queued;
};

// Slots of items that take the value and the type only (the picture
// position ones all three arguments); the offset and end-point ones queued.
constexpr Alternative kAlternatives[] = {
    { "tagId", "slot_tagValueChanged(QVariant,int)", false },
    { "flashTagId", "slot_FlashtagValueChanged(QVariant,int)", false },
    { "appTagId", "slot_ApptagValueChanged(QVariant,int)", false },
    { "movTagId", "slot_MoveTagValueChanged(QVariant,int)", false },
    { "offsetXTagId", "slot_offsetXTagValueChanged(QVariant,int)", true },
    { "offsetYTagId", "slot_offsetYTagValueChanged(QVariant,int)", true },
    { "startPointXTagId", "slot_startPointXTagValueChanged(QVariant,int)", false },
    { "startPointYTagId", "slot_startPointYTagValueChanged(QVariant,int)", false },
    { "viTagId", "slot_ViTagValueChanged(QVariant,int)", false },
    { "widTagId", "slot_WidTagValueChanged(QVariant,int)", false },
    { "minValueTagId", "slot_minTagValueChanged(QVariant,int)", false },
    { "maxValueTagId", "slot_maxTagValueChanged(QVariant,int)", false },
    { "x1TagId", "slot_x1TagValueChanged(QVariant,int)", true },
    { "y1TagId", "slot_y1TagValueChanged(QVariant,int)", true },
    { "x2TagId", "slot_x2TagValueChanged(QVariant,int)", true },
    { "y2TagId", "slot_y2TagValueChanged(QVariant,int)", true },
    { "xMinTagId", "slot_xMinTagValueChanged(QVariant,int)", false },
    { "xMaxTagId", "slot_xMaxTagValueChanged(QVariant,int)", false },
    { "leftYMinTagId", "slot_leftMinTagValueChanged(QVariant,int)", false },
    { "leftYMaxTagId", "slot_leftMaxTagValueChanged(QVariant,int)", false },
    { "rightYMinTagId", "slot_rightMinTagValueChanged(QVariant,int)", false },
    { "rightYMaxTagId", "slot_rightMaxTagValueChanged(QVariant,int)", false },
    { "Y3MinTagId", "slot_Y3MinTagValueChanged(QVariant,int)", false },
    { "Y3MaxTagId", "slot_Y3MaxTagValueChanged(QVariant,int)", false },
    { "Y4MinTagId", "slot_Y4MinTagValueChanged(QVariant,int)", false },
    { "Y4MaxTagId", "slot_Y4MaxTagValueChanged(QVariant,int)", false },
    { "oscilloTagId", "slot_oscilloTagValueChanged(QVariant,int)", false },
    { "visibleTagId", "slot_visibleTagValueChanged(QVariant,int)", false },
    { "timeTagId", "slot_timeTagValueChanged(QVariant,int)", false },
    { "fileTagId", "slot_fileTagValueChanged(QVariant,int)", false },
    { "currentCellRowTagId", "slot_currentRowTagChanged(QVariant,int)", false },
    { "currentCellColTagId", "slot_currentColTagChanged(QVariant,int)", false },
    { "rulerWidthTagId", "slot_rulerWidthTagValueChanged(QVariant,int)", false },
    { "rulerPositionTagId", "slot_rulerPositionTagValueChanged(QVariant,int)", false },
    { "moveRulerTagId", "slot_moveRulerTagValueChanged(QVariant,int)", false },
    { "itemXPosTagId", "slot_graphicsViewXPosTagValueChanged(QVariant,int,int)", false },
    { "itemYPosTagId", "slot_graphicsViewYPosTagValueChanged(QVariant,int,int)", false },
    { "itemWidthTagId", "slot_graphicsViewWidthTagValueChanged(QVariant,int,int)", false },
    { "itemHeightTagId", "slot_graphicsViewHeightTagValueChanged(QVariant,int,int)", false },
    { "itemRotateTagId", "slot_graphicsViewRotateTagValueChanged(QVariant,int,int)", false },
    { "prevPageTagId", "slot_prevPageTagValueChanged(QVariant,int)", false },
    { "nextPageTagId", "slot_nextPageTagValueChanged(QVariant,int)", false },
    { "pauseTagId", "slot_pauseTagValueChanged(QVariant,int)", false },
    { "signalPauseTagId", "slot_signalPauseTagValueChanged(QVariant,int)", false },
    { "previousDayId", "slot_previousDayTagValueChanged(QVariant,int)", false },
    { "todayId", "slot_todayTagValueChanged(QVariant,int)", false },
    { "nextDayId", "slot_nextDayTagValueChanged(QVariant,int)", false },
    { "lastPageId", "slot_lastPageTagValueChanged(QVariant,int)", false },
    { "nextPageId", "slot_nextPageTagValueChanged(QVariant,int)", false },
    { "lastPartId", "slot_lastPartTagValueChanged(QVariant,int)", false },
    { "nextPartId", "slot_nextPartTagValueChanged(QVariant,int)", false },
    { "displayTagId", "slot_dispalyTagValueChanged(QVariant,int)", false },
    { "clearTrendTagId", "slot_clearTrendTagValueChanged(QVariant,int)", false },
    { "startTagId", "slot_startTagValueChanged(QVariant,int)", false },
};

// A slot may take fewer arguments than its signal, as Qt drops the trailing ones; that lets the
// two-argument slots of the table connect to this signal.
const char kUpdateSignal[] = "update(QVariant,int,int)";

// The properties whose tag an item shows (its value, or where a line ends or
// a picture stands): while that tag is offline the item shows it offline.
// Limit, animation and control tags do not count.
constexpr const char *kShownTagProperties[] = {
    "tagId",         "x1TagId",       "y1TagId",          "x2TagId",           "y2TagId",
    "itemXPosTagId", "itemYPosTagId", "itemWidthTagId",   "itemHeightTagId",   "itemRotateTagId",
};

bool isShownTagProperty(const QString &property)
{
    for (const char *name : kShownTagProperties) {
        if (property == QLatin1String(name))
            return true;
    }
    return false;
}

void connectOffline(TagObj *relay, QObject *item, int tagId)
{
    // Several properties of an item may name one tag. With x1TagId and y1TagId both 12, the second
    // connect is refused and each change still reaches the item once.
    QObject::connect(relay, SIGNAL(offlineChanged(bool,int)), item, SLOT(slot_tagOfflineChanged(bool,int)),
                     Qt::UniqueConnection);
    // A connection brings only later emissions, so a present outage is handed over here. This also
    // happens when the connection already existed, so the item can be told of the same outage more
    // than once.
    if (relay->isOffline())
        QMetaObject::invokeMethod(item, "slot_tagOfflineChanged", Q_ARG(bool, true), Q_ARG(int, tagId));
}

// The item hears its tag go offline and come back; a tag already offline
// shows at once. An item whose value slot is the base's empty one does not
// show the tag at all.
void bindOffline(TagObj *relay, QObject *item, const QString &property, const QByteArray &slot, int tagId)
{
    if (!isShownTagProperty(property) || !item->inherits("AbstractShapeItem"))
        return;
    const QMetaObject *meta = item->metaObject();
    // The lookup searches the most derived class first, and enclosingMetaObject gives the class
    // that declares the slot found. AbstractItem there means that no subclass on the way declares
    // the slot itself.
    const QMetaMethod value = meta->method(meta->indexOfSlot(slot.constData()));
    if (!value.isValid() || qstrcmp(value.enclosingMetaObject()->className(), "AbstractItem") == 0)
        return;
    connectOffline(relay, item, tagId);
}

// Connects the relay's three-argument update to a slot of the item when the
// item has that slot (checked first, so a missing slot raises no warning).
bool connectUpdate(TagObj *relay, QObject *item, const QByteArray &slot, Qt::ConnectionType type)
{
    if (item->metaObject()->indexOfSlot(slot.constData()) < 0)
        return false;
    const int signal = relay->metaObject()->indexOfSignal(kUpdateSignal);
    const int method = item->metaObject()->indexOfMethod(slot.constData());
    // The result is also false when Qt::UniqueConnection finds the pair already connected, so
    // false does not by itself mean a missing slot.
    return QObject::connect(relay, relay->metaObject()->method(signal), item, item->metaObject()->method(method),
                            type);
}

} // namespace

// The lookup must hold a callable, since calling an empty std::function throws. It may return null
// for an id; each bind method checks for that.
TagBindings::TagBindings(RelayLookup relayOf)
    : m_relayOf(std::move(relayOf))
{
}

// The value may be anything QVariant converts to an int: the string "12" looks up tag 12, while
// "abc" gives null without a lookup. Of the negative ids only -1 is stopped here.
TagObj *TagBindings::relayFor(const QObject *item, const QVariant &value) const
{
    bool ok = false;
    const int tagId = value.toInt(&ok);
    if (!ok || !item || tagId == -1)
        return nullptr;
    return m_relayOf(tagId);
}

bool TagBindings::bindProperty(QObject *item, const QString &property, const QVariant &value) const
{
    TagObj *relay = relayFor(item, value);
    if (!relay)
        return false;
    // For "offsetXTagId" this gives slot_offsetXTagIdChanged(QVariant,int,int). If the item lacks
    // it, the table offers slot_offsetXTagValueChanged(QVariant,int), connected queued.
    QByteArray slot = QStringLiteral("slot_%1Changed(QVariant,int,int)").arg(property).toLatin1();
    bool bound = connectUpdate(relay, item, slot, Qt::AutoConnection);
    for (const Alternative &alternative : kAlternatives) {
        if (!bound && property == QLatin1String(alternative.property)) {
            slot = alternative.slot;
            bound = connectUpdate(relay, item, slot, alternative.queued ? Qt::QueuedConnection : Qt::AutoConnection);
            break;
        }
    }
    // By now `slot` names the slot really connected, the item's own or the alternative, and
    // bindOffline decides by it whether the item shows the tag.
    if (bound)
        bindOffline(relay, item, property, slot, value.toInt());
    return bound;
}

// Unlike relayFor, this turns away every negative id. True means that a relay was found and the
// outage wiring was attempted.
bool TagBindings::bindWrittenTag(QObject *item, int tagId) const
{
    if (!item || !item->inherits("AbstractShapeItem") || tagId < 0)
        return false;
    TagObj *relay = m_relayOf(tagId);
    if (!relay)
        return false;
    connectOffline(relay, item, tagId);
    return true;
}

// Null items, other item classes and values without a usable id return quietly; the debug line is
// kept for a missing relay or a failed connect.
bool TagBindings::bindState(QObject *item, const QVariant &value) const
{
    if (!item || !item->inherits("AbstractShapeItem"))
        return false;
    bool ok = false;
    const int tagId = value.toInt(&ok);
    if (!ok || tagId == -1)
        return false;
    TagObj *relay = m_relayOf(tagId);
    // This is a plain connection with no check for duplicates: binding the same item and tag again
    // would deliver each state twice.
    if (relay && QObject::connect(relay, SIGNAL(updateState(int)), item, SLOT(slot_updateState(int))))
        return true;
    PANEL_DEBUG << "MainWindow" << "loadScreens" << "no state binding for" << item->objectName();
    return false;
}

bool TagBindings::bindSpecial(QObject *item, const QString &key, const QVariant &value) const
{
    TagObj *relay = relayFor(item, value);
    if (!relay)
        return false;
    // Any key other than "xyContorTagId" takes the datalog slot, so callers must pass only the
    // special keys.
    const QByteArray slot = key == QLatin1String("xyContorTagId") ? "slot_xyContorTagIdChanged(QVariant,int,int)"
                                                                  : "slot_datalogTimeTagValueChanged(QVariant,int,int)";
    return connectUpdate(relay, item, slot, Qt::AutoConnection);
}

// The curve must not be null, as connectUpdate reads its meta-object unchecked. For the ids 5, 5,
// 7 the unique connection leaves two connections, one for each tag.
void TagBindings::bindDynCurve(QObject *curve, const QList<int> &tagIds) const
{
    for (int tagId : tagIds) {
        if (TagObj *relay = m_relayOf(tagId)) {
            relay->setEventsEnabled(true);
            connectUpdate(relay, curve, "slot_dynCurveTagsIdChanged(QVariant,int,int)", Qt::UniqueConnection);
        }
    }
}

void TagBindings::bindReport(QObject *view, const QList<int> &tagIds) const
{
    for (int tagId : tagIds) {
        TagObj *relay = m_relayOf(tagId);
        // An id without a relay is skipped, and the remaining cells are still bound.
        if (!relay)
            continue;
        relay->setEventsEnabled(true);
        connectUpdate(relay, view, "slot_TagChanged(QVariant,int,int)", Qt::AutoConnection);
    }
}
