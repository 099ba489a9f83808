/*
 * Drives a real main window through its popup calls and checks what the operator would see, which
 * signals go out and what reaches the Modbus server. Each test describes a small project in JSON,
 * opens it through the shared window bed, and leaves closing it to cleanup(). Modal popups run a
 * nested event loop inside the showing call, so whatever has to happen meanwhile is queued or put
 * on a timer beforehand. Polling is judged from outside, by comparing the test server's request
 * counts over time.
 */
#include "HMIService.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "ProjectJsonPair.h"
#include "RegAddr.h"
#include "RuntimeProject.h"
#include "RuntimeWindowBed.h"
#include "ScreenDialog.h"
#include "ScreenScene.h"
#include "ScreenView.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Upper limit only: the waiting macros go on as soon as their condition holds.
constexpr int PopupWaitMs = 8000;
constexpr int XTag = 7;   // internal word 310: a popup coordinate
constexpr int NonModal = 5;
constexpr int Modal = 6;
constexpr int PolledPopup = 7;

// Reads one internal register through the tag service. The length is passed in bytes, and the word
// starts at 0, so 0 is also the result if the read delivers nothing.
int registerWord(int address)
{
    RegAddr addr;
    addr.address = address;
    qint16 word = 0;
    HMIService::getHMIService()->readInternalRegisters(addr, &word, int(sizeof word));
    return word;
}

// A popup screen of 200 x 100 without title bar.
QJsonObject popup(int id, bool modal, const QJsonArray &objects = QJsonArray(), int autoHide = 0)
{
    QJsonArray scene{ pair("isModal", modal), pair("isTitleEnabled", false),
                      pair("sceneRect", QJsonObject{ { "rect", QJsonArray{ 0, 0, 200, 100 } } }) };
    // With 0 the property is left out altogether instead of being written as zero.
    if (autoHide)
        scene.append(pair("autoHide", autoHide));
    return QJsonObject{ { "id", id }, { "popup", true }, { "scene", scene }, { "objects", objects } };
}

QJsonObject rect(int id, const QJsonArray &extra)
{
    // The extra pair becomes one more element of the property list, next to the 20 x 20 rectangle.
    return QJsonObject{ { "classId", 10 }, { "id", id },
                        { "props", QJsonArray{ pair("rect", QJsonObject{ { "rect", QJsonArray{ 0, 0, 20, 20 } } }), extra } } };
}

// Total requests the server has counted, or 0 if it gives no statistics. Tests compare two
// readings, not absolute values.
quint64 requestsOf(ModbusTestServer &server)
{
    ModbusTestServer::Stats stats;
    return server.stats(&stats) ? stats.requests : 0;
}

} // namespace

// Popup screens on the real tag service: placement, the shared modal dialog
// and the own dialogs of non-modal popups, hiding, and the polling of a
// popup's tags only while it is on display.
class tst_Popups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void placement_data();
    void placement();
    void badCoordinateTagShowsNothing();
    void modalAndNonModalDialogs();
    void modalPopupEndsOnItsScreen();
    void popupTagsPolledOnlyWhileShown_data();
    void popupTagsPolledOnlyWhileShown();
    void embeddedScreenTagsFollowTheirHost();

private:
    MainWindow *open(const QJsonArray &extraScreens, const QJsonObject &more = QJsonObject());

    // Declared before the bed, so it is destroyed after it.
    PanelRootDir m_root;
    RuntimeWindowBed m_bed;
};

void tst_Popups::initTestCase()
{
    QVERIFY(m_root.isValid());
}

void tst_Popups::cleanup()
{
    m_bed.close();
}

// Builds the project on top of what the caller passes in: screen 1 and the two standard popups
// come first, then the extra screens. A "screens" entry in the passed description would be
// replaced, while its tag records are kept and the coordinate tag is added to them.
MainWindow *tst_Popups::open(const QJsonArray &extraScreens, const QJsonObject &more)
{
    QJsonObject description = more;
    QJsonArray screens{ QJsonObject{ { "id", 1 } }, popup(NonModal, false), popup(Modal, true) };
    for (const QJsonValue &screen : extraScreens)
        screens.append(screen);
    description.insert("screens", screens);
    // Qt's JSON getters return copies, so the extended records have to be inserted back at both
    // levels.
    QJsonObject tags = description.value("tags").toObject();
    QJsonArray records = tags.value("records").toArray();
    records.append(QJsonObject{ { "id", XTag }, { "name", "X" }, { "type", "uint16" }, { "connection", 0 },
                                { "address", "1#310#-1" } });
    tags.insert("records", records);
    description.insert("tags", tags);
    return m_bed.open(description);
}

void tst_Popups::placement_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QPoint>("offset");   // from the main container's corner; the free room is 600 x 380

    // Arguments are id, x and y. Minus one centres: half of the free 600 x 380 gives (300, 190).
    QTest::newRow("centred") << "5,-1,-1" << QPoint(300, 190);
    QTest::newRow("corner") << "5,0,0" << QPoint(0, 0);
    QTest::newRow("centred across, 40 down") << "5,-1,40" << QPoint(300, 40);
    // Too large a coordinate is held at the free room, so 2000 becomes 600 across and 380 down.
    QTest::newRow("against right and bottom") << "5,2000,2000" << QPoint(600, 380);
    // Only -1 means centred; another negative value such as -3 ends at 0.
    QTest::newRow("negative: left edge") << "5,-3,0" << QPoint(0, 0);
    // The x coordinate comes from tag 7, which the test sets to 123.
    QTest::newRow("x from a tag") << "5,7%1,0" << QPoint(123, 0);
    QTest::newRow("id only: centred") << "5" << QPoint(300, 190);
    QTest::newRow("no y: centred down") << "5,10" << QPoint(10, 190);
}

void tst_Popups::placement()
{
    QFETCH(QString, arguments);
    QFETCH(QPoint, offset);
    MainWindow *window = open(QJsonArray());
    QVERIFY(window);
    // Must come before the popup is shown, since the coordinate is taken from the tag then.
    QVERIFY(HMIService::getHMIService()->setTagValue(XTag, 123, 0, 0, true, true, 0, false));
    window->ShowPopup(arguments);
    ScreenDialog *dialog = window->ownPopupDialog(NonModal);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // A dialog's position is global, so the container's corner is mapped to the screen before the
    // offset is added.
    const QPoint expected = window->mainContainer()->mapToGlobal(QPoint(0, 0)) + offset;
    QCOMPARE(window->loadedScene(NonModal)->popupPos(), expected);
    QTRY_COMPARE(dialog->size(), QSize(200, 100));   // full size after the sizing delay
    // Checked after the size has settled, so growing to full size must not have moved the dialog.
    QCOMPARE(dialog->pos(), expected);
    QCOMPARE(window->currentScreenId(), 1);   // a non-modal popup leaves the screen current
}

void tst_Popups::badCoordinateTagShowsNothing()
{
    MainWindow *window = open(QJsonArray());
    QVERIFY(window);
    QTest::qWait(50);   // the start screen's queued signal
    QSignalSpy changed(window, SIGNAL(screenChanged(int, bool)));
    MessageLog log;
    window->ShowPopup("5,99%1,0");   // no tag 99: no number
    // Gives a queued signal time to arrive; without it a wrong screenChanged could go unnoticed.
    QTest::qWait(20);
    QVERIFY(!window->ownPopupDialog(NonModal));
    QVERIFY(!window->loadedScene(NonModal)->isVisible());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(log.messages(QtDebugMsg, "holds no number").size(), 1);
}

void tst_Popups::modalAndNonModalDialogs()
{
    MainWindow *window = open(QJsonArray());
    QVERIFY(window);
    QSignalSpy shown(window, SIGNAL(popupAboutToShow(int, bool)));
    QSignalSpy hidden(window, SIGNAL(popupAboutToHide(int, bool)));
    ScreenDialog *shared = window->popupDialog();
    bool modalWasUp = false;
    // Values no screen has, so the comparisons below fail if the timer never ran.
    int currentWhileModal = -1;
    int registerWhileModal = -1;
    // While the modal popup runs its loop, a non-modal one is shown: it closes the modal one.
    QTimer::singleShot(100, window, [&] {
        // Only recorded here and compared later: a failing check macro inside the lambda would
        // leave just the lambda, not the test.
        modalWasUp = shared->isVisible() && shared->view()->scene() == window->loadedScene(Modal);
        currentWhileModal = window->currentScreenId();
        registerWhileModal = registerWord(MainWindow::kRegisterCurrentScreen);
        window->ShowPopup("5,0,0");
    });
    window->ShowPopup("6,-1,-1");   // returns when the modal popup has closed
    QVERIFY(modalWasUp);
    QCOMPARE(currentWhileModal, Modal);
    QCOMPARE(registerWhileModal, Modal);
    QVERIFY(!shared->isVisible());
    QCOMPARE(window->currentScreenId(), 1);
    QCOMPARE(registerWord(MainWindow::kRegisterCurrentScreen), 1);
    ScreenDialog *own = window->ownPopupDialog(NonModal);
    QVERIFY(own && own != shared);
    QVERIFY(own->isVisible());
    QVERIFY(!window->loadedScene(Modal)->isVisible());
    // The modal popup was announced first and the non-modal one last, each with its modal flag.
    QCOMPARE(shown.first(), (QVariantList{ Modal, true }));
    QCOMPARE(shown.last(), (QVariantList{ NonModal, false }));
    QCOMPARE(hidden.first(), (QVariantList{ Modal, true }));

    window->HidePopup("6");   // not on display: nothing
    QVERIFY(own->isVisible());
    window->HidePopup("5");
    QVERIFY(!own->isVisible());
    QCOMPARE(hidden.last(), (QVariantList{ NonModal, false }));

    window->ShowPopup("5,-1,-1");
    QCOMPARE(window->ownPopupDialog(NonModal), own);   // one dialog per non-modal popup
    QVERIFY(own->isVisible());
    window->HideAllPopups();
    QVERIFY(!own->isVisible());
    QVERIFY(!window->loadedScene(NonModal)->isVisible());
}

void tst_Popups::modalPopupEndsOnItsScreen()
{
    MainWindow *window = open(QJsonArray());
    QVERIFY(window);
    window->JS_HidePopup(Modal);   // queued: runs in the popup's loop and closes it
    // Returns only when the popup's loop has ended, so the hide request has to be queued before
    // it.
    window->ActivateScreenBase(QString::number(Modal), true);
    QVERIFY(!window->popupDialog()->isVisible());
    QCOMPARE(window->currentScreenId(), 1);
    QCOMPARE(registerWord(MainWindow::kRegisterCurrentScreen), 1);
    // The modal popup had its own view; the main view kept showing screen 1 throughout.
    QCOMPARE(window->mainView()->scene(), window->loadedScene(1));
}

void tst_Popups::popupTagsPolledOnlyWhileShown_data()
{
    QTest::addColumn<bool>("autoHide");

    QTest::newRow("HidePopup") << false;
    QTest::newRow("auto-hide") << true;
}

void tst_Popups::popupTagsPolledOnlyWhileShown()
{
    QFETCH(bool, autoHide);
    ModbusTestServer server;
    QVERIFY2(server.startTcp(), qPrintable(server.errorString()));
    const QJsonObject connection = RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC1"), server.tcpPort());
    const QJsonArray tags{ QJsonObject{ { "id", 1 }, { "name", "A" }, { "type", "uint16" }, { "connection", 1 },
                                        { "address", "36#0#-1" }, { "cycle", 100 } } };
    const QJsonObject more{ { "connections", QJsonObject{ { "records", QJsonArray{ connection } } } },
                            { "tags", QJsonObject{ { "records", tags } } } };
    // The tag is used only by the rectangle on the popup, so no other screen gives a reason to
    // poll it.
    MainWindow *window = open(QJsonArray{ popup(PolledPopup, false, { rect(70, pair("tagId", "A")) }, autoHide ? 1 : 0) },
                              more);
    QVERIFY(window);
    QTest::qWait(600);
    // The count need not be zero, for instance after connecting; it only must not rise while the
    // popup is hidden.
    const quint64 idle = requestsOf(server);
    QTest::qWait(600);
    QCOMPARE(requestsOf(server), idle);

    window->ShowPopup("7,-1,-1");
    // At least three new requests, so a single read on showing is not enough: from 4 the count
    // must reach 7.
    QTRY_VERIFY_WITH_TIMEOUT(requestsOf(server) > idle + 2, PopupWaitMs);
    // In the auto-hide row nobody hides the popup; it has to disappear by itself within the wait
    // below.
    if (!autoHide)
        window->HidePopup("7");
    QTRY_VERIFY_WITH_TIMEOUT(!window->ownPopupDialog(PolledPopup)->isVisible(), PopupWaitMs);
    // Requests still under way may finish before the count is taken.
    QTest::qWait(500);
    const quint64 after = requestsOf(server);
    QTest::qWait(600);
    QCOMPARE(requestsOf(server), after);
}

void tst_Popups::embeddedScreenTagsFollowTheirHost()
{
    ModbusTestServer server;
    QVERIFY2(server.startTcp(), qPrintable(server.errorString()));
    const QJsonObject connection = RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC1"), server.tcpPort());
    const QJsonArray tags{ QJsonObject{ { "id", 1 }, { "name", "A" }, { "type", "uint16" }, { "connection", 1 },
                                        { "address", "36#0#-1" }, { "cycle", 100 } } };
    QJsonObject description{ { "connections", QJsonObject{ { "records", QJsonArray{ connection } } } },
                             { "tags", QJsonObject{ { "records", tags } } } };
    // Screen 1 embeds screen 3, which holds the only object using the tag; screen 2 is empty. The
    // single property pair is itself an array, so it is wrapped in a QJsonValue to stay nested
    // instead of being taken as the whole list.
    const QJsonArray screens{
        QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ QJsonObject{ { "classId", 54 }, { "id", 10 },
                                                                         { "props", QJsonArray{ QJsonValue(pair("screenId", 3)) } } } } } },
        QJsonObject{ { "id", 2 } },
        QJsonObject{ { "id", 3 }, { "objects", QJsonArray{ rect(30, pair("tagId", "A")) } } },
    };
    description.insert("screens", screens);
    // Opened directly on the bed, because open() would put its own screens in place of these.
    MainWindow *window = m_bed.open(description);
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(requestsOf(server) > 2, PopupWaitMs);   // shown inside screen 1

    window->ActivateScreenBase("2");
    QTest::qWait(500);
    // Taken after a pause, so late requests from the screen just left are already included.
    const quint64 left = requestsOf(server);
    QTest::qWait(600);
    QCOMPARE(requestsOf(server), left);
    QVERIFY(!window->loadedScene(3)->isVisible());

    // Going back must show the embedded screen and start its polling again, not just load it once.
    window->ActivateScreenBase("1");
    QTRY_VERIFY_WITH_TIMEOUT(requestsOf(server) > left + 2, PopupWaitMs);
    QVERIFY(window->loadedScene(3)->isVisible());
}

QTEST_MAIN(tst_Popups)
#include "tst_Popups.moc"
