/*
 * Replays a stream of key and value records as a small state machine: a class id record makes an
 * object current, and the records after it configure that object until the next class id. load()
 * fixes the order: objects first, then groups, then connections, then finish(), because groups and
 * connections find their items through the ids the object pass registered. Those ids, the scenes
 * and the template items live in tables of the main window, which loaders of other screens fill
 * too. finish() starts further loaders for embedded screens, so loading is recursive.
 */
#include "ScreenLoader.h"

#include "AlarmView.h"
#include "AnimationItem.h"
#include "DateTimeField.h"
#include "EmbedScreenView.h"
#include "GraphicsProxyWidget.h"
#include "Group.h"
#include "MainWindow.h"
#include "NotAvailableNotice.h"
#include "PanelDebug.h"
#include "ReportView.h"
#include "ResourceStream.h"
#include "ScreenDialog.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "ShapeItemAnimation.h"
#include "TagBindings.h"
#include "TagFunctionPress.h"
#include "TagFunctionTarget.h"
#include "WidgetItemAnimation.h"
#include "XYCurve.h"
#include "DynCurve.h"

#include <QFile>
#include <QGraphicsItem>
#include <QSignalMapper>
#include <QWidget>
#include <QWriteLocker>

#include <algorithm>

// Diagnostics of the loader carry the main window's function.
#define LOADER_DEBUG PANEL_DEBUG << "MainWindow" << "loadScreens"

namespace {

// The class ids that startObject() handles itself; other ids go to the main window's createItem().
// The two animation ids belong to the item read before them and reach the factory when there is no
// current item.
enum ClassId { SceneClass = 1, HostClass = 2, ShapeAnimationClass = 3, WidgetAnimationClass = 4, GroupClass = 5 };

// Objects whose item carries its object id as item data 0 (default focus,
// operation records).
bool marksItemId(int classId)
{
    // With these ranges class 22 is marked and class 23 is not. The test runs on the class of the
    // latest class id record, so it has to be called while that object is still current.
    return classId == HostClass || (classId >= 15 && classId <= 22) || classId == 31 || classId == 37
        || (classId >= 39 && classId <= 41) || (classId >= 49 && classId <= 53);
}

// A gauge property and the value it takes when the gauge's records do not supply it. The key is a
// plain C string because setProperty() takes one.
struct GaugeDefault
{
    const char *key;
    QVariant value;
};

const GaugeDefault kGaugeDefaults[] = {
    { "majorBisection", 20 },
    { "minorBisection", 2 },
    { "intervalDisplay", true },
};

// Gives the QObject side of an item. The cast at the end is for items that inherit QObject
// separately from QGraphicsObject; an item with no QObject base gives null, so callers have to
// expect that.
QObject *objectOf(QGraphicsItem *item)
{
    if (QGraphicsObject *object = item->toGraphicsObject())
        return object;
    return dynamic_cast<QObject *>(item);
}

} // namespace

// Only remembers its arguments; load() does the work. The window is held by reference and has to
// outlive the loader.
ScreenLoader::ScreenLoader(MainWindow &window, int screenId)
    : m_window(window)
    , m_screenId(screenId)
{
}

QString ScreenLoader::resourceName() const
{
    return QStringLiteral(":/%1.sr").arg(m_screenId);
}

void ScreenLoader::load()
{
    // An id the project does not list is ignored without a message, and no table of the window is
    // touched.
    if (!m_window.m_project.screenIds.contains(m_screenId))
        return;
    QFile file(resourceName());
    if (!file.open(QIODevice::ReadOnly)) {
        LOADER_DEBUG << resourceName() << "cannot be opened, error" << file.error();
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    ResourceStream resource(bytes);
    QVariant objects;
    // The file holds two variants in a row, the object stream and then the connection table.
    // Without the first there is nothing to build. The second may be absent: being at the end
    // after the first one is normal and is not logged.
    if (!resource.readVariant(&objects)) {
        LOADER_DEBUG << resourceName() << "is damaged: no object stream";
        return;
    }
    readObjects(objects.toByteArray());
    // Has to wait for the whole object stream, since a group lists its members by id and a member
    // may come later in the stream than the group.
    resolveGroups();
    QVariant connections;
    if (resource.readVariant(&connections))
        readConnections(connections.toByteArray());
    else if (!resource.atEnd())
        LOADER_DEBUG << resourceName() << "is damaged: the connection table cannot be read";
    // Runs even if the object stream broke off or the connection table could not be read, so a
    // partly read screen is still finished with the objects it has.
    finish();
}

// ---- object stream ------------------------------------------------------------------------

void ScreenLoader::readObjects(const QByteArray &bytes)
{
    ResourceStream in(bytes);
    while (!in.atEnd()) {
        QString key;
        QVariant value;
        // Without lengths to skip by, a record that cannot be read ends the pass. Objects built so
        // far stay in the scene, and the last one may lack some of its properties.
        if (!in.readString(&key) || !in.readVariant(&value)) {
            LOADER_DEBUG << resourceName() << "is damaged at byte" << in.position() << "of its object stream;"
                         << "the screen ends at the object" << m_lastObjectId;
            return;
        }
        handleRecord(key, value);
    }
}

// Applies one record to the current object. The order of records carries meaning: the class id
// creates the object, its id registers it, and the rest configure it.
void ScreenLoader::handleRecord(const QString &key, const QVariant &value)
{
    if (key == QLatin1String("classId")) {
        startObject(value.toInt());
    } else if (key == QLatin1String("id")) {
        setObjectId(value.toInt());
    } else if (key == QLatin1String("isTemplate")) {
        // Despite the key's name the value is not a flag but the number of the template the item
        // belongs to.
        if (m_currentItem)
            markTemplate(value.toInt());
    } else if (key == QLatin1String("childIds")) {
        // Goes to the last group created, not to the current object. The group is only noted here;
        // resolveGroups() puts the members in. Turning off child event handling lets the members
        // receive their own events.
        if (m_lastGroup) {
            m_lastGroup->setHandlesChildEvents(false);
            m_lastGroup->setChildIds(value.toString());
            m_groups.append(m_lastGroup);
        }
    } else if (key == QLatin1String("xyContorTagId") || key == QLatin1String("logTimeTag")) {
        // These two keys end here: they are bound to a tag but not set as a property of the
        // object.
        m_window.m_tagBindings->bindSpecial(m_currentObject, key, value);
    } else if (key == QLatin1String("xyArrayInfo")) {
        if (auto *curve = qobject_cast<XYCurve *>(m_currentObject))
            curve->slot_setXYArrayTags(value.toByteArray());
    } else if (key == QLatin1String("opacity") || key == QLatin1String("zValue")) {
        if (m_currentItem) {
            // The value passes through single precision, so 0.3 is set as about 0.300000012.
            // Comparing it with the double from the resource would fail.
            const qreal narrowed = qreal(float(value.toDouble()));
            if (key == QLatin1String("opacity"))
                m_currentItem->setOpacity(narrowed);
            else
                m_currentItem->setZValue(narrowed);
        }
        return;   // no property, no gauge defaults
    } else {
        // Binding does not replace setting: a bound key also goes on to handleGeneral(), so the
        // object holds the tag id as a property as well.
        if (m_window.m_boundTagIdProperties.contains(key))
            m_window.m_tagBindings->bindProperty(m_currentObject, key, value);
        handleGeneral(key, value);
    }
    applyGaugeDefaults();
}

void ScreenLoader::startObject(int classId)
{
    m_lastClassId = classId;
    // The supplied keys belong to one object. Left over from an earlier gauge, they would hold
    // back defaults the next gauge needs.
    m_gaugeKeys.clear();
    switch (classId) {
    case SceneClass:
        // The main window becomes the scene's parent and so owns it; the loader keeps a plain
        // pointer for the rest of the load.
        m_scene = new ScreenScene(&m_window);
        QObject::connect(m_scene, &ScreenScene::addRecord, &m_window, &MainWindow::slot_operationRecord);
        m_scene->setSceneRect(0, 0, m_window.m_screenSize.width(), m_window.m_screenSize.height());
        if (m_window.m_mainView)
            m_scene->setFont(m_window.m_mainView->font());
        {
            // The inner block releases the lock right after the insert. Held longer, it would meet
            // the lock setObjectId() takes for each item.
            const QWriteLocker tables(&m_window.m_screenTablesLock);
            // The scene is registered before its objects are read. finish() relies on this to tell
            // that a screen is already being loaded when screens embed each other.
            m_window.m_loadedScenes.insert(m_screenId, m_scene);
        }
        m_window.m_loadedScreenFlags.insert(m_screenId, true);
        // A popup's title is a translation key, "7_title" for screen 7.
        if (m_window.m_project.popupScreenIds.contains(m_screenId))
            m_scene->setTitle(QStringLiteral("%1_title").arg(m_screenId));
        // The scene is a current object without an item: its property records apply, but its id,
        // opacity or template records register and change nothing in the item tables.
        m_currentItem = nullptr;
        m_currentObject = m_scene;
        return;
    case HostClass:
    case GroupClass:
        if (!m_scene) {
            // Nothing before the screen's scene has a place to live.
            LOADER_DEBUG << resourceName() << "object of class" << classId << "before the scene is dropped";
            // Both pointers are cleared so that the dropped object's remaining records do not land
            // on the object before it.
            m_currentItem = nullptr;
            m_currentObject = nullptr;
            return;
        }
        if (classId == HostClass) {
            // The host comes before its widget in the stream. It stays pending, collecting its own
            // id, template and opacity records, until startFactoryObject() puts the widget in or
            // drops it.
            m_pendingHost = new GraphicsProxyWidget;
            m_scene->addItem(m_pendingHost);
            m_currentItem = m_pendingHost;
            m_currentObject = m_pendingHost;
        } else {
            m_lastGroup = new Group;
            m_scene->addItem(m_lastGroup);
            m_currentItem = m_lastGroup;
            m_currentObject = m_lastGroup;
        }
        return;
    case ShapeAnimationClass:
    case WidgetAnimationClass:
        if (m_currentItem) {
            auto *owner = dynamic_cast<AnimationItem *>(m_currentItem);
            if (!owner)
                return;
            QObject *target = objectOf(m_currentItem);
            ShapeItemAnimation *animation = classId == ShapeAnimationClass ? new ShapeItemAnimation(target)
                                                                            : new WidgetItemAnimation(target);
            owner->setAnimation(animation);
            // From here property records go to the animation, while m_currentItem stays the
            // animated item, so an opacity or zValue record still reaches the item.
            m_currentObject = animation;
            return;
        }
        break;
    default:
        break;
    }
    startFactoryObject(classId);
}

// Removes a host that will get no widget. The window's tables hold bare pointers to it, so its
// entries have to go before it is deleted.
void ScreenLoader::dropPendingHost()
{
    if (!m_pendingHost)
        return;
    // The host's id is still the last one read. The comparison keeps the entry if another item is
    // registered under that id.
    if (m_window.m_itemsById.value(m_lastObjectId) == m_pendingHost) {
        const QWriteLocker tables(&m_window.m_screenTablesLock);
        m_window.m_itemsById.remove(m_lastObjectId);
    }
    auto templates = m_window.m_templateItems.find(m_pendingTemplateId);
    if (templates != m_window.m_templateItems.end())
        templates.value().removeAll(m_pendingHost);
    // Qt takes a deleted item out of its scene, so no removeItem() is needed first.
    delete m_pendingHost;
    m_pendingHost = nullptr;
}

// Creates an object through the main window's factory and finds it a place: a widget goes into the
// pending host or is already a child of another widget, an item goes straight into the scene. What
// fits neither is deleted, and the null current object makes handleGeneral() skip its records.
void ScreenLoader::startFactoryObject(int classId)
{
    QObject *object = m_window.createItem(m_scene, classId, m_pendingTemplateId);
    if (!object) {
        dropPendingHost();
        m_currentItem = nullptr;
    } else if (object->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(object);
        if (auto *view = qobject_cast<EmbedScreenView *>(widget)) {
            // Only collected here. The screens they show are loaded in finish(), once this
            // screen's own objects and connections are done.
            m_embeddedViews.append(view);
        } else if (widget->parent()) {
            // A plug-in's widget shown over the screen, a child of the main
            // container: a host before it stays empty.
            dropPendingHost();
            // The widget is no scene item, so its id is not entered in the item table and opacity
            // or zValue records have nothing to act on.
            m_currentItem = nullptr;
        } else if (m_pendingHost) {
            // Qt gives key focus and input method text only to items with these flags, and the
            // host is the item that takes them for the widget inside.
            if (widget->inherits("RecipeView"))
                m_pendingHost->setFlags(m_pendingHost->flags() | QGraphicsItem::ItemIsFocusable
                                        | QGraphicsItem::ItemAcceptsInputMethod);
            m_pendingHost->setWidget(widget);
            // A cached host is redrawn from its pixmap until its content changes; widgets marked
            // isCustom are painted anew each time.
            m_pendingHost->setCacheMode(widget->property("isCustom").toBool() ? QGraphicsItem::NoCache
                                                                              : QGraphicsItem::DeviceCoordinateCache);
        } else if (!widget->parent()) {
            // A widget needs its host: without one nothing would own it.
            LOADER_DEBUG << resourceName() << "widget of class" << classId << "without a host is dropped";
            delete widget;
            object = nullptr;
            m_currentItem = nullptr;
        }
    } else {
        // QObject and QGraphicsItem are unrelated bases, so only a dynamic cast can get from one
        // to the other. It gives null for an object that is not an item.
        auto *item = dynamic_cast<QGraphicsItem *>(object);
        if (!item || !m_scene) {
            LOADER_DEBUG << resourceName() << "item of class" << classId << "before the scene is dropped";
            delete object;
            object = nullptr;
            m_currentItem = nullptr;
        } else {
            m_currentItem = item;
            m_scene->addItem(item);
            if (object->inherits("AlarmView") && m_window.m_project.popupScreenIds.contains(m_screenId)) {
                auto *view = static_cast<AlarmView *>(object);
                m_window.m_alarmPopupScreenId = m_screenId;
                view->setScreenId(m_screenId);
                // Queued, so that the window's slot runs from the event loop and not inside the
                // view's own emit. The same holds for autoHide below.
                QObject::connect(view, &AlarmView::autoShow, &m_window, &MainWindow::slot_alarmViewAutoShow,
                                 Qt::QueuedConnection);
                QObject::connect(view, &AlarmView::autoHide, &m_window, &MainWindow::slot_alarmViewAutoHide,
                                 Qt::QueuedConnection);
            }
        }
    }
    // The scene reads item data 0 to look up the control name when it records a press in such a
    // view. The id is the last one read, which for a hosted widget is its host's.
    if (object && m_currentItem && (object->inherits("OperationRecordView") || object->inherits("RecipeView")))
        m_currentItem->setData(0, m_lastObjectId);
    // The template number and the host are used up by this object; kept, they would be applied to
    // the next one.
    m_pendingTemplateId = -1;
    m_pendingHost = nullptr;
    m_currentObject = object;
}

void ScreenLoader::setObjectId(int id)
{
    m_lastObjectId = id;
    // The scene and dropped objects have no item. Their number is still kept, since text keys and
    // log messages use it.
    if (m_currentItem) {
        const QWriteLocker tables(&m_window.m_screenTablesLock);
        m_window.m_itemsById.insert(id, m_currentItem);
        if (marksItemId(m_lastClassId))
            m_currentItem->setData(0, id);
    }
    // These classes start with translation keys built from their id: an object of class 20 with id
    // 42 gets "42_text" and "42_onText". The scene's retranslateItems() later swaps keys for
    // texts. A library record read afterwards replaces the key.
    switch (m_lastClassId) {
    case 13:
    case 30:
        setTextKey("text", QStringLiteral("%1_text"), id);
        break;
    case 20:
    case 21:
        setTextKey("text", QStringLiteral("%1_text"), id);
        setTextKey("onText", QStringLiteral("%1_onText"), id);
        break;
    case 29:
        setTextKey("label", QStringLiteral("%1_label"), id);
        setTextKey("unitLabel", QStringLiteral("%1_unitLabel"), id);
        break;
    default:
        break;
    }
}

void ScreenLoader::setTextKey(const char *property, const QString &pattern, int number)
{
    if (m_currentObject)
        m_currentObject->setProperty(property, pattern.arg(number));
}

void ScreenLoader::markTemplate(int templateId)
{
    // Remembered for the next factory object: when a host is the template item, the widget that
    // follows is created with the same template number.
    m_pendingTemplateId = templateId;
    m_window.m_templateItems[templateId].append(m_currentItem);
    if (m_currentObject)
        m_currentObject->setProperty("isTemplate", true);
    // Template items live outside any scene until a screen that uses the template takes them in.
    if (m_scene && m_currentItem->scene() == m_scene && !m_currentItem->group())
        m_scene->removeItem(m_currentItem);
}

void ScreenLoader::handleGeneral(const QString &key, const QVariant &value)
{
    if (!m_currentObject)
        return;
    // A text library entry takes the place of the object's own key: library id 5 gives
    // "T_5_Entry", while 0 or less leaves the key as it was. Each of these records sets the key
    // anew, so the last one read wins.
    if (key == QLatin1String("textLibraryId") && value.toInt() > 0)
        setTextKey("text", QStringLiteral("T_%1_Entry"), value.toInt());
    else if (key == QLatin1String("buttonMode") && value.toInt() == 0)
        setTextKey("text", QStringLiteral("%1_text"), m_lastObjectId);
    else if (key == QLatin1String("onTextLibraryId") && value.toInt() > 0)
        setTextKey("onText", QStringLiteral("T_%1_Entry"), value.toInt());
    if (m_window.m_stateTagIdProperties.contains(key))
        m_window.m_tagBindings->bindState(m_currentObject, value);
    // The font family is mapped first and the result is scaled for the display. The steps before
    // and after this line work with the unscaled value from the resource.
    const QVariant scaled = m_window.m_displayScaling.scale(key, m_window.m_shownFontFamily.shownValue(key, value));
    const bool set = m_currentObject->setProperty(key.toLatin1().constData(), scaled);
    // Comes after setProperty() because it reads state back from the object, such as a report's
    // tags or a field's unit type.
    afterProperty(key, value);
    if (!set)
        LOADER_DEBUG << resourceName() << "object" << m_lastObjectId << m_currentObject->metaObject()->className()
                     << "has no property" << key << "- kept as a dynamic property:" << value;
}

void ScreenLoader::afterProperty(const QString &key, const QVariant &value)
{
    QObject *object = m_currentObject;
    if (key == QLatin1String("writeTagMode")) {
        // inherits() is also true for derived classes, so word buttons need a test of their own to
        // be kept out.
        if (object->inherits("BitButton") && !object->inherits("WordButton") && value.toInt() == 5) {
            m_window.m_hasScreenButtons = true;
            QObject::connect(object, SIGNAL(setScreen(QString)), &m_window, SLOT(ActivateScreen(QString)));
        }
    } else if (key == QLatin1String("reportId")) {
        if (auto *report = qobject_cast<ReportView *>(object)) {
            m_window.m_reportViews.insert(value.toInt(), report);
            QList<int> tagIds;
            report->getTagIds(tagIds);
            m_window.m_tagBindings->bindReport(report, tagIds);
        }
    } else if (auto *curve = qobject_cast<DynCurve *>(object)) {
        // Its tags are known once the lines and the tag keys are read; each
        // such key binds what is known by then.
        static const char *const kDynCurveTagKeys[] = { "dynCurveData", "typeControlTag", "dynCurveRotationTag",
                                                         "startPointX", "startPointY" };
        for (const char *tagKey : kDynCurveTagKeys) {
            if (key == QLatin1String(tagKey))
                m_window.m_tagBindings->bindDynCurve(curve, curve->boundTagIds());
        }
    } else if (key == QLatin1String("numUnit")) {
        // The unit text is replaced by a key such as "42_numUnit", which makes it translatable.
        // The unit type is read from the object, so its record has to come before this one.
        if (object->inherits("NumberIOField") && !value.toString().isEmpty()
            && object->property("numUnitType").toInt() == 9)
            setTextKey("numUnit", QStringLiteral("%1_numUnit"), m_lastObjectId);
    }
    if (object->inherits("Gauge"))
        m_gaugeKeys.insert(key);
}

void ScreenLoader::applyGaugeDefaults()
{
    // A gauge's missing keys get these defaults, not its constructor's values.
    if (!m_currentObject || !m_currentObject->inherits("Gauge"))
        return;
    // Runs after nearly every record of a gauge, starting with its class id. A gauge that supplies
    // majorBisection 10 first gets 20, then 10, and keeps 10 because the key is by then in
    // m_gaugeKeys.
    for (const GaugeDefault &d : kGaugeDefaults) {
        if (!m_gaugeKeys.contains(QLatin1String(d.key)))
            m_currentObject->setProperty(d.key, d.value);
    }
}

void ScreenLoader::resolveGroups()
{
    for (Group *group : qAsConst(m_groups)) {
        // A list such as "12,13," gives the two ids 12 and 13; empty parts are skipped.
        const QStringList parts = group->childIds().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            QGraphicsItem *member = m_window.m_itemsById.value(part.toInt());
            // The id table spans the screens loaded so far, so a member has to be in the group's
            // own scene. Template items taken out of the scene fail this test too and are logged.
            if (member && member != group && member->scene() == group->scene())
                group->addToGroup(member);
            else
                LOADER_DEBUG << "addToGroup" << m_screenId << m_lastObjectId << part;
        }
    }
    // Timed paths start once every group holds its members: any item's path,
    // not only a group's, runs from the screen's load.
    if (!m_scene)
        return;
    const QList<QGraphicsItem *> items = m_scene->items();
    for (QGraphicsItem *item : items) {
        auto *owner = dynamic_cast<AnimationItem *>(item);
        if (auto *animation = owner ? dynamic_cast<ShapeItemAnimation *>(owner->animation()) : nullptr)
            animation->startPathMovement();
    }
}

// ---- connection table -----------------------------------------------------------------------

void ScreenLoader::readConnections(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    ResourceStream in(bytes);
    while (!in.atEnd()) {
        qint32 senderId = 0;
        QString signal;
        QString slot;
        QString arguments;
        // A record is four fields in this order. One that cannot be read ends the table, and the
        // events wired before it stay wired.
        if (!in.readInt(&senderId) || !in.readString(&signal) || !in.readString(&slot) || !in.readString(&arguments)) {
            LOADER_DEBUG << resourceName() << "has a damaged connection table at byte" << in.position();
            return;
        }
        connectRecord(senderId, signal, slot, arguments);
    }
    emitBoundPages();
}

// Wires one event by Qt's string-based connect, as signal and slot names are known only at run
// time. Returns whether the event was wired; readConnections() goes on either way.
bool ScreenLoader::connectRecord(int senderId, const QString &signal, QString slot, QString arguments)
{
    QObject *sender = nullptr;
    // Sender -1 stands for the screen itself, whose events come from its scene.
    if (senderId == -1) {
        sender = m_scene;
    } else {
        QGraphicsItem *item = m_window.m_itemsById.value(senderId);
        if (!item) {
            // The record is skipped; the events after it are still wired.
            LOADER_DEBUG << resourceName() << "event of an unknown sender" << senderId << signal << slot << arguments;
            return false;
        }
        // The events of a hosted widget come from the widget, not from the proxy item registered
        // under the id.
        sender = item->type() == QGraphicsProxyWidget::Type ? static_cast<QGraphicsProxyWidget *>(item)->widget()
                                                             : objectOf(item);
    }
    if (!sender)
        return false;
    if (slot.startsWith(QLatin1String("script_"))) {
        // Cuts off the seven characters of "script_" and makes the name the first argument:
        // "script_Start" with "1,2" becomes execScript with "Start,1,2", and without arguments
        // just "Start".
        const QString script = slot.mid(7);
        arguments = arguments.isEmpty() ? script : QStringLiteral("%1,%2").arg(script, arguments);
        slot = QStringLiteral("execScript");
    }
    // Qt's SIGNAL() and SLOT() macros put the digits 2 and 1 before a signature. Built from
    // strings, the signatures need them added by hand.
    const QByteArray signalSignature = "2" + signal.toUtf8();
    // A function this runtime lacks tells the operator so when the event comes.
    if (!NotAvailableNotice::targetHas(&m_window, slot, !arguments.isEmpty()))
        return NotAvailableNotice::wire(sender, signalSignature, slot);
    // A target slot takes either nothing or one string that holds all its arguments, separated by
    // commas.
    const QByteArray slotSignature =
        "1" + slot.toUtf8() + (arguments.isEmpty() ? QByteArray("()") : QByteArray("(const QString &)"));
    if (arguments.isEmpty())
        return QObject::connect(sender, signalSignature.constData(), &m_window, slotSignature.constData());
    // The signal does not carry the record's arguments, so a mapper adds them: signal, map(),
    // mapped(QString), slot. Each record needs its own mapper, because a mapper holds one string
    // per sender and a second event of that sender would overwrite it.
    auto *mapper = new QSignalMapper(&m_window);
    m_window.m_signalMappers[sender].append(mapper);
    // A function that writes a tag makes its item show that tag's outage and
    // refuse a press during it, as an item bound to the tag does.
    const int writtenTag = TagFunctionTarget::writtenTag(slot, arguments);
    bool wired = false;
    if (writtenTag != -1) {
        if (m_window.m_tagBindings)
            m_window.m_tagBindings->bindWrittenTag(sender, writtenTag);
        // The press object stands between the sender and the mapper, so the signal goes to pass()
        // instead of straight to map().
        wired = QObject::connect(sender, signalSignature.constData(), new TagFunctionPress(sender, writtenTag, mapper),
                                 SLOT(pass()));
    } else {
        wired = QObject::connect(sender, signalSignature.constData(), mapper, SLOT(map()));
    }
    if (!wired)
        LOADER_DEBUG << sender->metaObject()->className() << signalSignature << slotSignature << arguments
                     << resourceName() << senderId << slot;
    // ShowPopup has more than the page in its arguments: "7,1" has to be cut to "7", as toInt() on
    // the whole string would give 0.
    const QString page = slot == QLatin1String("ShowPopup") ? arguments.section(QLatin1Char(','), 0, 0) : arguments;
    m_boundPages.append(page.toInt());
    mapper->setMapping(sender, arguments);
    return QObject::connect(mapper, SIGNAL(mapped(QString)), &m_window, slotSignature.constData());
}

void ScreenLoader::emitBoundPages()
{
    for (EmbedScreenView *view : qAsConst(m_embeddedViews))
        m_boundPages.append(view->screenId());
    // The start screen also carries the project's own list of bound screens, each added only if it
    // is not there yet.
    if (m_screenId == m_window.m_startScreenId) {
        for (int id : qAsConst(m_window.m_project.boundScreenIds)) {
            if (!m_boundPages.contains(id))
                m_boundPages.append(id);
        }
    }
    emit m_window.setBindPagesOfPageId(m_screenId, m_boundPages);
}

// ---- finishing ------------------------------------------------------------------------------

void ScreenLoader::finish()
{
    // Lets the auto-hide timer of a modal popup scene close the shared popup dialog.
    if (m_scene && m_scene->isModal() && m_window.m_project.popupScreenIds.contains(m_screenId) && m_window.m_popupDialog)
        QObject::connect(m_scene, &ScreenScene::aboutToHide, m_window.m_popupDialog, &ScreenDialog::slot_autoHide);
    if (!m_embeddedViews.isEmpty()) {
        m_window.m_embeddedViews.insert(m_screenId, m_embeddedViews);
        for (EmbedScreenView *view : qAsConst(m_embeddedViews)) {
            const int embedded = view->screenId();
            if (!m_window.m_project.screenIds.contains(embedded))
                continue;
            // Set before the embedded screen is loaded, and also for one that another screen has
            // loaded already.
            view->setHostScene(m_scene);
            // A ring of embedding screens ends: each is loaded from its scene record on.
            if (!m_window.m_loadedScenes.contains(embedded))
                m_window.loadScreens(embedded);
        }
    }
    if (!m_scene)
        return;
    // Replaces the font taken from the main view in startObject() with the scene's font for the
    // current language.
    m_scene->setFont(m_scene->languageFont());
    if (m_screenId != m_window.m_startScreenId)
        m_scene->retranslateItems(m_scene->items());
    // Fills the date and time fields at once instead of at their next tick. The list belongs to
    // the window, so fields of other screens are refreshed along with these.
    for (DateTimeField *field : m_window.m_polled.dateTimeFields.items())
        field->slot_timeout();
}
