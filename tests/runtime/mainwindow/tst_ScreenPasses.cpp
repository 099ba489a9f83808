/*
 * Opens small JSON-described projects in a real MainWindow and checks how it treats the items on
 * its screens, from user rights to flashing and screen-change animations. A test builds its
 * description with the helpers below and passes it to open(), which has the shared bed create the
 * window and then installs a fresh user model. The test then switches or loads screens, sends
 * events or calls slots by name, and reads the outcome back from the window and its items.
 * Look-ups meant for scripts are carried out on the window's script thread, with results handed
 * back under a lock or through atomics. Since cleanup() closes the bed after each run, no window
 * is shared between data rows.
 */
#include "AbstractItem.h"
#include "AnimationItem.h"
#include "HMIService.h"
#include "ItemType.h"
#include "KeyObj.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "ProjectJsonPair.h"
#include "RuntimeProject.h"
#include "RuntimeWindowBed.h"
#include "ScreenDialog.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "ScriptItemClass.h"
#include "ScriptThread.h"
#include "ShapeItemAnimation.h"
#include "UserModel.h"

#include <QContextMenuEvent>
#include <QGraphicsProxyWidget>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScriptValue>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// Answers rights questions from a plain set, so a test grants a right by inserting its number. The
// second argument has no influence on the answer.
class TableUserModel : public UserModel
{
public:
    // Starts empty: until a test inserts something, each right asked for is refused.
    QSet<int> granted;
    bool checkAuthority(int authorizationId, bool) override { return granted.contains(authorizationId); }
};

// An item of a chosen type that notes its activation calls.
class ActivationProbe : public AbstractItem
{
public:
    // Takes an ItemType constant as an offset and adds QGraphicsItem::UserType, so a full type
    // number must not be passed here.
    explicit ActivationProbe(int typeOffset)
        : m_type(QGraphicsItem::UserType + typeOffset)
    {
    }
    int type() const override { return m_type; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    // Appends instead of keeping the last value, so a repeated or contradictory call makes the
    // recorded list differ from the expected one.
    void setScreenActive(bool active) override { calls.append(active); }
    QList<bool> calls;

private:
    int m_type;
};

// A line edit that records whether a context menu event got through to its handler. The flag stays
// false when the event is stopped on the way.
class MenuProbe : public QLineEdit
{
public:
    bool menuAsked = false;

protected:
    void contextMenuEvent(QContextMenuEvent *) override { menuAsked = true; }
};

// Builds an object description whose id is what a test later passes to itemById() or
// JS_ScreenItem(). Ids are therefore kept distinct within a project.
QJsonObject text(int id, const QJsonArray &props = QJsonArray())
{
    return QJsonObject{ { "classId", 13 }, { "id", id }, { "props", props } };
}

// A filled 40 x 40 rectangle at (x, 0), black on white, blinking from the start.
QJsonArray flashingRect(int id, int x)
{
    const QJsonObject rect{ { "classId", 10 }, { "id", id },
                            { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ x, 0 } } }),
                                                   pair("rect", QJsonObject{ { "rect", QJsonArray{ 0, 0, 40, 40 } } }),
                                                   pair("fillStyle", 1),
                                                   pair("pen", QJsonObject{ { "pen", QJsonObject{ { "color", "#000000" } } } }),
                                                   pair("backgroundColor", QJsonObject{ { "color", "#ffffff" } }) } } };
    // The animation is a separate entry at index 1, right behind the rectangle;
    // appearanceBitsFollowTagType() relies on that position to replace it. The explicit QJsonValue
    // makes the one-element braces a list that holds the pair: if the pair is itself an array, the
    // braces could otherwise copy it rather than nest it.
    const QJsonObject animation{ { "classId", 3 }, { "props", QJsonArray{ QJsonValue(pair("flashing", true)) } } };
    return QJsonArray{ rect, animation };
}

// Describes a non-modal popup without a title and with a 100 x 100 scene. Animation stays 0 unless
// a test wants to show that a popup ignores the setting.
QJsonObject popup(int id, const QJsonArray &objects, int animation = 0)
{
    return QJsonObject{ { "id", id }, { "popup", true },
                        { "scene", QJsonArray{ pair("isModal", false), pair("isTitleEnabled", false), pair("ScreenAnimation", animation),
                                               pair("sceneRect", QJsonObject{ { "rect", QJsonArray{ 0, 0, 100, 100 } } }) } },
                        { "objects", objects } };
}

// Reads the pen through Qt's property system, so the item's class need not be known. Nothing is
// checked for null on the way: the id must belong to an existing item that is also a graphics
// object.
QColor penOf(MainWindow *window, int id)
{
    return window->itemById(id)->toGraphicsObject()->property("pen").value<QPen>().color();
}

// Runs `work` in `thread` (which has no event loop of its own, only posted
// events between passes) and waits for it, bounded. The caller and the work
// meet under a lock of their own: a blocking queued call would hand the
// work's results over inside Qt, out of ThreadSanitizer's sight. The work's
// receiver goes back to the caller's thread before the lock is given up.
bool runIn(QThread *thread, const std::function<void()> &work)
{
    QMutex lock;
    QWaitCondition done;
    bool finished = false;
    // Created in the caller's thread and then moved, because a queued call runs in the thread its
    // receiver lives in.
    auto *receiver = new QObject;
    QThread *const home = receiver->thread();
    receiver->moveToThread(thread);
    {
        const QMutexLocker guard(&lock);   // what the caller wrote so far comes before the work
    }
    QMetaObject::invokeMethod(receiver, [&] {
        const QMutexLocker guard(&lock);
        work();
        // moveToThread() can only push an object out of the thread it lives in, so the work's side
        // has to send the receiver home. After that the caller may delete it.
        receiver->moveToThread(home);
        finished = true;
        done.wakeAll();
    }, Qt::QueuedConnection);
    // A deadline is a fixed point in time, so repeated waits in the loop share the same 30 seconds
    // instead of starting them anew.
    QDeadlineTimer deadline(30000);
    const QMutexLocker guard(&lock);
    // The flag is tested before waiting because the work may have finished, and sent its wake,
    // before the caller took the lock. A wake without the flag set just waits again, and wait()
    // returning false at the deadline ends the loop.
    while (!finished && done.wait(&lock, deadline)) {
    }
    if (finished)
        delete receiver;   // else it stays with the thread: the work may still run
    return finished;
}

} // namespace

// The passes over a screen's items (rights, activation, flashing), the
// script look-ups, the periodic ticks, the event filter and the
// screen-change animations, on builder-made projects.
class tst_ScreenPasses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void rightsVisibility_data();
    void rightsVisibility();
    void rightsFollowTheUser();
    void activationOnSwitch();
    void alarmPopupEmptiness();
    void scriptLookUps();
    void lookUpsWhileScreensLoad();
    void flashOnScenesInView();
    void appearanceBitsFollowTagType_data();
    void appearanceBitsFollowTagType();
    void deletedTimerItemLeavesTickSafe();
    void hotKeys_data();
    void hotKeys();
    void filteredEvents();
    void animationsEndClean_data();
    void animationsEndClean();
    void spinReachesFullSize();
    void growStartsAtTheScreenCentre();

private:
    MainWindow *open(QJsonObject description);

    // Declared before the bed, so it is also destroyed after it.
    PanelRootDir m_root;
    RuntimeWindowBed m_bed;
    // Replaced by each successful open(), so a test uses it only after checking that its own
    // open() returned a window.
    TableUserModel *m_users = nullptr;
};

// Qt Test runs none of the test functions if this check fails, so they need not repeat it.
void tst_ScreenPasses::initTestCase()
{
    QVERIFY(m_root.isValid());
}

// Qt Test calls this after each test function and after each data row, including failed ones.
void tst_ScreenPasses::cleanup()
{
    m_bed.close();
}

// Returns null when the bed cannot open the project, which is why tests check the window first.
// The user model goes in after the window exists, so whatever rights were asked for during opening
// did not come from this table. Tests about rights therefore start a new pass after calling
// open().
MainWindow *tst_ScreenPasses::open(QJsonObject description)
{
    if (!m_bed.open(description))
        return nullptr;
    m_users = new TableUserModel;
    UserModel::installInstance(m_users);
    return m_bed.window();
}

// Only one combination hides the item: a right is named, authorizeVisible is true and the right is
// not granted. The last two rows each undo one of the first two conditions while the grant stays
// missing.
void tst_ScreenPasses::rightsVisibility_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("authorizeVisible");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<bool>("visible");

    QTest::newRow("right 3 granted") << 3 << true << true << true;
    QTest::newRow("right 3 refused") << 3 << true << false << false;
    QTest::newRow("authorizeVisible false keeps") << 3 << false << false << true;
    QTest::newRow("no right keeps") << -1 << true << false << true;
}

void tst_ScreenPasses::rightsVisibility()
{
    QFETCH(int, right);
    QFETCH(bool, authorizeVisible);
    QFETCH(bool, granted);
    QFETCH(bool, visible);
    // The item is placed on the second screen so that the grant can be entered before that screen
    // is activated.
    const QJsonArray screens{ QJsonObject{ { "id", 1 } },
                              QJsonObject{ { "id", 2 }, { "objects", QJsonArray{ text(20, { pair("authorizationId", right),
                                                                                            pair("authorizeVisible", authorizeVisible) }) } } } };
    MainWindow *window = open(QJsonObject{ { "screens", screens } });
    QVERIFY(window);
    if (granted)
        m_users->granted.insert(3);
    window->ActivateScreenBase("2");
    QCOMPARE(window->itemById(20)->isVisible(), visible);
}

void tst_ScreenPasses::rightsFollowTheUser()
{
    const QJsonArray screens{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ text(10, { pair("authorizationId", 3),
                                                                                        pair("authorizeVisible", true) }) } } } };
    MainWindow *window = open(QJsonObject{ { "screens", screens } });
    QVERIFY(window);
    // The pass is started by hand because screen 1 was opened before the table model was
    // installed.
    window->applyAuthorizedVisibility(window->loadedScene(1));
    QVERIFY(!window->itemById(10)->isVisible());
    m_users->granted.insert(3);
    // The model was created by the test, so its signal is tied to the window here. The slot is
    // called by name through the meta-object system, and using the window as context drops the
    // connection when the window goes away.
    connect(m_users, &UserModel::userChanged, window, [window] { QMetaObject::invokeMethod(window, "slot_userChanged"); });
    emit m_users->userChanged();
    QTRY_VERIFY(window->itemById(10)->isVisible());
}

void tst_ScreenPasses::activationOnSwitch()
{
    MainWindow *window = open(QJsonObject{ { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1, 2, 5 }) } });
    QVERIFY(window);
    // Both screens are loaded up front because the probes need existing scenes to be added to. A
    // scene takes ownership of its items, so the probes are not deleted here.
    window->loadScreens(2);
    window->loadScreens(5);
    auto *fieldOn2 = new ActivationProbe(ItemType::LineEdit);
    auto *fieldOn5 = new ActivationProbe(ItemType::LineEdit);
    auto *barOn2 = new ActivationProbe(ItemType::Bar);
    auto *barOn5 = new ActivationProbe(ItemType::Bar);
    window->loadedScene(2)->addItem(fieldOn2);
    window->loadedScene(2)->addItem(barOn2);
    window->loadedScene(5)->addItem(fieldOn5);
    window->loadedScene(5)->addItem(barOn5);
    window->ActivateScreenBase("2");
    // Forgets what the switch to screen 2 recorded, leaving just the switch away from it. The
    // probe on screen 5 is deliberately not cleared: its single true also shows that the earlier
    // switch did not touch it.
    fieldOn2->calls.clear();
    window->ActivateScreenBase("5");
    QCOMPARE(fieldOn2->calls, QList<bool>{ false });
    QCOMPARE(fieldOn5->calls, QList<bool>{ true });
    // Bars sit on the same two scenes as the fields, so an empty list shows that the pass picks
    // items by type.
    QVERIFY(barOn2->calls.isEmpty());
    QVERIFY(barOn5->calls.isEmpty());
}

void tst_ScreenPasses::alarmPopupEmptiness()
{
    const QJsonObject view{ { "classId", 39 }, { "id", 90 } };
    // The popups differ in one respect at a time: 40000 has no view item, 40001 has one, and 7 has
    // one under an id that does not count as an alarm popup's.
    const QJsonArray screens{ QJsonObject{ { "id", 1 } }, popup(40000, QJsonArray()), popup(40001, QJsonArray{ view }),
                              popup(7, QJsonArray{ QJsonObject{ { "classId", 39 }, { "id", 91 } } }) };
    MainWindow *window = open(QJsonObject{ { "screens", screens } });
    QVERIFY(window);
    QVERIFY(window->isAlarmPopupEmpty(40001));    // its alarm view lists nothing
    QVERIFY(!window->isAlarmPopupEmpty(40000));   // no alarm view: not "empty"
    QVERIFY(!window->isAlarmPopupEmpty(7));       // not an alarm popup
}

void tst_ScreenPasses::scriptLookUps()
{
    const QJsonArray screens{
        QJsonObject{ { "id", 1 },
                     { "objects", QJsonArray{ text(10), QJsonObject{ { "classId", 5 }, { "id", 11 } },
                                              QJsonObject{ { "classId", 2 }, { "id", 12 } },   // a widget's host
                                              QJsonObject{ { "classId", 36 }, { "id", 13 } } } } },
        QJsonObject{ { "id", 2 } },
    };
    QJsonObject project = RuntimeProject::projectSection(QJsonArray(), QJsonArray{ 1, 2 });
    project.insert("scriptEngines", QJsonObject{ { "Mix", 0 } });
    MainWindow *window = open(QJsonObject{ { "screens", screens }, { "project", project } });
    QVERIFY(window);
    ScriptThread *thread = window->scriptThread(0);
    QVERIFY(thread && thread->isRunning());
    // Results are carried out in locals and checked after runIn(), because a failing QVERIFY
    // inside the lambda would return from the lambda alone and not from the test.
    bool same = false;
    bool groupUndefined = false;
    bool screenUndefined = false;
    bool screenFound = false;
    bool inScriptThread = false;
    QObject *host = nullptr;
    QVERIFY2(runIn(thread, [&] {
        inScriptThread = QThread::currentThread() == thread;
        const QScriptValue first = window->JS_ScreenItem(10);
        const QScriptValue second = window->JS_ScreenItem(10);
        // Strict equality of two script objects holds only for the very same object, so the second
        // look-up must give back the first one's wrapper and not a new one.
        same = first.isObject() && first.strictlyEquals(second);
        groupUndefined = window->JS_ScreenItem(11).isUndefined();
        host = ScriptItemClass::itemOf(window->JS_ScreenItem(12));
        screenUndefined = window->JS_Screens(2).isUndefined();
        screenFound = window->JS_Screens(1).toQObject() == window->loadedScene(1);
    }), "the script thread ran the look-ups");
    QVERIFY(inScriptThread);
    QVERIFY(same);
    QVERIFY(groupUndefined);
    auto *proxy = qobject_cast<QGraphicsProxyWidget *>(host);
    QVERIFY2(proxy && proxy->widget(), "a widget is reached through its host");
    // A proxy widget inherits both QObject and QGraphicsItem, whose parts lie at different
    // addresses. The cast selects the QGraphicsItem part, the kind of pointer that itemById() is
    // compared by.
    QCOMPARE(static_cast<QGraphicsItem *>(proxy), window->itemById(12));
    QVERIFY(screenUndefined);
    QVERIFY(!window->isScreenLoaded(2));   // looked up, never loaded
    QVERIFY(screenFound);
    QVERIFY(!window->JS_ScreenItem(10).isValid());   // outside a script thread: nothing
}

void tst_ScreenPasses::lookUpsWhileScreensLoad()
{
    QJsonArray screens{ QJsonObject{ { "id", 1 } } };
    QJsonArray ids{ 1 };
    // Screens 2 to 12 get 40 items each, numbered from screen * 100: 200 to 239 on screen 2, up to
    // 1200 to 1239 on screen 12. The ids never overlap, and the script thread can compute them
    // without sharing a list.
    for (int screen = 2; screen <= 12; ++screen) {
        QJsonArray objects;
        for (int i = 0; i < 40; ++i)
            objects.append(text(screen * 100 + i));
        screens.append(QJsonObject{ { "id", screen }, { "objects", objects } });
        ids.append(screen);
    }
    QJsonObject project = RuntimeProject::projectSection(QJsonArray(), ids);
    project.insert("scriptEngines", QJsonObject{ { "Mix", 0 } });
    MainWindow *window = open(QJsonObject{ { "screens", screens }, { "project", project } });
    QVERIFY(window);
    ScriptThread *thread = window->scriptThread(0);
    QVERIFY(thread && thread->isRunning());
    QObject *probe = new QObject;
    probe->moveToThread(thread);
    QAtomicInt found = 0;
    QAtomicInt done = 0;
    QAtomicInt loaded = 0;
    // The script thread looks items up while the GUI thread loads their screens.
    // The pointers go as copies in the queued call (handed over with it); the
    // counters are shared atomics.
    QMetaObject::invokeMethod(probe, [window, probe, &found, &done, &loaded] {
        // Ends only at a multiple of 40 once loading is over: if the flag is seen in round 57, the
        // loop goes on to 80. Each cycle thus covers the item offsets 0 to 39 completely.
        for (int round = 0; loaded.loadRelaxed() == 0 || round % 40 != 0; ++round) {
            for (int screen = 2; screen <= 12; ++screen) {
                if (window->JS_ScreenItem(screen * 100 + round % 40).isObject())
                    found.fetchAndAddRelaxed(1);
                window->JS_Screens(screen);
            }
        }
        // Handed back from the thread the probe lives in, and before done is set, so that the GUI
        // thread deletes an object of its own.
        probe->moveToThread(qApp->thread());
        done = 1;
    });
    for (int screen = 2; screen <= 12; ++screen)
        window->loadScreens(screen);
    // Set after the last screen is loaded; without it the loop in the script thread would not end.
    loaded = 1;
    QTRY_VERIFY_WITH_TIMEOUT(done.loadRelaxed() == 1, 30000);
    delete probe;
    QVERIFY(window->JS_ScreenItem(1200).isValid() == false);   // GUI thread: no engine
    // At least one look-up must have met a loaded item, otherwise the two threads did not really
    // work on the same screens.
    QVERIFY(found.loadRelaxed() > 0);
}

void tst_ScreenPasses::flashOnScenesInView()
{
    QJsonArray onMain = flashingRect(10, 0);
    onMain.append(QJsonObject{ { "classId", 54 }, { "id", 12 }, { "props", QJsonArray{ QJsonValue(pair("screenId", 3)) } } });
    const QJsonArray screens{
        QJsonObject{ { "id", 1 }, { "objects", onMain } },
        QJsonObject{ { "id", 2 }, { "objects", flashingRect(20, 0) } },
        QJsonObject{ { "id", 3 }, { "objects", flashingRect(30, 0) } },
        popup(5, flashingRect(50, 0)),
        popup(6, flashingRect(60, 0)),
    };
    QJsonObject project = RuntimeProject::projectSection(QJsonArray(), QJsonArray{ 1, 2, 3, 5, 6 });
    project.insert("popupScreens", QJsonArray{ 5, 6 });
    MainWindow *window = open(QJsonObject{ { "screens", screens }, { "project", project } });
    QVERIFY(window);
    // Screen 2 is loaded without being activated: its rectangle must exist for penOf(), yet must
    // not flash.
    window->loadScreens(2);
    window->ShowPopup("5,0,0");
    window->mainView()->resize(800, 480);
    // Samples the middle of the 40 x 40 rectangle, away from its outline, so the picture is judged
    // by the fill while penOf() judges the pen.
    const auto centre = [window] { return window->mainView()->grab().toImage().pixelColor(20, 20); };
    QMap<int, QSet<QRgb>> seen;
    QSet<QRgb> grabbed;
    QElapsedTimer clock;
    clock.start();
    // Samples about every 100 ms for 2.6 seconds. Sets keep distinct colours only, so a size of 2
    // means that the pen alternated and a size of 1 that it was the same in each sample.
    while (clock.elapsed() < 2600) {
        for (int id : { 10, 20, 30, 50, 60 })
            seen[id].insert(penOf(window, id).rgb());
        grabbed.insert(centre().rgb());
        QTest::qWait(100);
    }
    QCOMPARE(seen[10].size(), 2);   // the main screen
    QCOMPARE(seen[30].size(), 2);   // its embedded screen
    QCOMPARE(seen[50].size(), 2);   // the popup on display
    QCOMPARE(seen[20].size(), 1);   // a screen not shown
    QCOMPARE(seen[60].size(), 1);   // a hidden popup
    // Compared as a whole set: both colours must have appeared on the view, and a third one would
    // fail the test.
    QCOMPARE(grabbed, (QSet<QRgb>{ QColor(Qt::white).rgb(), QColor(Qt::black).rgb() }));
}

void tst_ScreenPasses::appearanceBitsFollowTagType_data()
{
    QTest::addColumn<QString>("tagType");
    QTest::addColumn<QColor>("pen");
    // Bits 4 and 16 set: a 16-bit tag has no bit 16, so bit 4 alone selects;
    // a 32-bit tag has two listed bits set, so the rectangle keeps its own colours.
    QTest::newRow("int16: bit 16 ignored") << "int16" << QColor(Qt::red);
    QTest::newRow("uint32: two bits, own colours") << "uint32" << QColor(Qt::black);
}

void tst_ScreenPasses::appearanceBitsFollowTagType()
{
    QFETCH(QString, tagType);
    QFETCH(QColor, pen);
    // Low and high are equal, so each record stands for a single bit number: red for 4, blue for
    // 16. Blue is expected in neither row.
    const QJsonArray records{
        QJsonObject{ { "low", 4 }, { "high", 4 }, { "foreground", "#ff0000" }, { "background", "#ff0000" } },
        QJsonObject{ { "low", 16 }, { "high", 16 }, { "foreground", "#0000ff" }, { "background", "#0000ff" } },
    };
    QJsonArray objects = flashingRect(10, 0);
    // Takes the place of the flashing animation, so that blinking cannot change the pen that is
    // checked at the end.
    objects.replace(1, QJsonObject{ { "classId", 3 },
                                    { "props", QJsonArray{ pair("appEnabled", true), pair("appTagId", 1), pair("appTagType", 1),
                                                           pair("appData", QJsonObject{ { "appearance", records } }) } } });
    const QJsonArray tags{ QJsonObject{ { "id", 1 }, { "name", "Bits" }, { "type", tagType }, { "connection", 0 },
                                        { "address", "1#320#-1" } } };
    MainWindow *window = open(QJsonObject{ { "tags", QJsonObject{ { "records", tags } } },
                                           { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", objects } } } } });
    QVERIFY(window);
    // itemById() gives a QGraphicsItem, which is no QObject, hence the dynamic_cast. A failed step
    // leaves the animation null, and the check below catches it.
    auto *item = dynamic_cast<AnimationItem *>(window->itemById(10));
    auto *animation = item ? qobject_cast<ShapeItemAnimation *>(item->animation()) : nullptr;
    QVERIFY(animation);
    // 0x10010 is 65536 + 16, that is 2^16 + 2^4. The slot is called directly, so the value does
    // not have to arrive through the tag.
    animation->slot_appTagIdChanged(QVariant(qint64(0x10010)), 0, 0);
    QCOMPARE(penOf(window, 10), pen);
}

void tst_ScreenPasses::deletedTimerItemLeavesTickSafe()
{
    MainWindow *window = open(QJsonObject{ { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1 }) } });
    QVERIFY(window);
    QObject *timer = window->createItem(window->loadedScene(1), 23, -1);
    QVERIFY(timer);
    QCOMPARE(window->polledItems().timerItems.size(), 1);
    delete timer;
    // Runs one tick by name right after the deletion instead of waiting for a timer. The count is
    // read only afterwards, so the entry has to be gone by the end of the tick, whichever of the
    // two steps removes it.
    QVERIFY(QMetaObject::invokeMethod(window, "slot_timeout100"));
    QCOMPARE(window->polledItems().timerItems.size(), 0);
}

void tst_ScreenPasses::hotKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("granted");
    // The id of the one hot key that is expected to fire.
    QTest::addColumn<int>("fired");

    QTest::newRow("screen key first") << int(Qt::Key_A) << int(Qt::ControlModifier) << true << 2;
    QTest::newRow("global when the screen key is refused") << int(Qt::Key_A) << int(Qt::ControlModifier) << false << 1;
    QTest::newRow("Return is Enter") << int(Qt::Key_Return) << 0 << false << 3;
}

void tst_ScreenPasses::hotKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, granted);
    QFETCH(int, fired);
    QJsonObject project = RuntimeProject::projectSection(QJsonArray{ QJsonValue(pair("DeviceType", 4)) }, QJsonArray{ 1 });
    // Keys 1 and 2 share Ctrl+A: key 1 has -1 for both screen and authorization, key 2 is bound to
    // screen 1 and needs right 3. With the right granted key 2 wins; without it the press falls
    // through to key 1.
    project.insert("hotKeys", QJsonArray{
        QJsonObject{ { "id", 1 }, { "screen", -1 }, { "authorization", -1 }, { "key", "Ctrl+A" } },
        QJsonObject{ { "id", 2 }, { "screen", 1 }, { "authorization", 3 }, { "key", "Ctrl+A" } },
        QJsonObject{ { "id", 3 }, { "screen", -1 }, { "authorization", -1 }, { "key", "Enter" } } });
    MainWindow *window = open(QJsonObject{ { "project", project }, { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1 }) } });
    QVERIFY(window);
    if (granted)
        m_users->granted.insert(3);
    QMap<int, int> triggers;
    for (int id : { 1, 2, 3 }) {
        QVERIFY(window->keyRelay(id));
        // The id is captured by value, since the loop variable changes while the counter map is
        // shared by the three connections.
        connect(window->keyRelay(id), &KeyObj::triggered, this, [&triggers, id] { ++triggers[id]; });
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCoreApplication::sendEvent(window->mainView(), &press);
    // Comparing the whole map checks three things at once: the expected key fired, it fired once,
    // and no other key fired.
    QCOMPARE(triggers, (QMap<int, int>{ { fired, 1 } }));
}

void tst_ScreenPasses::filteredEvents()
{
    const QJsonObject ini{ { "PrintSettings/SetUsbConnectOpen", true }, { "PrintSettings/Device1State", true },
                           { "PrintSettings/Device1TagId", 5 } };
    MainWindow *window = open(QJsonObject{ { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1 }) }, { "runtimeIni", ini } });
    QVERIFY(window);
    // This edit does not belong to the window, so the event can be held back only by a filter that
    // acts on the whole application.
    MenuProbe edit;
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(1, 1));
    QCoreApplication::sendEvent(&edit, &menu);
    QVERIFY(!edit.menuAsked);

    HMIService *service = HMIService::getHMIService();
    // Cleared first, so that a later true can be traced to the event just sent. The swallowed
    // Return must leave it false, while the mouse press must set it.
    service->setNoUserOperationTimeStatus(false);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QVERIFY(QCoreApplication::sendEvent(window->mainView(), &enter));   // the reader's Return: swallowed
    QVERIFY(!service->getNoUserOperationTimeStatus());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport because a scroll area, such as a graphics view, gets its mouse events
    // there.
    QCoreApplication::sendEvent(window->mainView()->viewport(), &press);
    QVERIFY(service->getNoUserOperationTimeStatus());
}

void tst_ScreenPasses::animationsEndClean_data()
{
    QTest::addColumn<int>("kind");

    for (int kind = 1; kind <= 5; ++kind)
        QTest::newRow(qPrintable(QStringLiteral("kind %1").arg(kind))) << kind;
}

void tst_ScreenPasses::animationsEndClean()
{
    QFETCH(int, kind);
    // The popup carries the same animation kind as screen 2, so that its lack of animation cannot
    // be put down to a missing setting.
    const QJsonArray screens{
        QJsonObject{ { "id", 1 } },
        QJsonObject{ { "id", 2 }, { "scene", QJsonArray{ QJsonValue(pair("ScreenAnimation", kind)) } } },
        popup(5, QJsonArray(), kind),
    };
    MainWindow *window = open(QJsonObject{ { "screens", screens } });
    QVERIFY(window);
    window->ShowPopup("5,0,0");   // popups never animate
    QVERIFY(!window->newScreenLabel()->isVisible() && window->mainView()->updatesEnabled());
    window->show();
    window->ActivateScreenBase("2");
    QVERIFY(!window->mainView()->updatesEnabled());   // playing
    QTRY_VERIFY_WITH_TIMEOUT(window->mainView()->updatesEnabled(), 3000);
    // isHidden() asks about the label's own state; isVisible() would also be false merely because
    // a parent is not shown.
    QVERIFY(window->newScreenLabel()->isHidden());
    QVERIFY(window->oldScreenLabel()->isHidden());
    QVERIFY(window->oldScreenPixmap().isNull());
}

void tst_ScreenPasses::spinReachesFullSize()
{
    const QJsonArray screens{ QJsonObject{ { "id", 1 } },
                              QJsonObject{ { "id", 2 }, { "scene", QJsonArray{ QJsonValue(pair("ScreenAnimation", 5)) } } } };
    MainWindow *window = open(QJsonObject{ { "screens", screens } });
    QVERIFY(window);
    window->show();
    window->ActivateScreenBase("2");
    // Read while the animation is still under way, because the old picture is dropped when it
    // ends.
    const QSize full = window->oldScreenPixmap().size();
    // Frames are set by hand, so the sizes do not depend on timing. At frame 0 the picture has a
    // 32nd of each side: 1024 x 600 would give 32 x 19, as QSize rounds 18.75 up.
    QVERIFY(QMetaObject::invokeMethod(window, "slot_animationFrameChanged", Q_ARG(int, 0)));
    QCOMPARE(window->newScreenLabel()->pixmap()->size(), full / 32);
    QVERIFY(QMetaObject::invokeMethod(window, "slot_animationFrameChanged", Q_ARG(int, 16)));
    QCOMPARE(window->newScreenLabel()->pixmap()->size(), full);   // upright: a full turn
}

void tst_ScreenPasses::growStartsAtTheScreenCentre()
{
    // The screen size is fixed here so that the expected start rectangle can be written as plain
    // numbers.
    const QJsonArray settings{ pair("DeviceType", 5), pair("ScreenSize", QJsonArray{ 1024, 600 }) };
    const QJsonArray screens{ QJsonObject{ { "id", 1 } },
                              QJsonObject{ { "id", 2 }, { "scene", QJsonArray{ QJsonValue(pair("ScreenAnimation", 4)) } } } };
    MainWindow *window = open(QJsonObject{ { "project", RuntimeProject::projectSection(settings, QJsonArray{ 1, 2 }) },
                                           { "screens", screens } });
    QVERIFY(window);
    QCOMPARE(window->screenSize(), QSize(1024, 600));
    window->show();
    window->ActivateScreenBase("2");
    // The centre of 1024 x 600 is (512, 300); a 10 x 6 label around it starts at 512 - 5 = 507 and
    // 300 - 3 = 297. It is checked before the event loop runs again, while the label still has its
    // starting size.
    QCOMPARE(window->newScreenLabel()->geometry(), QRect(507, 297, 10, 6));
    // Lets the animation finish, so that cleanup() does not close the window in the middle of it.
    QTRY_VERIFY_WITH_TIMEOUT(window->mainView()->updatesEnabled(), 3000);
}

QTEST_MAIN(tst_ScreenPasses)
#include "tst_ScreenPasses.moc"
