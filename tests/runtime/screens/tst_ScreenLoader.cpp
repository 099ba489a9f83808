/*
 * Opens small projects described in JSON and checks what the window has made of them. The helpers
 * at the top build objects, screens and connection records; open() adds one tag and passes the
 * description to the test bed, which returns the MainWindow whose scenes, items, signals and log
 * lines the tests then inspect. The start screen is already loaded when open() returns, so tests
 * that watch a load as it happens leave it empty, attach a spy or a log, and then call
 * loadScreens(2). cleanup() closes the bed after each test and data row.
 */
#include "EmbedScreenView.h"
#include "GraphicsProxyWidget.h"
#include "Group.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "PanelRootDir.h"
#include "ProjectJsonPair.h"
#include "RuntimeWindowBed.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "ScriptThread.h"
#include "StreamVersion.h"
#include "Table.h"
#include "TagObj.h"
#include "TextField.h"
#include "UserView.h"

#include <QJsonArray>
#include <QSignalMapper>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include <memory>

namespace {

// Id of the screen that is loaded and shown once the project is open; other screens load on
// request or because a loaded screen embeds them.
constexpr int kStart = 1;

// Lists of [key, value] pairs (a list, so that one pair is not taken for the whole array).
using Pairs = QList<QJsonArray>;

// Keeps the pairs in the order given, each as an array of its own inside props, so the loader
// meets the properties in the order a test lists them.
QJsonObject object(int classId, int id, const Pairs &pairs = Pairs())
{
    QJsonArray props;
    for (const QJsonArray &p : pairs)
        props.append(p);
    return QJsonObject{ { "classId", classId }, { "id", id }, { "props", props } };
}

// A class 10 object of 40 by 20 at (10, 10). The extra pairs follow the geometry, so they are
// applied to an item that already has its size and place.
QJsonObject rect(int id, const Pairs &extra = Pairs())
{
    const Pairs props = Pairs{ pair("rect", QJsonObject{ { "rect", QJsonArray{ 0, 0, 40, 20 } } }),
                               pair("pos", QJsonObject{ { "point", QJsonArray{ 10, 10 } } }) }
        + extra;
    return object(10, id, props);
}

QJsonObject screen(int id, const QJsonArray &objects, const QJsonArray &connections = QJsonArray())
{
    return QJsonObject{ { "id", id }, { "objects", objects }, { "connections", connections } };
}

// The sender is an object id, or -1 for a signal that belongs to no object of the screen. The
// arguments are one comma-separated string, as in "12,100,40" for ShowPopup.
QJsonObject connection(int sender, const char *signal, const char *slot, const char *arguments)
{
    return QJsonObject{ { "sender", sender }, { "signal", signal }, { "slot", slot }, { "arguments", arguments } };
}

// Builds a screen resource by hand: the object stream and the connection stream, each a byte array
// wrapped in a QVariant, in that order. It serves the test that needs bytes the JSON description
// cannot express.
QByteArray resource(const QByteArray &objects, const QByteArray &connections = QByteArray())
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The version has to be set before the first write, because the encoding of a QVariant depends
    // on it.
    setProjectStreamVersion(out);
    out << QVariant(objects) << QVariant(connections);
    return bytes;
}

} // namespace

// The screen loader on builder-made projects: objects, hosts, groups,
// templates, text keys, dropped objects, embedded screens, the connection
// table and its bound pages, damaged resources; the factory's class ids and
// polled lists.
class tst_ScreenLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void loadsAScreen();
    void propertyRecords_data();
    void propertyRecords();
    void droppedObjectsLeaveNoTrace();
    void screenOutsideTheListLoadsNothing();
    void embeddedScreensLoadOnce();
    void leavingTheHostClearsTheEmbeddedScene();
    void connectionTableAndBoundPages();
    void unknownSenderSkipsOnlyItsRecord();
    void missingFunctionTellsWhy();
    void damagedObjectStreamEndsAtTheLastWholeRecord();
    void captionBindsValueAndState();
    void factory_data();
    void factory();
    void factoryListsCaptionsInOrder();
    void tagIdPropertyListsFillOnce();
    void objectNamesForRecords();

private:
    MainWindow *open(const QJsonArray &screens, const QJsonObject &extras = QJsonObject());

    // Declared before m_bed, so it is built first and destroyed last; if it is not valid,
    // initTestCase() fails and no test runs.
    PanelRootDir m_root;
    RuntimeWindowBed m_bed;
};

void tst_ScreenLoader::initTestCase()
{
    QVERIFY(m_root.isValid());
}

// QtTest calls this after each data row as well, so each open() starts from a closed bed. Window
// pointers must not be kept from one test to the next.
void tst_ScreenLoader::cleanup()
{
    m_bed.close();
}

// The extras go in first, so "screens" and "tags" replace entries of the same name in them. Each
// project gets the tag with id 5 named "Level", which captionBindsValueAndState() refers to by
// name. Callers check the result for null before using it.
MainWindow *tst_ScreenLoader::open(const QJsonArray &screens, const QJsonObject &extras)
{
    QJsonObject description = extras;
    description.insert("screens", screens);
    description.insert("tags", QJsonObject{ { "records", QJsonArray{ QJsonObject{
                                                { "id", 5 }, { "name", "Level" }, { "type", "uint16" },
                                                { "connection", 0 }, { "address", "1#200#-1" } } } } });
    return m_bed.open(description);
}

void tst_ScreenLoader::loadsAScreen()
{
    // The order counts: the class 36 widget goes into the class 2 host just before it. Group 16
    // lists two rectangles that stand earlier and the id 99, which no object has.
    const QJsonArray objects{
        rect(10),
        object(13, 11, { pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 60, 20 } } }) }),
        object(2, 12),
        object(36, 13),   // a user view, hosted by the object before
        rect(14),
        rect(15),
        object(5, 16, { pair("childIds", "14,15,99") }),
        rect(17, { pair("isTemplate", 9) }),
    };
    MessageLog log;
    MainWindow *window = open({ screen(kStart, objects) });
    QVERIFY(window);
    ScreenScene *scene = window->loadedScene(kStart);
    QVERIFY(scene);
    QCOMPARE(window->mainView()->scene(), scene);
    QCOMPARE(scene->sceneRect(), QRectF(0, 0, 800, 480));
    QCOMPARE(window->itemById(10)->scene(), scene);
    QCOMPARE(window->itemById(11)->type(), 65541);
    // The key; the start screen is translated by the language change.
    QCOMPARE(qobject_cast<TextField *>(window->itemById(11)->toGraphicsObject())->text(), QStringLiteral("11_text"));

    // Id 12 finds the proxy, not the widget inside it, and the proxy carries that id under data
    // key 0. The widget was described as object 13.
    auto *host = dynamic_cast<GraphicsProxyWidget *>(window->itemById(12));
    QVERIFY(host && qobject_cast<UserView *>(host->widget()));
    QCOMPARE(host->data(0).toInt(), 12);
    QCOMPARE(host->cacheMode(), QGraphicsItem::DeviceCoordinateCache);

    auto *group = dynamic_cast<Group *>(window->itemById(16));
    QVERIFY(group);
    QCOMPARE(group->childItems().size(), 2);
    QCOMPARE(window->itemById(14)->group(), group);
    // A QGraphicsItemGroup handles its children's events by default; here the children must go on
    // getting their own.
    QVERIFY(!group->handlesChildEvents());
    QCOMPARE(log.messages(QtDebugMsg, "addToGroup").size(), 1);   // 99 names no item

    // A template is found by its id like other items but belongs to no scene; it is listed under
    // the value of its isTemplate property, here 9.
    QGraphicsItem *templateItem = window->itemById(17);
    QCOMPARE(templateItem->scene(), nullptr);
    QCOMPARE(window->templateItems().value(9), QList<QGraphicsItem *>{ templateItem });
    QVERIFY(templateItem->toGraphicsObject()->property("isTemplate").isValid());
}

void tst_ScreenLoader::propertyRecords_data()
{
    QTest::addColumn<QJsonArray>("objects");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");       // the property afterwards
    QTest::addColumn<bool>("dynamic");         // kept as a dynamic property
    QTest::addColumn<int>("diagnostics");

    QTest::newRow("undeclared key: a dynamic property and a line")
        << QJsonArray{ rect(20, { pair("noSuchKey", 7) }) } << "noSuchKey" << QVariant(7) << true << 1;
    QTest::newRow("declared key") << QJsonArray{ rect(20, { pair("xRadius", 7) }) } << "xRadius" << QVariant(7)
                                  << false << 0;
    // An invalid QVariant as the value means that no property is compared; for opacity the test
    // reads the item's own opacity() instead.
    QTest::newRow("opacity: the item's, never a property")
        << QJsonArray{ rect(20, { pair("opacity", 0.25) }) } << "opacity" << QVariant() << false << 0;
    QTest::newRow("before the first classId: ignored")
        << QJsonArray{ QJsonObject{ { "records", QJsonArray{ QJsonValue(pair("noSuchKey", 1)) } } }, rect(20) }
        << "noSuchKey"
        << QVariant() << false << 0;
}

// Loads the objects of one row and looks at item 20: whether the key became a dynamic property,
// what value it has and how many "has no property" lines were logged.
void tst_ScreenLoader::propertyRecords()
{
    QFETCH(QJsonArray, objects);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, dynamic);
    QFETCH(int, diagnostics);
    QJsonObject described = screen(kStart, objects);
    // The row with a stray record turns off the scene record that is otherwise written first and
    // inserts its own at index 1. The order is then stray record, scene, rectangle, so the stray
    // property comes before any object exists.
    if (objects.first().toObject().contains("records")) {
        // The scene comes after the stray record.
        described.insert("scene", false);
        objects.insert(1, QJsonObject{ { "classId", 1 } });
        described.insert("objects", objects);
    }
    MessageLog log;
    MainWindow *window = open({ described });
    QVERIFY(window);
    QObject *item = window->itemById(20)->toGraphicsObject();
    QCOMPARE(item->dynamicPropertyNames().contains(key.toLatin1()), dynamic);
    // A property must not end up on the scene when it was meant for an item or came too early.
    QCOMPARE(window->loadedScene(kStart)->dynamicPropertyNames().size(), 0);
    if (value.isValid())
        QCOMPARE(item->property(key.toLatin1()), value);
    if (key == "opacity")
        QCOMPARE(window->itemById(20)->opacity(), 0.25);
    QCOMPARE(log.messages(QtDebugMsg, "has no property").size(), diagnostics);
}

// Class 57 yields no object. Object 31 is lost with its text, and 33 takes its host 32 with it, so
// of five records the two rectangles 30 and 34 remain. That 34 still gets its z value shows that
// the records after a failed object reach the right item.
void tst_ScreenLoader::droppedObjectsLeaveNoTrace()
{
    const QJsonArray objects{
        rect(30),
        object(57, 31, { pair("text", "lost") }),
        object(2, 32),
        object(57, 33),
        rect(34, { pair("zValue", 2.5) }),
    };
    MainWindow *window = open({ screen(kStart, objects) });
    QVERIFY(window);
    QVERIFY(window->itemById(30));
    QVERIFY(!window->itemById(31));
    QVERIFY(!window->itemById(32));   // the host of the failed widget is gone
    QCOMPARE(window->loadedScene(kStart)->items().size(), 2);
    QCOMPARE(window->itemById(34)->zValue(), 2.5);
}

void tst_ScreenLoader::screenOutsideTheListLoadsNothing()
{
    MessageLog log;
    // Screen 5 is described, but the project's own list names just the start screen. The request
    // below is refused before the resource is opened, so no log line mentions it.
    MainWindow *window = open({ screen(kStart, {}), screen(5, { rect(40) }) },
                              QJsonObject{ { "project", QJsonObject{ { "screens", QJsonArray{ kStart } } } } });
    QVERIFY(window);
    window->loadScreens(5);
    QVERIFY(!window->isScreenLoaded(5));
    QVERIFY(!window->itemById(40));
    QVERIFY(log.messages(QtDebugMsg, ":/5.sr").isEmpty());
}

void tst_ScreenLoader::embeddedScreensLoadOnce()
{
    // The two screens embed each other. Loading the start screen brings in screen 2, whose view
    // points back to the start screen; without a check for loaded screens this would never end.
    // The count of two scenes at the end proves that neither was loaded twice.
    const QJsonArray screens{
        screen(kStart, { object(54, 50, { pair("screenId", 2) }) }),
        screen(2, { object(54, 51, { pair("screenId", kStart) }), rect(52) }),
    };
    MainWindow *window = open(screens);
    QVERIFY(window);
    QVERIFY(window->isScreenLoaded(2));
    const QList<EmbedScreenView *> views = window->embeddedViews(kStart);
    QCOMPARE(views.size(), 1);
    // The view is a child widget of the main container, not an item of the scene, so its link to
    // the screen is hostScene().
    QCOMPARE(views.first()->parentWidget(), window->mainContainer());
    QCOMPARE(views.first()->hostScene(), window->loadedScene(kStart));
    QCOMPARE(window->embeddedViews(2).first()->hostScene(), window->loadedScene(2));
    QCOMPARE(window->findChildren<ScreenScene *>().size(), 2);
}

void tst_ScreenLoader::leavingTheHostClearsTheEmbeddedScene()
{
    const QJsonArray screens{
        screen(kStart, { object(54, 50, { pair("screenId", 3) }) }),
        screen(2, { rect(51) }),
        screen(3, { rect(52) }),
    };
    MainWindow *window = open(screens);
    QVERIFY(window);
    EmbedScreenView *view = window->embeddedViews(kStart).value(0);
    QVERIFY(view);
    // Activation finishes in the event loop, hence the waiting compare here and after
    // ActivateScreen(); the checks below would otherwise see the state before the change.
    QTRY_COMPARE(window->currentScreenId(), kStart);
    QCOMPARE(view->currentScene(), window->loadedScene(3));
    QVERIFY(window->loadedScene(3)->isVisible());

    window->ActivateScreen("2");
    QTRY_COMPARE(window->currentScreenId(), 2);
    // Leaving the host takes the shown scene out of the view, so scene 3 is no longer visible, but
    // the view keeps its host scene.
    QCOMPARE(view->currentScene(), nullptr);
    QCOMPARE(view->hostScene(), window->loadedScene(kStart));
    QVERIFY(!window->loadedScene(3)->isVisible());
}

void tst_ScreenLoader::connectionTableAndBoundPages()
{
    const QJsonArray objects{ rect(60), rect(61) };
    const QJsonArray connections{
        connection(60, "visibleChanged()", "script_pump", "1,2"),
        connection(61, "visibleChanged()", "ShowPopup", "12,100,40"),
        connection(-1, "changed(QList<QRectF>)", "ActivatePreviousScreen", ""),
    };
    // Screen 2 stays unloaded here, so the spy is attached before its connections are read and
    // sees the signal of that load.
    MainWindow *window = open({ screen(kStart, {}), screen(2, objects, connections) });
    QVERIFY(window);
    QSignalSpy bound(window, &MainWindow::setBindPagesOfPageId);
    MessageLog log;
    window->loadScreens(2);
    QCOMPARE(bound.count(), 1);
    QCOMPARE(bound.first().at(0).toInt(), 2);
    // The 12 is the first argument of the ShowPopup record; its other two numbers, 100 and 40, do
    // not appear among the bound pages.
    QCOMPARE(bound.first().at(1).value<QVector<int>>(), (QVector<int>{ 0, 12 }));
    QObject *pump = window->itemById(60)->toGraphicsObject();
    QCOMPARE(window->signalMappers(pump).size(), 1);
    // The test emits the mapped text itself instead of changing the item's visibility. The part
    // before the first comma is the function name and the rest its arguments, so "pump,1,2" is
    // queued as a program ending in "pump(1,2);".
    emit window->signalMappers(pump).first()->mapped(QStringLiteral("pump,1,2"));
    // The project names no script engine: the request waits in engine 0's queue.
    const QList<ScriptRequest> queued = window->scriptThread(0)->pendingRequests();
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued.first().name, QStringLiteral("pump"));
    QVERIFY(queued.first().program.endsWith(QStringLiteral("pump(1,2);")));
}

void tst_ScreenLoader::unknownSenderSkipsOnlyItsRecord()
{
    // No object has the id 77. Its record costs one log line and adds no page, so 30 is missing
    // from the bound pages, while the record after it is wired and contributes 31.
    const QJsonArray connections{
        connection(77, "visibleChanged()", "ShowPopup", "30"),
        connection(70, "visibleChanged()", "ShowPopup", "31,0,0"),
    };
    MainWindow *window = open({ screen(kStart, {}), screen(2, { rect(70) }, connections) });
    QVERIFY(window);
    QSignalSpy bound(window, &MainWindow::setBindPagesOfPageId);
    MessageLog log;
    window->loadScreens(2);
    QCOMPARE(log.messages(QtDebugMsg, "unknown sender").size(), 1);
    QCOMPARE(window->signalMappers(window->itemById(70)->toGraphicsObject()).size(), 1);
    QCOMPARE(bound.count(), 1);
    QCOMPARE(bound.first().at(1).value<QVector<int>>(), QVector<int>{ 31 });
}

// An event naming a function this runtime lacks tells the operator at the
// item, and the log says it once; the item's other events are wired as ever.
void tst_ScreenLoader::missingFunctionTellsWhy()
{
    const QJsonArray connections{
        connection(70, "visibleChanged()", "NoSuchFunction", "1"),
        connection(70, "visibleChanged()", "ShowPopup", "31,0,0"),
    };
    MainWindow *window = open({ screen(kStart, {}), screen(2, { rect(70) }, connections) });
    QVERIFY(window);
    MessageLog log;
    window->loadScreens(2);
    QGraphicsObject *item = window->itemById(70)->toGraphicsObject();
    QCOMPARE(window->signalMappers(item).size(), 1);
    // Two changes emit visibleChanged() twice and leave the item as visible as it was; the warning
    // must still be logged a single time.
    item->setVisible(!item->isVisible());
    item->setVisible(!item->isVisible());
    const QString notice = QStringLiteral("NoSuchFunction is not available on this panel");
    // The notice appears as a tooltip, which may need the event loop, so the test waits for it
    // before reading the text.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), notice);
    QCOMPARE(log.messages(QtWarningMsg, notice).size(), 1);
    // The tooltip is shared by the whole application and would otherwise stay open into the next
    // test.
    QToolTip::hideText();
}

void tst_ScreenLoader::damagedObjectStreamEndsAtTheLastWholeRecord()
{
    QByteArray objects;
    {
        QDataStream out(&objects, QIODevice::WriteOnly);
        setProjectStreamVersion(out);
        // The stream is a flat run of keys and values, where a classId starts a new object. The
        // scene (class 1) and object 80 are complete before the damage.
        out << QStringLiteral("classId") << QVariant(1);
        out << QStringLiteral("classId") << QVariant(10) << QStringLiteral("id") << QVariant(80);
        // A string list that claims 2^31 - 1 entries in a few bytes.
        out << QStringLiteral("templateIds") << quint32(QMetaType::QStringList) << qint8(0) << quint32(0x7fffffff)
            << QStringLiteral("1");
        out << QStringLiteral("classId") << QVariant(10) << QStringLiteral("id") << QVariant(81);
    }
    // Base64 carries the binary resource through the JSON text unchanged.
    const QJsonObject raw{ { "id", kStart }, { "raw", QString::fromLatin1(resource(objects).toBase64()) } };
    MessageLog log;
    MainWindow *window = open({ raw });
    QVERIFY(window);
    QVERIFY(window->isScreenLoaded(kStart));
    QVERIFY(window->itemById(80));
    // Object 81 is well formed, but behind the damage the reader no longer knows where a record
    // starts, so loading stops with what it has and the screen still counts as loaded.
    QVERIFY(!window->itemById(81));
    QCOMPARE(log.messages(QtDebugMsg, "is damaged at byte").size(), 1);
}

void tst_ScreenLoader::captionBindsValueAndState()
{
    // The first caption names its tag, and the loader turns "Level" into the id 5, as checked
    // below; -1 stands for no tag.
    const QJsonArray objects{ object(13, 90, { pair("tagId", "Level") }), object(13, 91, { pair("tagId", -1) }) };
    MainWindow *window = open({ screen(kStart, objects) });
    QVERIFY(window);
    TagObj *relay = window->tagRelay(5);
    QVERIFY(relay);
    QObject *caption = window->itemById(90)->toGraphicsObject();
    QObject *unbound = window->itemById(91)->toGraphicsObject();
    QCOMPARE(caption->property("tagId").toInt(), 5);
    // A disconnect succeeds only for a connection that was made.
    QVERIFY(QObject::disconnect(relay, SIGNAL(updateState(int)), caption, SLOT(slot_updateState(int))));
    QVERIFY(QObject::disconnect(relay, SIGNAL(update(QVariant, int, int)), caption,
                                SLOT(slot_tagIdChanged(QVariant, int, int))));
    // Null for signal and slot matches any connection between the two, so a false result means
    // that the unbound caption has none.
    QVERIFY(!QObject::disconnect(relay, nullptr, unbound, nullptr));
}

// An empty class name means that createItem() returns null for that id. The last column tells
// whether the new object is a child of the main container.
void tst_ScreenLoader::factory_data()
{
    QTest::addColumn<int>("classId");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("inMainContainer");

    QTest::newRow("12") << 12 << "Table" << false;
    QTest::newRow("35") << 35 << "AlarmBar" << false;
    QTest::newRow("54") << 54 << "EmbedScreenView" << true;
    QTest::newRow("57") << 57 << QString() << false;
    QTest::newRow("no plug-in offers 64") << 64 << QString() << false;
}

void tst_ScreenLoader::factory()
{
    QFETCH(int, classId);
    QFETCH(QString, className);
    QFETCH(bool, inMainContainer);
    MainWindow *window = open({ screen(kStart, {}) });
    QVERIFY(window);
    // The pointer deletes the object at the end of the test, before cleanup() closes the bed; a
    // QObject deleted this way also leaves its parent's list of children.
    std::unique_ptr<QObject> made(window->createItem(window->loadedScene(kStart), classId, -1));
    QCOMPARE(made ? QString::fromLatin1(made->metaObject()->className()) : QString(), className);
    if (made)
        QCOMPARE(made->parent() == window->mainContainer(), inMainContainer);
    QVERIFY(window->customWidgets().isEmpty());
}

void tst_ScreenLoader::factoryListsCaptionsInOrder()
{
    MainWindow *window = open({ screen(kStart, {}) });
    QVERIFY(window);
    // Class 13 captions are listed as they are made, even without a scene. The class 6 object
    // between them must neither appear in the list nor disturb the order.
    std::unique_ptr<QObject> first(window->createItem(nullptr, 13, -1));
    std::unique_ptr<QObject> line(window->createItem(nullptr, 6, -1));
    std::unique_ptr<QObject> second(window->createItem(nullptr, 13, -1));
    const QList<TextField *> texts = window->polledItems().scrollingTexts;
    QCOMPARE(texts, (QList<TextField *>{ qobject_cast<TextField *>(first.get()), qobject_cast<TextField *>(second.get()) }));
}

void tst_ScreenLoader::tagIdPropertyListsFillOnce()
{
    MainWindow *window = open({ screen(kStart, {}) });
    QVERIFY(window);
    window->initTagIdPropertyLists();
    // The sizes are exact: a second fill that appended would show up here, and so does a property
    // added to or removed from the list.
    QCOMPARE(window->boundTagIdProperties().size(), 71);
    QCOMPARE(window->stateTagIdProperties(), QStringList{ "tagId" });
    QVERIFY(!window->boundTagIdProperties().contains("alarmTextId"));
    QVERIFY(window->boundTagIdProperties().contains("upTagId"));
}

// Operation records name the screen and the item by their object names: the
// project gives every scene and object one (described, or made from the id),
// and a name record of the object's own wins.
void tst_ScreenLoader::objectNamesForRecords()
{
    QJsonObject named = screen(kStart, {
        object(50, 80, { pair("writeTagMode", 5) }),
        object(50, 81),
        object(2, 82),
        object(36, 83),
        object(10, 84, { pair("objectName", "Own") }),
    });
    // Values taken out of a QJsonObject or QJsonArray are copies, so each changed object is put
    // back into the array and the array back into the screen.
    QJsonArray objects = named.value("objects").toArray();
    // Index 0 is object 80, which becomes "Back", and index 3 is object 83, the widget inside host
    // 82, which becomes "Editor".
    for (int i : { 0, 3 }) {
        QJsonObject o = objects.at(i).toObject();
        o.insert("name", i == 0 ? "Back" : "Editor");
        objects.replace(i, o);
    }
    named.insert("objects", objects);
    named.insert("name", "Users");
    MainWindow *window = open({ named, screen(2, { rect(85) }) });
    QVERIFY(window);
    window->loadScreens(2);
    QCOMPARE(window->loadedScene(kStart)->objectName(), QStringLiteral("Users"));
    // Screen 2 has no described name, so its scene gets "Screen" plus the id; in the same way item
    // 81 becomes "Item81".
    QCOMPARE(window->loadedScene(2)->objectName(), QStringLiteral("Screen2"));
    QCOMPARE(window->itemById(80)->toGraphicsObject()->objectName(), QStringLiteral("Back"));
    QCOMPARE(window->itemById(81)->toGraphicsObject()->objectName(), QStringLiteral("Item81"));
    QCOMPARE(window->itemById(85)->toGraphicsObject()->objectName(), QStringLiteral("Item85"));
    auto *host = dynamic_cast<GraphicsProxyWidget *>(window->itemById(82));
    QVERIFY(host && host->widget());
    // Host and widget are named separately: the host gets a made name from its own id 82, and the
    // described name goes to the widget.
    QCOMPARE(host->objectName(), QStringLiteral("Item82"));
    QCOMPARE(host->widget()->objectName(), QStringLiteral("Editor"));
    // Without its objectName property this item would be called "Item84".
    QCOMPARE(window->itemById(84)->toGraphicsObject()->objectName(), QStringLiteral("Own"));
}

QTEST_MAIN(tst_ScreenLoader)
#include "tst_ScreenLoader.moc"
