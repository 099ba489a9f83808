/*
 * Drives one live panel screen from end to end: a value set in the Modbus test server is polled by
 * the tag service, reaches the items bound to that tag, and is read back from their state or from
 * painted pixels. initTestCase builds server, project and window once, and the test functions
 * share them. Qt Test runs the slots in declaration order, and that order matters:
 * gaugeFollowsAndKeepsItsNeedleOffline stops the server and nothing starts it again. Tests that
 * need a live link stand before it, and everyBoundItemShowsTheOutage relies on the outage it
 * leaves behind.
 */
#include "BitButton.h"
#include "EmbedScreenView.h"
#include "Gauge.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "LedLightItem.h"
#include "MainWindow.h"
#include "OfflineMark.h"
#include "ModbusTestServer.h"
#include "PanelRootDir.h"
#include "PieChart.h"
#include "ProgressBarItem.h"
#include "ProjectJsonPair.h"
#include "QSSMessageBox.h"
#include "RuntimeProject.h"
#include "ScreenScene.h"
#include "TextField.h"

#include <QApplication>
#include <QJsonArray>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <memory>

namespace {

// Upper limit for the QTRY checks. They return as soon as their condition holds, so a generous
// limit costs time only when a check fails.
constexpr int LiveWaitMs = 15000;

// Finds an item by its C++ type on screen 1. The scene lists its items topmost first, so of
// several matches the topmost is returned; with three gauges on the screen, the gauge test
// searches by tag instead. The scene pointer is used unchecked, so screen 1 must be loaded before
// the call.
template <typename T> T *itemOf(MainWindow *window)
{
    for (QGraphicsItem *item : window->loadedScene(1)->items()) {
        if (T *found = dynamic_cast<T *>(item))
            return found;
    }
    // Null means screen 1 holds no item of this type, so callers verify the pointer before they
    // use it.
    return nullptr;
}

} // namespace

// Display items in a main window on a builder-made project, polling the
// libmodbus test server through the real tag service: a running text on
// the 250 ms tick and a gauge on a register.
class tst_LiveDisplayItems : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textRunsWhileItsRegisterReadsOne();
    void pieBarAndRingFollowTheirRegisters();
    void embeddedScreenScrollsOnItsCoils();   // before the server is stopped
    void functionButtonWritesItsTag();        // before the server is stopped
    void gaugeFollowsAndKeepsItsNeedleOffline();
    void everyBoundItemShowsTheOutage();      // after
    // Looks at loaded settings and at no tag value, so it can run with the server gone.
    void loadedGaugesTakeIntervalDefaults();
    void cleanupTestCase();

private:
    // Members are destroyed from last to first: the window goes before its project, and both go
    // before the server and the root directory.
    PanelRootDir m_root;
    ModbusTestServer m_server;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_LiveDisplayItems::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(m_server.startTcp(), qPrintable(m_server.errorString()));
    // The port comes from the running server, so startTcp() has to succeed before the project can
    // be described.
    const QJsonObject connection = RuntimeProject::modbusTcpConnection(1, QStringLiteral("PLC"), m_server.tcpPort());
    // Address 36#n#-1 is holding register n of the test server and 32#n#-1 is coil n; the tests
    // write those places directly. Each tag is polled every 100 ms, which the fixed waits in the
    // tests count on.
    const QJsonArray tags{
        QJsonObject{ { "id", 1 }, { "name", "Run" }, { "type", "uint16" }, { "connection", 1 }, { "address", "36#0#-1" }, { "cycle", 100 } },
        QJsonObject{ { "id", 2 }, { "name", "Level" }, { "type", "uint16" }, { "connection", 1 }, { "address", "36#1#-1" }, { "cycle", 100 } },
        QJsonObject{ { "id", 3 }, { "name", "Up" }, { "type", "bit" }, { "connection", 1 }, { "address", "32#0#-1" }, { "cycle", 100 } },
        QJsonObject{ { "id", 4 }, { "name", "Down" }, { "type", "bit" }, { "connection", 1 }, { "address", "32#1#-1" }, { "cycle", 100 } },
        QJsonObject{ { "id", 5 }, { "name", "Flags" }, { "type", "uint16" }, { "connection", 1 }, { "address", "36#5#-1" }, { "cycle", 100 } },
    };
    // A button bound to no tag whose press inverts bit 3 of Flags through a function.
    const QJsonObject bitButton{ { "classId", 50 }, { "id", 18 },
                                 { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ 600, 300 } } }),
                                                        pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 150, 44 } } }) } } };
    // The sender is the id of the button above. The arguments are the tag id and the bit number:
    // tag 5, bit 3.
    const QJsonArray events{ QJsonObject{ { "sender", 18 }, { "signal", "clicked()" }, { "slot", "InvertBitInTag" },
                                          { "arguments", "5,3" } } };
    // Bound to its tag by name, not by id. Run moves the text while its register reads 1.
    const QJsonObject text{ { "classId", 13 }, { "id", 10 },
                            { "props", QJsonArray{ pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 200, 30 } } }),
                                                   pair("text", "Running"), pair("direction", 1), pair("offsetSpeed", 5),
                                                   pair("tagId", "Run") } } };
    // The scale runs backwards, from 100 down to 0, so a needle test can tell a share counted from
    // startValue from one counted from zero. The majorBisection of 10 differs from the default of
    // 20, which loadedGaugesTakeIntervalDefaults needs.
    const QJsonObject gauge{ { "classId", 29 }, { "id", 11 },
                             { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ 0, 40 } } }),
                                                    pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 200, 200 } } }),
                                                    pair("startValue", QJsonObject{ { "double", 100 } }),
                                                    pair("endValue", QJsonObject{ { "double", 0 } }),
                                                    pair("majorBisection", 10), pair("tagId", "Level") } } };
    // Two more without interval settings: the loader's defaults.
    const auto bare = [](int id, int x) {
        // No tagId is given either, so tagId() is -1 and the gauge test can tell these two from
        // the bound gauge. The x position must be unique, since the defaults test sorts the gauges
        // by it.
        return QJsonObject{ { "classId", 29 }, { "id", id },
                            { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ x, 40 } } }),
                                                   pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 100, 100 } } }) } } };
    };
    // A pie of both registers (slices written by the builder from "pieSlices"),
    // a progress bar and an LED ring on the level.
    const auto slice = [](const char *name, const char *tag, const char *colour) {
        return QJsonObject{ { "name", name }, { "tag", tag }, { "color", colour } };
    };
    // Slice order is kept: A on Run is slice 0 and B on Level is slice 1, and the test reads
    // colours and labels by that index.
    const QJsonObject pie{ { "classId", 31 }, { "id", 14 },
                           { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ 0, 260 } } }),
                                                  pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 200, 120 } } }),
                                                  pair("valueStyle", 2),
                                                  pair("pieData", QJsonObject{ { "pieSlices", QJsonArray{ slice("A", "Run", "#ff0000"),
                                                                                                     slice("B", "Level", "#00ff00") } } }) } } };
    // Shares the Level register with the gauge, the ring and slice B, so one write moves all four.
    // No range is set here; the test expects 30 to read as 30.00%.
    const QJsonObject bar{ { "classId", 27 }, { "id", 15 },
                           { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ 220, 260 } } }),
                                                  pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 200, 30 } } }),
                                                  pair("tagId", "Level") } } };
    // The 150 by 150 size is repeated in the image of the gauge test, which paints this ring off
    // screen. Change both together.
    const QJsonObject ring{ { "classId", 56 }, { "id", 16 },
                            { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ 440, 260 } } }),
                                                   pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 150, 150 } } }),
                                                   pair("tagId", "Level") } } };
    // Screen 2 shown in a corner of screen 1, scrolled by two coils.
    const QJsonObject embed{ { "classId", 54 }, { "id", 17 },
                             { "props", QJsonArray{ pair("geometry", QJsonObject{ { "rect", QJsonArray{ 600, 0, 150, 100 } } }),
                                                    pair("screenId", 2), pair("startPosType", 0), pair("upTagId", "Up"),
                                                    pair("downTagId", "Down") } } };
    // This text lives in the scene of screen 2, so itemOf<TextField>, which searches screen 1,
    // still finds the running text.
    const QJsonObject embedded{ { "classId", 13 }, { "id", 20 },
                                { "props", QJsonArray{ pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 200, 30 } } }),
                                                       pair("text", "Embedded") } } };
    // The key "connections" has two meanings here: at the top level it holds the controller links,
    // inside a screen it holds the signal and slot events of that screen.
    const QJsonObject description{
        { "connections", QJsonObject{ { "records", QJsonArray{ connection } } } },
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ text, gauge, bare(12, 300), bare(13, 500), pie, bar, ring, embed, bitButton } },
                                                    { "connections", events } },
                                       QJsonObject{ { "id", 2 }, { "objects", QJsonArray{ embedded } } } } },
    };
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    // The -1 opens the first screen of the project and the false leaves adaptive resolution off.
    // The project path is set in HMIMetaInfo before the window is built.
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    // The scene is tested first because itemOf() dereferences it; the && keeps the search from
    // running until screen 1 is there.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->loadedScene(1) && itemOf<Gauge>(m_window.get()), LiveWaitMs);
}

void tst_LiveDisplayItems::embeddedScreenScrollsOnItsCoils()
{
    EmbedScreenView *view = m_window->embeddedViews(1).value(0);
    QVERIFY(view);
    QTRY_COMPARE_WITH_TIMEOUT(view->currentScene(), m_window->loadedScene(2), LiveWaitMs);
    QScrollBar *bar = view->verticalScrollBar();
    // Leaves room for three steps. The test goes no further than two, so a value stopped by the
    // end of the scroll range cannot pass for a correct step.
    QVERIFY(bar->maximum() >= 3 * view->scrollStep());
    QCOMPARE(bar->value(), bar->minimum());
    // Coil 0 is Up and coil 1 is Down. They are written in two requests, Up first, and a failed
    // first write skips the second.
    const auto setCoils = [this](quint16 up, quint16 down) {
        return m_server.setValues(ModbusTestServer::Coils, 0, { up }) && m_server.setValues(ModbusTestServer::Coils, 1, { down });
    };
    QVERIFY2(setCoils(0, 1), qPrintable(m_server.errorString()));
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), view->scrollStep(), LiveWaitMs);
    QVERIFY(setCoils(0, 0));
    // Several 100 ms poll cycles pass, so the service can see the released coil. Without the pause
    // a poll could miss the 0, and the second press would look like a coil that had stayed at 1.
    QTest::qWait(400);
    QVERIFY(setCoils(0, 1));
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 2 * view->scrollStep(), LiveWaitMs);
    // Down is still held from the step before, so just Up changes. The view goes back from two
    // steps to one, which shows that a step follows the change of a coil and not its level.
    QVERIFY(setCoils(1, 1));
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), view->scrollStep(), LiveWaitMs);
    QTest::qWait(400);   // held: no further step
    QCOMPARE(bar->value(), view->scrollStep());
    QVERIFY(setCoils(0, 0));
}

void tst_LiveDisplayItems::cleanupTestCase()
{
    // The window goes first, because it was opened on the project's path and polls the server. The
    // gauge test has normally stopped the server by now; this stop covers a run that did not get
    // that far.
    m_window.reset();
    m_project.reset();
    m_server.stop();
}

void tst_LiveDisplayItems::textRunsWhileItsRegisterReadsOne()
{
    TextField *text = itemOf<TextField>(m_window.get());
    QVERIFY(text);
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 0, { 1 }));
    QTRY_VERIFY_WITH_TIMEOUT(text->isScrollActive(), LiveWaitMs);
    // Taken after scrolling has begun, so the next check needs real movement and not just the
    // active flag.
    const int start = text->scrollRect().x();
    QTRY_VERIFY_WITH_TIMEOUT(text->scrollRect().x() != start, LiveWaitMs);

    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 0, { 0 }));
    QTRY_VERIFY_WITH_TIMEOUT(!text->isScrollActive(), LiveWaitMs);
    const QRect stopped = text->scrollRect();
    // Longer than two ticks of 250 ms: a text that was still running would have moved by then.
    QTest::qWait(700);
    QCOMPARE(text->scrollRect(), stopped);
}

void tst_LiveDisplayItems::pieBarAndRingFollowTheirRegisters()
{
    PieChart *pie = itemOf<PieChart>(m_window.get());
    ProgressBarItem *bar = itemOf<ProgressBarItem>(m_window.get());
    LedLightItem *ring = itemOf<LedLightItem>(m_window.get());
    QVERIFY(pie && bar && ring);
    QCOMPARE(pie->slices().size(), 2);
    QCOMPARE(pie->slices()[1].color, QColor(0, 255, 0));
    QVERIFY(ring->isActive());
    // Writes registers 0 and 1 together. The pie total is 10 + 30 = 40, so the labels become 10/40
    // = 25% and 30/40 = 75%.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 0, { 10, 30 }));
    QTRY_COMPARE_WITH_TIMEOUT(pie->labels(), QStringList({ "25%", "75%" }), LiveWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 30.0, LiveWaitMs);
    QCOMPARE(bar->text(), QStringLiteral("30.00%"));
    QTRY_COMPARE_WITH_TIMEOUT(ring->angle(), 30, LiveWaitMs);
    QCOMPARE(ring->litIndex(), 2);
    const int samples = ring->samplesTaken();
    // Asks for at least three further samples while the level stays the same, so the count has to
    // come from a clock and not from value changes.
    QTRY_VERIFY_WITH_TIMEOUT(ring->samplesTaken() > samples + 2, LiveWaitMs); // the window's LED clock runs
    // Only Run goes back to 0; Level keeps 30 until the gauge test writes 40.
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 0, { 0 }));
}

void tst_LiveDisplayItems::gaugeFollowsAndKeepsItsNeedleOffline()
{
    Gauge *gauge = nullptr;
    // itemOf() would return whichever gauge is topmost, so the loop picks the one that has a tag.
    for (QGraphicsItem *item : m_window->loadedScene(1)->items()) {
        Gauge *found = dynamic_cast<Gauge *>(item);
        if (found && found->tagId() != -1)
            gauge = found;
    }
    QVERIFY(gauge);
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 1, { 40 }));
    QTRY_COMPARE_WITH_TIMEOUT(gauge->value(), 40.0, LiveWaitMs);
    // On the scale from 100 to 0 the value 40 lies (100 - 40) / 100 = 0.6 of the way. The sweep is
    // 240 degrees from 330, so the needle stands at 330 + 144 = 474; the angle is not reduced to
    // below 360.
    QCOMPARE(gauge->needleAngle(), 330.0 + 0.6 * 240.0);
    // The server goes away: the tag turns offline, the needle stays.
    QSignalSpy changes(gauge, &Gauge::change);
    m_server.stop();
    // Many poll cycles fail in this time. The spy was attached before the stop, so a change
    // reported during the outage would be counted.
    QTest::qWait(1500);
    QCOMPARE(gauge->value(), 40.0);
    QCOMPARE(changes.count(), 0);

    // The LED ring on the same connection shows "####" instead of its lit LED.
    LedLightItem *ring = itemOf<LedLightItem>(m_window.get());
    QVERIFY(ring);
    // Paints the ring into a black image and counts the pixels of the exact lit green. QTRY calls
    // it again on each try, so every try sees a fresh picture.
    const auto litPixels = [ring] {
        QImage image(150, 150, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        // Moves the ring's own top left corner to the image origin; otherwise an item placed
        // elsewhere would be painted outside the image.
        painter.translate(-ring->geometry().topLeft());
        QStyleOptionGraphicsItem option;
        ring->paint(&painter, &option, nullptr);
        painter.end();
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lit += image.pixelColor(x, y) == QColor(0, 255, 0);
        return lit;
    };
    QTRY_COMPARE_WITH_TIMEOUT(litPixels(), 0, LiveWaitMs);
}

// The function's tag is polled with the screen: the press inverts bit 3 of
// what the controller holds, the item shows no outage.
void tst_LiveDisplayItems::functionButtonWritesItsTag()
{
    BitButton *button = itemOf<BitButton>(m_window.get());
    QVERIFY(button);
    QVERIFY(m_server.setValues(ModbusTestServer::HoldingRegisters, 5, { 0x0101 }));
    // Waits until the service has read the new value, so the press starts from a known one.
    // Inverting bit 3 then gives 0x0101 ^ 0x0008 = 0x0109.
    QTRY_COMPARE_WITH_TIMEOUT(HMIService::getHMIService()->tagValue(5).toInt(), 0x0101, LiveWaitMs);
    QVERIFY(!button->isTagOffline());
    // Calls clicked by name in the same thread, so it has run when the line returns. The result is
    // false if the button has no such method.
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.values(ModbusTestServer::HoldingRegisters, 5, 1), QVector<quint16>{ 0x0109 },
                              LiveWaitMs);
    QVERIFY(!QApplication::activeModalWidget());
}

// The server gone: the running text, the gauge and the button whose function
// writes a tag of the link are hatched; the button's press is answered in
// words and calls nothing.
void tst_LiveDisplayItems::everyBoundItemShowsTheOutage()
{
    TextField *text = itemOf<TextField>(m_window.get());
    BitButton *button = itemOf<BitButton>(m_window.get());
    QVERIFY(text && button);
    for (AbstractShapeItem *item : { static_cast<AbstractShapeItem *>(text), static_cast<AbstractShapeItem *>(button) }) {
        QTRY_VERIFY_WITH_TIMEOUT(item->isTagOffline(), LiveWaitMs);
        QVERIFY(item->offlineMark() && item->offlineMark()->isVisible());
    }
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    // The press has already returned here, so the message box must open without blocking its
    // caller. The cast gives null both when no modal widget is open and when it is of another
    // type.
    auto *box = qobject_cast<QSSMessageBox *>(QApplication::activeModalWidget());
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("The connection to the controller is down: nothing was written."));
    // Closes the box, so it does not stay modal over the window during the next test and the
    // teardown.
    box->accept();
}

void tst_LiveDisplayItems::loadedGaugesTakeIntervalDefaults()
{
    // A map sorted by x gives a fixed order whatever the stacking is: 0 for the gauge with
    // settings, then 300 and 500 for the bare ones. Two gauges at one x would collapse into one
    // entry, which the size check would catch.
    QMap<qreal, Gauge *> byX;
    for (QGraphicsItem *item : m_window->loadedScene(1)->items()) {
        if (Gauge *gauge = dynamic_cast<Gauge *>(item))
            byX.insert(gauge->pos().x(), gauge);
    }
    QCOMPARE(byX.size(), 3);
    QList<int> major;
    for (Gauge *gauge : qAsConst(byX))
        major.append(gauge->majorBisection());
    QCOMPARE(major, (QList<int>{ 10, 20, 20 }));
    QCOMPARE(byX.last()->minorBisection(), 2);
    QVERIFY(byX.last()->intervalDisplay());
}

QTEST_MAIN(tst_LiveDisplayItems)
#include "tst_LiveDisplayItems.moc"
