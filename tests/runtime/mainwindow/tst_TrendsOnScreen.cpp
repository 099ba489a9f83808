/*
 * Runs trend views and an XY curve in a real main window against a Modbus test server. The project
 * is built once, with two trends, two views, one curve and a column of buttons whose click events
 * call the trend functions. Values written to the server reach the charts through polled tags, and
 * what the charts write is read back from the server's registers. All tests share this one window
 * and server and run in the order of declaration, so a test that pauses, hides or mutes something
 * has to undo it.
 */
#include "Chart.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "ProjectJsonPair.h"
#include "RuntimeProject.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "TableItem.h"
#include "Trend.h"
#include "TrendManager.h"
#include "TrendView.h"
#include "XYCurve.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

constexpr int kTrendWaitMs = 20000;
constexpr int kTrendViewA = 10;
constexpr int kTrendViewB = 20;
// Holding register addresses on the test server. The project's tags are built from the same
// constants that the tests use for reading and writing, so the two sides cannot drift apart.
constexpr int kTrendLevelRegister = 10;
constexpr int kTrendTriggerRegister = 11;
constexpr int kTrendRunRegister = 12;
constexpr int kTrendRulerRegister = 13;
constexpr int kTrendShownRegister = 14;
constexpr int kTrendAxisRegister = 15;
constexpr int kXyCurve = 40;
// The array covers four registers, 20 to 23, which makes 24 the first free one for the control
// word.
constexpr int kXyArrayRegister = 20;
constexpr int kXyControlRegister = 24;

// The register number becomes the middle part of the address, so register 11 gives "36#11#-1".
QJsonObject trendTag(int id, const char *name, int address)
{
    return QJsonObject{ { "id", id },        { "name", name }, { "type", "uint16" },
                        { "connection", 1 }, { "cycle", 100 }, { "address", QStringLiteral("36#%1#-1").arg(address) } };
}

QJsonObject arrayTag(int id, const char *name, int address, int count)
{
    QJsonObject tag = trendTag(id, name, address);
    tag.insert(QStringLiteral("arrayCount"), count);
    return tag;
}

QJsonValue trendRect(int x, int y, int w, int h)
{
    return QJsonObject{ { "rect", QJsonArray{ x, y, w, h } } };
}

QJsonObject trendButton(int id, int y)
{
    return QJsonObject{ { "classId", 50 }, { "id", id },
                        { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ 620, y } } }),
                                               pair("geometry", trendRect(0, 0, 150, 40)), pair("fillStyle", 1) } } };
}

// Ties a button's click to a function of the window by name; the arguments travel as one text.
QJsonObject clickEvent(int sender, const char *slot, const char *arguments)
{
    return QJsonObject{ { "sender", sender }, { "signal", "clicked()" }, { "slot", slot }, { "arguments", arguments } };
}

// The function buttons down the right edge: id, the function, its arguments.
struct TrendFunctionButton
{
    int id;
    const char *slot;
    // Separated by commas, with the id of the trend view first.
    const char *arguments;
};

// The ids must run on from 31 without a gap, since each button's position is computed from its id.
// Button 38 passes too few arguments and 39 aims at the point-axis view; both are there to have no
// effect.
const TrendFunctionButton kTrendButtons[] = {
    { 31, "TrendViewStartStop", "10" },     { 32, "TrendViewScrollBack", "10" },
    { 33, "TrendViewScrollForward", "10" }, { 34, "TrendViewBackToBeginning", "10" },
    { 35, "TrendViewRulerForward", "10" },  { 36, "TrendViewRulerBackward", "10" },
    { 37, "TrendViewSetRulerMode", "10" },  { 38, "TrendViewQueryTrendByTime", "10,1" },
    { 39, "TrendViewStartStop", "20" },
};

} // namespace

// Trend views in a main window on a builder-made project: their trends from
// the project's trend file, their tags on the libmodbus test server, and the
// trend-view functions run by the events of buttons tapped on the screen.
class tst_TrendsOnScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void viewsReadTheirKeysAndTrends();
    void functionsRunThroughTheButtons();
    void tapInThePointPlotWritesTheRuler();
    void scaleRegisterMovesTheAxis();
    void shownScreenSetsTheRunBit();
    void xyArrayChannelFollowsItsControlTag();
    void runBitWaitsForAMutedController();
    void cleanupTestCase();

private:
    // Gives null for an id that does not belong to a trend view.
    TrendView *view(int id) const { return m_window->trendViewOf(id); }
    void tapButton(int id);
    void tapItem(QGraphicsItem *item, const QPointF &itemPos);
    // Looks into the server's own registers, past the runtime, so it shows what really arrived
    // there. An empty result gives -1.
    int hr(int address) { return m_server.values(ModbusTestServer::HoldingRegisters, address, 1).value(0, -1); }

    // Members are destroyed in reverse order, so the window goes before the project, the server
    // and the root directory it works with.
    PanelRootDir m_root;
    ModbusTestServer m_server;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_TrendsOnScreen::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_server.startTcp(), qPrintable(m_server.errorString()));
    const QJsonObject connection = RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC"), m_server.tcpPort());
    // The ids matter as well as the names: the second trend and the curve refer to their tags by
    // number, the first trend and the views by name.
    const QJsonArray tags{ trendTag(1, "Level", kTrendLevelRegister),  trendTag(2, "Trigger", kTrendTriggerRegister),
                           trendTag(3, "Run", kTrendRunRegister),      trendTag(4, "RulerX", kTrendRulerRegister),
                           trendTag(5, "Shown", kTrendShownRegister), trendTag(6, "AxisMax", kTrendAxisRegister),
                           arrayTag(7, "XyPairs", kXyArrayRegister, 4),  trendTag(8, "XyControl", kXyControlRegister) };
    // The keys (1, 0) and (2, 0) are what the views name in "trendId". The second trend has tag 2
    // as its control tag and bit 0 of tag 3 as its run bit.
    const QJsonArray trends{
        QJsonObject{ { "type", "cycle" }, { "key", QJsonArray{ 1, 0 } }, { "style", 3 }, { "max", 100 },
                     { "colour", "#1565c0" }, { "tag", "Level" }, { "cycle", 1 }, { "samples", 100 }, { "name", "Level" } },
        QJsonObject{ { "type", "bit" }, { "key", QJsonArray{ 2, 0 } }, { "style", 3 }, { "max", 100 },
                     { "colour", "#6a1b9a" }, { "tag", 1 }, { "controlTag", 2 }, { "runTag", 3 },
                     { "bit", 0 }, { "samples", 100 }, { "name", "On trigger" } },
    };
    // The property names are spelled as the view expects them, and viewsReadTheirKeysAndTrends()
    // reads some back under the same spelling. "leftYMaxTagId" ties the top of the left axis to a
    // register.
    const QJsonObject viewA{
        { "classId", 37 }, { "id", kTrendViewA },
        { "props", QJsonArray{ pair("geometry", trendRect(0, 0, 600, 260)), pair("showButtons", 2), pair("tableRowCount", 1),
                               pair("trendId", QJsonObject{ { "pointi", QJsonArray{ 1, 0 } } }),
                               pair("trendInfomation", "Level,Level"), pair("leftYMaxTagId", "AxisMax"),
                               pair("Y3MakrLines", 5), pair("leftYMakrLines", 3),
                               pair("tablePalette", QJsonObject{ { "palette", QJsonObject{ { "Base", "#ffff00" } } } }),
                               pair("tableFont", QJsonObject{ { "fonts", QJsonObject{ { "English", QJsonObject{
                                   { "family", "DejaVu Sans" }, { "pixelSize", 20 } } } } } }) } } };
    // This view has a point axis: its 100 points become the axis maximum. Its ruler position is
    // written to the tag "RulerX".
    const QJsonObject viewB{
        { "classId", 37 }, { "id", kTrendViewB },
        { "props", QJsonArray{ pair("geometry", trendRect(0, 265, 600, 210)), pair("showButtons", 1), pair("xMode", 1),
                               pair("pointAmount", 100), pair("trendId", QJsonObject{ { "pointi", QJsonArray{ 2, 0 } } }),
                               pair("trendInfomation", "On trigger,Level"), pair("rulerPositionTagId", "RulerX"),
                               pair("visibleTagId", "Shown") } } };
    // Its control and array tags are no properties and not always active:
    // the screen polls them because the curve reads them.
    const QJsonObject xyCurve{
        { "classId", 53 }, { "id", kXyCurve },
        { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ 620, 440 } } }),
                               pair("geometry", trendRect(0, 0, 150, 35)), pair("xyContorTagId", "XyControl"),
                               pair("xyChannelData", QJsonObject{ { "xyChannels", QJsonArray{ QJsonObject{
                                   { "xTagId", 7 }, { "interleaved", true }, { "controlTagId", 8 },
                                   { "pointCount", 2 } } } } }) } } };
    QJsonArray objects{ viewA, viewB, xyCurve };
    QJsonArray connections;
    for (const TrendFunctionButton &b : kTrendButtons) {
        // Nine buttons, 48 apart: id 31 sits at y 10 and id 39 at 10 + 8 * 48 = 394. With a height
        // of 40 the last one ends at 434, just above the curve at 440.
        objects.append(trendButton(b.id, 10 + (b.id - 31) * 48));
        connections.append(clickEvent(b.id, b.slot, b.arguments));
    }
    QJsonObject section = RuntimeProject::projectSection(QJsonArray{ QJsonValue(QJsonArray{ "StartLanguage", "English" }),
                                                                     QJsonValue(QJsonArray{ "NewVersion", "1.4.0.76" }) },
                                                         QJsonArray{ 1 });
    section.insert(QStringLiteral("languageCodes"), QJsonObject{ { "English", "en_US" } });
    section.insert(QStringLiteral("languageNumbers"), QJsonObject{ { "1", "English" } });
    // The run bits are written whatever screen is shown.
    section.insert(QStringLiteral("alwaysActiveTags"), QJsonArray{ "Run" });
    // Gives the word "Trend" another text in the view's context, so the table header shows whether
    // the project's texts are used.
    const QJsonObject texts{ { "English", QJsonObject{ { "TrendView", QJsonObject{ { "Trend", "Curve" } } } } } };
    const QJsonObject description{
        { "connections", QJsonObject{ { "records", QJsonArray{ connection } } } },
        { "tags", QJsonObject{ { "records", tags } } },
        { "project", section },
        { "texts", texts },
        { "trends", trends },
        { "runtimeIni", QJsonObject{ { "StartLanguage", "English" } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", objects }, { "connections", connections } } } },
    };
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    // Set before the window is created, so that code reading the global path while loading finds
    // this project.
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    // The buttons reach to x 770 and the curve to y 475, so this size keeps all tap positions
    // inside the window.
    m_window->resize(800, 480);
    m_window->show();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->loadedScene(1) && view(kTrendViewA) && view(kTrendViewB), kTrendWaitMs);
    // Both charts drawn once: their rulers stand in the middle of their plots.
    QTRY_VERIFY_WITH_TIMEOUT((m_window->mainView()->viewport()->repaint(), view(kTrendViewA)->chart()->paints() > 0
                              && view(kTrendViewB)->chart()->paints() > 0),
                             kTrendWaitMs);
}

// The window goes first, while its project files and the server it polls are still there.
void tst_TrendsOnScreen::cleanupTestCase()
{
    m_window.reset();
    m_project.reset();
    m_server.stop();
}

// Maps the point from the item to the scene and on to the viewport, so the tap takes the same way
// as a finger on the panel.
void tst_TrendsOnScreen::tapItem(QGraphicsItem *item, const QPointF &itemPos)
{
    ScreenView *screen = m_window->mainView();
    const QPoint at = screen->mapFromScene(item->mapToScene(itemPos));
    QTest::mouseClick(screen->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void tst_TrendsOnScreen::tapButton(int id)
{
    QGraphicsItem *item = m_window->itemById(id);
    QVERIFY(item);
    tapItem(item, item->boundingRect().center());
}

void tst_TrendsOnScreen::viewsReadTheirKeysAndTrends()
{
    TrendView *a = view(kTrendViewA);
    QCOMPARE(a->trendId(), QPoint(1, 0));
    QCOMPARE(a->chart()->curves().size(), 1);
    QCOMPARE(view(kTrendViewB)->chart()->curves().size(), 1);
    QCOMPARE(a->property("Y3MakrLines").toInt(), 5);
    QCOMPARE(a->property("leftYMakrLines").toInt(), 3);
    QCOMPARE(a->property("tablePalette").value<QPalette>().color(QPalette::Base), QColor("#ffff00"));
    // The row height follows from the font, its height plus 10. It is computed from the font's
    // metrics here, so the check holds whichever font the system picks.
    QCOMPARE(a->tableItem()->rowHeight(), QFontMetrics(a->tableItem()->font()).height() + 10);
    // The header from the project's catalogue of the view's context.
    QCOMPARE(a->tableItem()->headerTexts().value(0), QStringLiteral("Curve"));
    QCOMPARE(view(kTrendViewB)->xMax(), 100.0);
    // Item 31 exists, but it is a button and not a trend view.
    QVERIFY(!m_window->trendViewOf(31));
}

void tst_TrendsOnScreen::functionsRunThroughTheButtons()
{
    Chart *a = view(kTrendViewA)->chart();
    Chart *b = view(kTrendViewB)->chart();
    // The view is paused first, so the page offset changes only through the buttons and not
    // through new samples.
    tapButton(31);
    QTRY_VERIFY(a->isPaused());
    tapButton(32);
    QTRY_COMPARE(a->pageOffset(), 1);
    tapButton(33);
    QTRY_COMPARE(a->pageOffset(), 0);
    tapButton(34);
    QTRY_VERIFY(a->historyMode());
    // Back at the beginning, the window spans one interval from the start of recording, so its end
    // is the start time plus that interval.
    QCOMPARE(a->windowEnd(), TrendManager::trendStartTime().addSecs(a->timeInterval()));
    const double ruler = a->rulerX();
    QVERIFY(ruler > 0);
    tapButton(35);
    QTRY_VERIFY(a->rulerX() > ruler);
    // The tap includes the release, after which the ruler must not go on moving by its timer.
    QVERIFY(!a->rulerTimerActive());
    tapButton(36);
    // A step back should undo the step forward; the margin of 2 allows for a small remainder.
    QTRY_VERIFY(a->rulerX() < ruler + 2);
    tapButton(37);
    QTRY_VERIFY(!view(kTrendViewA)->showRuler());
    QTest::qWait(300);
    // Taken after the ruler is hidden and has settled. The next tap must leave it exactly there,
    // since a hidden ruler does not move.
    const double hidden = a->rulerX();
    tapButton(35);
    QTest::qWait(200);
    QCOMPARE(a->rulerX(), hidden);
    // Two arguments where three are needed, and a point-axis view's pause: nothing.
    const int offset = a->pageOffset();
    tapButton(38);
    tapButton(39);
    QTest::qWait(200);
    QCOMPARE(a->pageOffset(), offset);
    QVERIFY(!b->isPaused());
    // Shows the ruler again and ends the pause, so that the following tests find the view as it
    // was at the start.
    tapButton(37);
    QTRY_VERIFY(view(kTrendViewA)->showRuler());
    tapButton(31);
    QTRY_VERIFY(!a->isPaused());
}

void tst_TrendsOnScreen::tapInThePointPlotWritesTheRuler()
{
    Chart *b = view(kTrendViewB)->chart();
    // Cleared first, so that the value found later can come only from the tap.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kTrendRulerRegister, { 0 }));
    // Three quarters along the plot between the margins. On an axis of 100 points that is about
    // 75, clearly apart from the middle where the ruler stood.
    const double x = b->leftMargin() + (b->chartWidth() - b->leftMargin() - b->rightMargin()) * 0.75;
    tapItem(b, QPointF(x, b->plotHeight() / 2));
    // The ruler may be set to whole pixels, so the truncated position or a distance below 1.5 is
    // accepted.
    QTRY_VERIFY(b->rulerX() == int(x) || qAbs(b->rulerX() - x) < 1.5);
    const int expected = int(b->rulerText().toDouble());
    QVERIFY(expected > 50);
    QTRY_COMPARE_WITH_TIMEOUT(hr(kTrendRulerRegister), expected, kTrendWaitMs);
}

void tst_TrendsOnScreen::scaleRegisterMovesTheAxis()
{
    // The path is register, polled tag "AxisMax", then the left axis of the first view.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kTrendAxisRegister, { 500 }));
    QTRY_COMPARE_WITH_TIMEOUT(view(kTrendViewA)->leftYMax(), 500.0, kTrendWaitMs);
}

void tst_TrendsOnScreen::shownScreenSetsTheRunBit()
{
    QVERIFY(view(kTrendViewB)->property("display").toBool());
    // The run bit is bit 0 of the register, so the other bits are masked out. It is set because
    // the view is shown, without any call from the test.
    QTRY_COMPARE_WITH_TIMEOUT(hr(kTrendRunRegister) & 1, 1, kTrendWaitMs);
}

// Control value 1 re-reads the array channel from the controller, 2 empties it.
void tst_TrendsOnScreen::xyArrayChannelFollowsItsControlTag()
{
    auto *curve = dynamic_cast<XYCurve *>(m_window->itemById(kXyCurve));
    QVERIFY(curve);
    // value(0) gives an empty channel when there is none, so the retrying checks below can run at
    // any time.
    const auto points = [curve] { return curve->channels().value(0).points; };
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kXyArrayRegister, { 10, 20, 30, 40 }));
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kXyControlRegister, { 1 }));
    // The registers hold x and y in turn: 10, 20, 30, 40 become the points (10, 20) and (30, 40),
    // the two that "pointCount" asks for.
    QTRY_COMPARE_WITH_TIMEOUT(points(), (QList<QPointF>{ { 10, 20 }, { 30, 40 } }), kTrendWaitMs);
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kXyControlRegister, { 2 }));
    QTRY_VERIFY_WITH_TIMEOUT(points().isEmpty(), kTrendWaitMs);
    // The new values are stored before the control word changes, so the read it starts finds them
    // complete.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kXyArrayRegister, { 50, 60, 70, 80 }));
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, kXyControlRegister, { 1 }));
    QTRY_COMPARE_WITH_TIMEOUT(points(), (QList<QPointF>{ { 50, 60 }, { 70, 80 } }), kTrendWaitMs);
}

// A run bit the controller cannot take is tried again every 500 ms and set
// once the controller answers again.
void tst_TrendsOnScreen::runBitWaitsForAMutedController()
{
    TrendView *b = view(kTrendViewB);
    // Hiding the view clears the run bit. The test needs this starting point, since the bit was
    // already set.
    b->setDisplay(false);
    QTRY_COMPARE_WITH_TIMEOUT(hr(kTrendRunRegister) & 1, 0, kTrendWaitMs);
    QVERIFY(m_server.mute());
    // Tag 3 shows this text once the service has noticed that the controller is silent. Waiting
    // for it makes sure the next write meets a lost connection.
    QTRY_COMPARE_WITH_TIMEOUT(HMIService::getHMIService()->tagValue(3).toString(), QStringLiteral("#####"),
                              kTrendWaitMs);
    b->setDisplay(true);
    // Long enough for two of the repeated tries, which must not reach the register yet.
    QTest::qWait(1200);
    QCOMPARE(hr(kTrendRunRegister) & 1, 0);
    QVERIFY(m_server.unmute());
    // The view is not touched again, so the bit can only come from a repeated try after the
    // controller has returned.
    QTRY_COMPARE_WITH_TIMEOUT(hr(kTrendRunRegister) & 1, 1, kTrendWaitMs);
}

QTEST_MAIN(tst_TrendsOnScreen)
#include "tst_TrendsOnScreen.moc"
