/*
 * Follows alarms from a controller register to the screen, the log and the printer. initTestCase
 * builds one project with two screens and one window, and all the tests share them together with
 * the Modbus server. The tests depend on their order: the first raises the alarms by writing
 * registers, the second acknowledges one of them, the later ones print the rows and look at the
 * history left behind. sqlite() reads the log file from outside the runtime, and alarmView() and
 * tap() reach the view as an operator would.
 */
#include "AlarmBar.h"
#include "AlarmManager.h"
#include "AlarmModel.h"
#include "AlarmView.h"
#include "ButtonItem.h"
#include "DiscreteObj.h"
#include "HMIFunctionType.h"
#include "HMIMetaInfo.h"
#include "DataLogThread.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "ModalAcceptor.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "PrinterBed.h"
#include "ProjectJsonPair.h"
#include "RuntimeProject.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "UtilsHelper.h"

#include <QJsonArray>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr int AlarmWaitMs = 20000;
// The three register numbers serve both as tag addresses and for the server's values, so a value
// set at the server arrives in the tag of the same number.
constexpr int SpeedRegister = 4;
constexpr int ModeRegister = 5;
constexpr int AckRegister = 6;
// Item ids on the screens; ShowAlarmView and PrintAlarm are given the live view's id as the text
// "10".
constexpr int LiveView = 10;
constexpr int HistoryView = 20;

// Tag read from the controller on connection 1, the id given to the "PLC" connection below.
// Register 4 gives the address "36#4#-1".
QJsonObject tag(int id, const char *name, int address)
{
    return QJsonObject{ { "id", id },           { "name", name },   { "type", "uint16" },
                        { "connection", 1 },    { "cycle", 100 },   { "address", QStringLiteral("36#%1#-1").arg(address) } };
}

// The first of the four colours is the one for raised alarms and differs by class, which lets the
// drawing test look for it.
QJsonObject alarmClass(int id, const char *name, bool ack, const char *raised)
{
    return QJsonObject{ { "id", id },     { "name", name }, { "ack", ack },  { "log", 1 },
                        { "colours", QJsonArray{ raised, "#fff59d", "#a5d6a7", "#e0e0e0" } },
                        { "raised", "I" }, { "gone", "O" },  { "acked", "A" } };
}

// An alarm view of 690 by 250 at the left edge; `modelId` must match an id in the project's
// "alarmViews".
QJsonObject view(int id, int modelId, int y)
{
    return QJsonObject{ { "classId", 39 }, { "id", id },
                        { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ 0, y } } }),
                                               pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 690, 250 } } }),
                                               pair("modelId", modelId) } } };
}

// The row of an alarm by its buffer id (analog n: 2n, discrete n: 2n + 1).
int rowOf(const AlarmModel *model, int bufferId)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->roleText(r, AlarmModel::IdRole).toInt() == bufferId)
            return r;
    }
    // Not listed; callers wait for or check a row of at least 0.
    return -1;
}

// Both alarms have id 1 in their own list: 2 * 1 = 2 for the analog one and 2 * 1 + 1 = 3 for the
// discrete one.
constexpr int SpeedAlarm = 2;
constexpr int ModeAlarm = 3;

// Colours near `target` (antialiased text keeps its core colour).
int pixelsNear(const QImage &image, const QColor &target)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The differences of the three channels are added. For #ff8000, which is (255, 128,
            // 0), the pixel (250, 120, 5) is 18 away and counts; (245, 118, 5) is 25 away and does
            // not.
            if (qAbs(c.red() - target.red()) + qAbs(c.green() - target.green()) + qAbs(c.blue() - target.blue()) < 24)
                ++count;
        }
    }
    return count;
}

} // namespace

// Alarms end to end in a main window on a builder-made project: the libmodbus
// test server's registers raise an analog and a discrete alarm through the
// real tag service; the live view, the bar and the alarm log show them; the
// operator's taps acknowledge the discrete one, which sets its controller bit.
class tst_AlarmsOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void raisedAlarmsReachModelLogBarAndView();
    void tapsAcknowledgeTheDiscreteAlarm();
    void viewFunctionsFindTheirView();
    void printLogFindsTheDataView();
    void historyViewShowsTheEvents();
    void cleanupTestCase();

private:
    QString sqlite(const QString &statement) const;
    AlarmView *alarmView(int screenId) const;
    void tap(AlarmView *view, const QPointF &itemPos);

    PanelRootDir m_root;
    ModbusTestServer m_server;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_AlarmsOnScreen::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The server must run before the description is made, because its port goes into the
    // connection record.
    QVERIFY2(m_server.startTcp(), qPrintable(m_server.errorString()));
    // The acknowledge bit starts at 1, so that the raise can be seen to clear it.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, AckRegister, { 1 }));
    const QJsonObject connection = RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC"), m_server.tcpPort());
    // The analog alarm rises when Speed is above 2500, the discrete one when bit 3 of Mode is set.
    // Only the discrete one has a tag for its acknowledgement, bit 0 of AlarmAck.
    const QJsonObject alarms{
        { "analog", QJsonArray{ QJsonObject{ { "id", 1 }, { "text", "Speed high" }, { "classId", 2 }, { "tag", "Speed" },
                                             { "limit", 2500 }, { "condition", ">" }, { "groupId", -1 }, { "gradeId", -1 },
                                             { "connection", "PLC" } } } },
        { "discrete", QJsonArray{ QJsonObject{ { "id", 1 }, { "text", "Mode bit 3" }, { "classId", 1 }, { "tag", "Mode" },
                                               { "bit", 3 }, { "ackTag", "AlarmAck" }, { "ackTagBit", 0 }, { "groupId", -1 },
                                               { "gradeId", -1 }, { "connection", "PLC" } } } },
    };
    // Id 1 names the table alarmLog_1 that the queries read.
    const QJsonObject alarmLog{ { "id", 1 },         { "name", "alarms" }, { "maxRows", 1000 }, { "mode", 2 },
                                { "location", "0" }, { "warnPercent", 0 }, { "enabled", true }, { "keep", true },
                                { "storeText", true } };
    // Besides showing alarms, the bar serves as an item of the wrong kind for ShowAlarmView and
    // PrintLog.
    const QJsonObject bar{ { "classId", 35 }, { "id", 11 },
                           { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ 0, 300 } } }),
                                                  pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 270, 36 } } }),
                                                  pair("moveSpeed", 4), pair("modelId", 3) } } };
    // A data-log view on its host, for the print function.
    const QJsonObject dataViewHost{ { "classId", 2 }, { "id", 20 }, { "props", QJsonArray{} } };
    // It names data log 1 although the project has no data logs: the print test only checks that
    // the view and its log id are found.
    const QJsonObject dataView{ { "classId", 40 }, { "id", 21 },
                                { "props", QJsonArray{ pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 340, 476, 230 } } }),
                                                       pair("datalogId", 1) } } };
    // Alarm texts and class names show through the language's catalogue.
    QJsonObject section = RuntimeProject::projectSection(QJsonArray{ QJsonValue(QJsonArray{ "StartLanguage", "English" }) },
                                                         QJsonArray{ 1, 2 });
    section.insert(QStringLiteral("languageCodes"), QJsonObject{ { "English", "en_US" } });
    section.insert(QStringLiteral("languageNumbers"), QJsonObject{ { "1", "English" } });
    const QJsonObject texts{ { "English", QJsonObject{ { "AlarmView", QJsonObject{ { "Speed high", "Speed high" },
                                                                                   { "Mode bit 3", "Mode bit 3" },
                                                                                   { "Errors", "Errors" },
                                                                                   { "Warnings", "Warnings" },
                                                                                   { "System", "System" } } } } } };
    // Only the class "Errors" asks for an acknowledgement, and the discrete alarm belongs to it.
    section.insert(QStringLiteral("alarmClasses"), QJsonArray{ alarmClass(1, "Errors", true, "#ef9a9a"),
                                                               alarmClass(2, "Warnings", false, "#ff8000"),
                                                               alarmClass(3, "System", false, "#b3e5fc") });
    // Alarm tags are read whatever screen is shown.
    section.insert(QStringLiteral("alwaysActiveTags"), QJsonArray{ "Speed", "Mode", "AlarmAck" });
    // The alarms above have group and grade -1, so these need a name too.
    section.insert(QStringLiteral("alarmGroups"), QJsonObject{ { "-1", "<Undefined>" } });
    section.insert(QStringLiteral("alarmGrades"), QJsonObject{ { "-1", "<Undefined>" } });
    // Ids 2, 3 and 4 are the `modelId` of the live view, the bar and the history view. The last
    // one names a log and so lists stored events.
    section.insert(QStringLiteral("alarmViews"),
                   QJsonArray{ QJsonObject{ { "id", 2 }, { "item", 39 }, { "mode", 0 }, { "sort", 2 } },
                               QJsonObject{ { "id", 3 }, { "item", 35 }, { "mode", 2 }, { "sort", 2 } },
                               QJsonObject{ { "id", 4 }, { "item", 39 }, { "log", 1 }, { "sort", 2 } } });
    const QJsonObject description{
        { "connections", QJsonObject{ { "records", QJsonArray{ connection } } } },
        { "tags", QJsonObject{ { "records", QJsonArray{ tag(1, "Speed", SpeedRegister), tag(2, "Mode", ModeRegister),
                                                       tag(3, "AlarmAck", AckRegister) } } } },
        { "project", section },
        { "alarms", alarms },
        { "texts", texts },
        { "runtimeIni", QJsonObject{ { "StartLanguage", "English" } } },
        { "logs", QJsonObject{ { "dataLogs", QJsonArray() }, { "alarmLogs", QJsonArray{ alarmLog } } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ view(LiveView, 2, 0), bar, dataViewHost, dataView } } },
                                 QJsonObject{ { "id", 2 }, { "objects", QJsonArray{ view(HistoryView, 4, 0) } } } } },
    };
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    m_window->resize(800, 480);
    m_window->show();
    // Waits for the scene and its view, as later steps use both.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->loadedScene(1) && alarmView(1), AlarmWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(AlarmManager::liveModel(2), AlarmWaitMs);
    // The alarm tags read their quiet values first.
    QTRY_COMPARE_WITH_TIMEOUT(HMIService::getHMIService()->tagValue(1), QVariant(0), AlarmWaitMs);
    // With both tags read as 0, the later writes are real changes and the alarms rise while the
    // tests watch.
    QTRY_COMPARE_WITH_TIMEOUT(HMIService::getHMIService()->tagValue(2), QVariant(0), AlarmWaitMs);
}

void tst_AlarmsOnScreen::cleanupTestCase()
{
    // The window goes before the folder it reads and the server its tags are polled from.
    m_window.reset();
    m_project.reset();
    m_server.stop();
}

QString tst_AlarmsOnScreen::sqlite(const QString &statement) const
{
    HMIService *hmi = HMIService::getHMIService();
    // Has the log thread write what it still holds, for otherwise the query could miss recent
    // events. The error texts in angle brackets match no expected result, so a failure shows up in
    // the comparison.
    if (!hmi || !hmi->logThread() || !hmi->logThread()->writeNow(10000))
        return QStringLiteral("<log not written>");
    QProcess cli;
    // The runtime has the same database open, so sqlite3 is told to wait up to 5 s for a lock
    // instead of failing at once.
    cli.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"),
                                           UtilsHelper::HMIFunctionPath(HMIFunction_LocalLog), statement });
    cli.closeWriteChannel();
    // Longer than the wait for a lock, so that sqlite3 can still report its own result.
    if (!cli.waitForFinished(15000))
        return QStringLiteral("<sqlite3 timed out>");
    // Drops the line end, so that a count compares as plain "2".
    return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

AlarmView *tst_AlarmsOnScreen::alarmView(int screenId) const
{
    const ScreenScene *scene = m_window->loadedScene(screenId);
    if (!scene)
        return nullptr;
    // Takes the first alarm view found, which is enough as each screen has one. A screen not
    // loaded yet gives nullptr, so the tests can poll this.
    for (QGraphicsItem *item : scene->items()) {
        if (auto *found = dynamic_cast<AlarmView *>(item))
            return found;
    }
    return nullptr;
}

void tst_AlarmsOnScreen::tap(AlarmView *view, const QPointF &itemPos)
{
    ScreenView *screen = m_window->mainView();
    // `itemPos` is in the view item's own coordinates and goes through the scene to the pixel that
    // is clicked.
    const QPoint at = screen->mapFromScene(view->mapToScene(itemPos));
    QTest::mouseClick(screen->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void tst_AlarmsOnScreen::raisedAlarmsReachModelLogBarAndView()
{
    AlarmView *live = alarmView(1);
    QVERIFY(live);
    // This scene rectangle also cuts the view out of the screen grabs, which needs the main view
    // to show the scene unscaled and from its corner.
    const QRect viewRect = live->mapRectToScene(live->boundingRect()).toRect();
    // Taken before the registers change, as the picture to compare with at the end.
    const QImage quiet = m_window->mainView()->grab().toImage().copy(viewRect);
    // 2800 is above the limit of 2500.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, SpeedRegister, { 2800 }));
    // 8 is bit 3 alone.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, ModeRegister, { 8 }));
    AlarmModel *model = AlarmManager::liveModel(2);
    // Beside the two alarms the live view may list system alarms (class 3).
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(model, ModeAlarm) >= 0 && rowOf(model, SpeedAlarm) >= 0, AlarmWaitMs);
    // State 1 is a raise. The categories 1 and 2 are the analog and the discrete alarm, which
    // leaves system alarms out of the count.
    QTRY_COMPARE_WITH_TIMEOUT(sqlite(QStringLiteral("select count(*) from alarmLog_1 where State = 1 and Category in (1, 2)")),
                              QStringLiteral("2"),
                              AlarmWaitMs);
    QVERIFY(sqlite(QStringLiteral("select Text from alarmLog_1 where State = 1 and Category = 2"))
                .startsWith(QLatin1String("A@POUND3")));
    // The raise cleared the discrete alarm's acknowledge bit at the controller.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.values(ModbusTestServer::HoldingRegisters, AckRegister, 1).value(0) & 1, 0, AlarmWaitMs);

    AlarmBar *bar = nullptr;
    // The bar is found by its type, as the scene lists all its items together.
    for (QGraphicsItem *item : m_window->loadedScene(1)->items()) {
        if (auto *found = dynamic_cast<AlarmBar *>(item))
            bar = found;
    }
    QVERIFY(bar);
    // The text fills in only after the alarm has reached the bar's own model, so it is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!bar->runningText().isEmpty(), AlarmWaitMs);
    // Row 1 is not focused: its text is lettered in its class colour.
    QTRY_VERIFY_WITH_TIMEOUT(
        pixelsNear(m_window->mainView()->grab().toImage().copy(viewRect), QColor("#ef9a9a"))
                + pixelsNear(m_window->mainView()->grab().toImage().copy(viewRect), QColor("#ff8000"))
            > 0,
        AlarmWaitMs);
    QVERIFY(m_window->mainView()->grab().toImage().copy(viewRect) != quiet);
}

void tst_AlarmsOnScreen::tapsAcknowledgeTheDiscreteAlarm()
{
    AlarmView *live = alarmView(1);
    AlarmModel *model = AlarmManager::liveModel(2);
    // Looked up now, because system alarms may stand in the list as well and the row is not fixed.
    const int row = rowOf(model, ModeAlarm);
    QVERIFY2(row >= 0, "no row of the discrete alarm");
    DiscreteObj *relay = m_window->discreteRelay(1);
    QVERIFY(relay);
    // Connected before the taps, so that the count covers the whole acknowledgement.
    QSignalSpy acknowledged(relay, &AlarmRelay::acknowledge);
    // The middle of the row: for row 1 that is the header and one and a half row heights down.
    tap(live, QPointF(300, AlarmView::kHeaderHeight + row * live->rowHeight() + live->rowHeight() / 2));
    // The row must be the current one before the button is tapped, so that the acknowledgement
    // goes to the discrete alarm.
    QTRY_COMPARE_WITH_TIMEOUT(live->currentRow(), row, AlarmWaitMs);
    ButtonItem *ack = live->button(QStringLiteral("Ack"));
    QVERIFY(ack && ack->isVisible());
    // tap() expects coordinates of the view, so the button's point is mapped to it first.
    tap(live, live->mapFromItem(ack, QPointF(0, 0)));
    // Bit 0 was cleared by the raise, so a 1 here can only come from this acknowledgement.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.values(ModbusTestServer::HoldingRegisters, AckRegister, 1).value(0) & 1, 1, AlarmWaitMs);
    // State 3 is the acknowledgement, logged once for the discrete alarm.
    QTRY_COMPARE_WITH_TIMEOUT(sqlite(QStringLiteral("select count(*) from alarmLog_1 where Category = 2 and State = 3")),
                              QStringLiteral("1"), AlarmWaitMs);
    // One tap on the button must give one signal, not several.
    QTRY_COMPARE_WITH_TIMEOUT(acknowledged.count(), 1, AlarmWaitMs);
}

// The system functions name the view by its item id; other ids do nothing.
void tst_AlarmsOnScreen::viewFunctionsFindTheirView()
{
    AlarmView *live = alarmView(1);
    // The second number is 0 to hide, 1 to show and 2 to switch over. The two calls with 2 hide
    // the view and bring it back, so it is visible again for the printing below.
    m_window->ShowAlarmView(QStringLiteral("10,0"));
    QVERIFY(!live->isVisible());
    m_window->ShowAlarmView(QStringLiteral("10,1"));
    QVERIFY(live->isVisible());
    m_window->ShowAlarmView(QStringLiteral("10,2"));
    QVERIFY(!live->isVisible());
    m_window->ShowAlarmView(QStringLiteral("10,2"));
    QVERIFY(live->isVisible());
    m_window->ShowAlarmView(QStringLiteral("11,0"));   // the bar is no alarm view
    m_window->AlarmViewAcknowledgeAlarm(QStringLiteral("999"));
    m_window->AlarmViewShowOperatorNotes(QStringLiteral("999"));
    m_window->PrintAlarm(QStringLiteral("999"));
    // None of the unknown ids may have started a print.
    QVERIFY(!PrinterServer::instance()->isRunning());

    {
        // Lives only in this block: the printer it provides is there for the first print and not
        // for the second.
        PrinterBed bed("MFG:Hewlett-Packard;MDL:HP LaserJet 1018;", &m_root);
        m_window->PrintAlarm(QStringLiteral("10"));
        // Printing runs in a thread of its own; the table is read only after it has ended.
        QVERIFY(PrinterServer::instance()->wait(10000));
        // One printed row for each alarm in the live model, system alarms included.
        QCOMPARE(PrinterServer::instance()->printTable().rowCount(), AlarmManager::liveModel(2)->rowCount());
        QCOMPARE(bed.converter().calls().size(), 1);
    }

    // Without a printer the operator is told so, and nothing is printed.
    QFile::remove(m_root.filePath(QStringLiteral("/dev/lp0")));
    // Connected just for this part and taken off again below, so that later prints do not open a
    // message through it.
    const QMetaObject::Connection told = connect(PrinterServer::instance(), &PrinterServer::printerStatusChanged,
                                                 m_window.get(), &MainWindow::slot_printerStatusChanged);
    // Must exist before the message appears; it keeps the title and texts that are compared below.
    ModalAcceptor acceptor;
    // Takes out the printer thread's pauses for this attempt; the full 100 percent is set again
    // right after it.
    PrinterServer::setPausePercent(0);
    m_window->PrintAlarm(QStringLiteral("10"));
    QVERIFY(PrinterServer::instance()->wait(10000));
    PrinterServer::setPausePercent(100);
    // The status comes from the printer thread and reaches the window through the event loop,
    // which this wait keeps running.
    QTRY_COMPARE(acceptor.seen().size(), 1);
    disconnect(told);
    QCOMPARE(acceptor.seen().first().title, QStringLiteral("Print"));
    QVERIFY(acceptor.seen().first().texts.contains(QStringLiteral("Printer is not connected!")));
    // A print that was given up must leave no temporary file.
    QVERIFY(QDir(m_root.filePath(QStringLiteral("/home/temp"))).isEmpty());
}

void tst_AlarmsOnScreen::printLogFindsTheDataView()
{
    PrinterServer *printer = PrinterServer::instance();
    // Lets a print of the test before end first, so that the check for a running thread speaks
    // only of the calls here.
    QVERIFY(printer->wait(10000));
    m_window->PrintLog(QStringLiteral("11"));   // the bar is no data-log view
    QVERIFY(!printer->isRunning());
    // The kind is still that of the earlier alarm print, as the wrong id changed nothing.
    QVERIFY(printer->printKind() != PrinterServer::DataLog);
    // 21 is the data view itself, not its host item 20.
    m_window->PrintLog(QStringLiteral("21"));
    QVERIFY(printer->wait(10000));
    // The cast gives both sides the same type, which QCOMPARE needs.
    QCOMPARE(printer->printKind(), int(PrinterServer::DataLog));
    QCOMPARE(printer->dataLogRecord().dataLogId, 1);
}

void tst_AlarmsOnScreen::historyViewShowsTheEvents()
{
    // The second screen holds the history view; its scene is waited for before the view is used.
    m_window->ActivateScreen(QStringLiteral("2"));
    QTRY_VERIFY_WITH_TIMEOUT(alarmView(2), AlarmWaitMs);
    AlarmView *history = alarmView(2);
    // At least 3 and not exactly 3, since system alarms may be logged too.
    QTRY_VERIFY_WITH_TIMEOUT(history->rowCount() >= 3, AlarmWaitMs);   // two raises and the acknowledgement
    QVERIFY(history->button(QStringLiteral("Update"))->isVisible());
    // Stored events can be read again but not acknowledged, so this view shows "Update" in place
    // of "Ack".
    QVERIFY(!history->button(QStringLiteral("Ack"))->isVisible());
}

QTEST_MAIN(tst_AlarmsOnScreen)
#include "tst_AlarmsOnScreen.moc"
