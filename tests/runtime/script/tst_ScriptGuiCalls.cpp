/*
 * Runs scripts against two gauges and a popup in a real MainWindow and checks in which thread the
 * work was done and what came of it. Gauge 40 is the item under test; gauge 41 is the notice
 * board, where several scripts write a label or maxValue that the tests poll. One window lives
 * through the whole run, so order matters: goneItemReadsUndefined needs the wrapper stored during
 * itemsReadWrittenAndCalled, and delayEndsWithTheTeardown destroys the window last.
 */
#include "Gauge.h"
#include "HMIMetaInfo.h"
#include "MainWindow.h"
#include "ScriptsEndClock.h"
#include "ModalAcceptor.h"
#include "PanelRootDir.h"
#include "ProjectJsonPair.h"
#include "RuntimeProject.h"
#include "ScreenScene.h"
#include "ScriptThread.h"
#include "UserModel.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QPainter>
#include <QScopeGuard>
#include <QStyleOptionGraphicsItem>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

constexpr int GuiCallWaitMs = 8000;

// The teardown beside a script in a long Delay: 2 s, or 5 s under
// ThreadSanitizer, which slows the teardown several times over.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PANEL_TEST_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(PANEL_TEST_UNDER_TSAN)
// GCC defines __SANITIZE_THREAD__ and Clang answers __has_feature, so either compiler can get
// here. Both limits are far below the 60000 ms the script asks of Delay, so a teardown that sat it
// out would fail.
constexpr qint64 DelayTeardownMs = 5000;
#else
constexpr qint64 DelayTeardownMs = 2000;
#endif

QJsonObject gaugeObject(int id, int x)
{
    return QJsonObject{ { "classId", 29 }, { "id", id },
                        { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ x, 0 } } }),
                                               pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 200, 200 } } }) } } };
}

// Qt's complaints about objects used off their thread.
bool isOffThreadWarning(const QString &line)
{
    // Matches wordings such as "parent that is in a different thread". The second word is required
    // so that a line merely mentioning a thread is not counted.
    return line.contains(QLatin1String("thread"), Qt::CaseInsensitive)
        && (line.contains(QLatin1String("another")) || line.contains(QLatin1String("different")));
}

} // namespace

// Scripts calling the main window's widget, channel and user slots and
// reaching screen items from their own threads: the work is done in the GUI
// thread, items read and written there, a deleted item reads undefined, and
// a script waiting in Delay does not hold up the teardown.
class tst_ScriptGuiCalls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void popupsAndAlarmsOnTheGuiThread_data();
    void popupsAndAlarmsOnTheGuiThread();
    void rebootAsksOnTheGuiThread();
    void groupNumberFromTheGuiThread();
    void itemsReadWrittenAndCalled();
    void goneItemReadsUndefined();
    void delayEndsWithTheTeardown();

private:
    Gauge *gaugeOf(int id) const;

    PanelRootDir m_root;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_ScriptGuiCalls::initTestCase()
{
    QVERIFY(m_root.isValid());
    // kept is assigned without var, which makes it a global of its script engine, so it outlives
    // gauge() and gone() can use it. In alarms and reboot the label is written last, so seeing it
    // tells the test that the calls before it have returned.
    const QJsonObject scripts{
        { "popupShow", "function popupShow() { Panelruntime.ShowPopup('5,0,0'); }" },
        { "popupHide", "function popupHide() { Panelruntime.HidePopup('5'); }" },
        { "popupHideAll", "function popupHideAll() { Panelruntime.HideAllPopups(); }" },
        { "alarms", "function alarms() { var p = Panelruntime;\n p.ClearAlarmBuffer(''); p.ClearActionedAlarmBuffer('');"
                    " p.ClearResetedAlarmBuffer(''); p.ClickResetedAlarmBuffer('');\n p.ShowAlarmView('77,1');"
                    " p.AlarmViewAcknowledgeAlarm('77'); p.AlarmViewShowOperatorNotes('77'); p.PrintAlarm('77');\n"
                    " p.JS_ScreenItem(41).label = 'alarms done'; }" },
        { "reboot", "function reboot() { Panelruntime.Reboot(); Panelruntime.JS_ScreenItem(41).label = 'asked'; }" },
        { "group", "function group() { Panelruntime.JS_ScreenItem(41).maxValue = 100 + Panelruntime.JS_GetGroupNumber(); }" },
        { "gauge", "function gauge() { var g = Panelruntime.JS_ScreenItem(40);\n g.maxValue = 500;"
                   " g.minValue = g.maxValue - 100;\n g.setValue(450);\n kept = g;\n"
                   " Panelruntime.JS_ScreenItem(41).label = typeof g.noSuchThing + ',' + g.maxValue + ','"
                   " + typeof g.setValue; }" },
        { "gone", "function gone() { Panelruntime.JS_ScreenItem(41).label = String(kept.maxValue) + ','"
                  " + String(kept.setValue(1)); kept.maxValue = 7; }" },
        { "sleepy", "function sleepy() { Panelruntime.Delay('60000'); }" },
    };
    const QJsonArray screens{
        QJsonObject{ { "id", 1 }, { "objects", QJsonArray{ gaugeObject(40, 0), gaugeObject(41, 220) } } },
        QJsonObject{ { "id", 5 }, { "popup", true },
                     { "scene", QJsonArray{ pair("isModal", false), pair("isTitleEnabled", false),
                                            pair("sceneRect", QJsonObject{ { "rect", QJsonArray{ 0, 0, 100, 100 } } }) } } },
    };
    QJsonObject project = RuntimeProject::projectSection(QJsonArray(), QJsonArray{ 1, 5 });
    project.insert("popupScreens", QJsonArray{ 5 });
    // gauge and gone share engine 0 because gone reads the global that gauge sets. sleepy gets
    // engine 3, whose thread delayEndsWithTheTeardown looks at.
    project.insert("scriptEngines", QJsonObject{ { "gauge", 0 }, { "gone", 0 }, { "group", 1 }, { "reboot", 2 }, { "sleepy", 3 } });
    const QJsonObject description{ { "screens", screens }, { "scripts", scripts }, { "project", project } };
    m_project.reset(new RuntimeProject);
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window.reset(new MainWindow(m_project->path(), "test", -1, false, true));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, GuiCallWaitMs);
    // Later tests use both gauges without a null check.
    QVERIFY(gaugeOf(40) && gaugeOf(41));
    for (int engine = 0; engine < MainWindow::kScriptEngines; ++engine)
        QVERIFY(m_window->scriptThread(engine)->isRunning());
}

Gauge *tst_ScriptGuiCalls::gaugeOf(int id) const
{
    QGraphicsItem *item = m_window->itemById(id);
    // An id with no item, a plain item and an object of another class all give null, as
    // qobject_cast passes a null on.
    return item ? qobject_cast<Gauge *>(item->toGraphicsObject()) : nullptr;
}

void tst_ScriptGuiCalls::popupsAndAlarmsOnTheGuiThread_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("popupShown");   // after the script

    // The rows run in this order and build on each other: HidePopup needs the popup that ShowPopup
    // opened, or no signal would come and the wait would run out.
    QTest::newRow("ShowPopup") << "popupShow" << true;
    QTest::newRow("HidePopup") << "popupHide" << false;
    QTest::newRow("ShowPopup again") << "popupShow" << true;
    QTest::newRow("HideAllPopups") << "popupHideAll" << false;
    QTest::newRow("alarm buffers and views") << "alarms" << false;
}

void tst_ScriptGuiCalls::popupsAndAlarmsOnTheGuiThread()
{
    QFETCH(QString, script);
    QFETCH(bool, popupShown);
    // Static because a Qt message handler is a plain function pointer, which a lambda can become
    // only without captures; hence the clearing for each row.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
        if (isOffThreadWarning(line))
            warnings.append(line);
    });
    // A failed check returns from the function at once, and the guard still puts the old handler
    // back.
    auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    std::atomic<int> offGuiThread { 0 };
    std::atomic<int> popupChanges { 0 };
    const auto probe = [&] {
        ++popupChanges;
        if (QThread::currentThread() != qApp->thread())
            ++offGuiThread;
    };
    // A direct connection runs probe in the thread that emits the signal, so currentThread() shows
    // where the popup work happens. A queued one would run it in the GUI thread and hide a call
    // made elsewhere.
    const QMetaObject::Connection shown = connect(m_window.get(), &MainWindow::popupAboutToShow, this, probe,
                                                  Qt::DirectConnection);
    const QMetaObject::Connection hidden = connect(m_window.get(), &MainWindow::popupAboutToHide, this, probe,
                                                   Qt::DirectConnection);
    gaugeOf(41)->setLabel(QString());
    m_window->execScript(script);
    // The alarms script is not expected to change a popup, so its end is seen by the label
    // instead.
    if (script == QLatin1String("alarms"))
        QTRY_COMPARE_WITH_TIMEOUT(gaugeOf(41)->label(), QStringLiteral("alarms done"), GuiCallWaitMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(popupChanges > 0, GuiCallWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->loadedScene(5) && m_window->loadedScene(5)->property("isVisible").toBool(),
                              popupShown, GuiCallWaitMs);
    // probe refers to the local counters, so it is detached before they go.
    disconnect(shown);
    disconnect(hidden);
    QCOMPARE(int(offGuiThread), 0);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('|')));
}

// The question box of a script's Reboot() comes up in the GUI thread, where
// the operator answers it; refused, nothing quits.
void tst_ScriptGuiCalls::rebootAsksOnTheGuiThread()
{
    gaugeOf(41)->setLabel(QString());
    // In place before the script starts, since the label 'asked' is written only once Reboot() has
    // returned, that is, after the box was answered.
    ModalAcceptor no(ModalAcceptor::Reject);
    m_window->execScript("reboot");
    QTRY_COMPARE_WITH_TIMEOUT(gaugeOf(41)->label(), QStringLiteral("asked"), GuiCallWaitMs);
    QCOMPARE(no.seen().size(), 1);
    QCOMPARE(no.seen().first().title, QStringLiteral("PanelRuntime"));
    QVERIFY(!qApp->property("reboot").toBool());
}

void tst_ScriptGuiCalls::groupNumberFromTheGuiThread()
{
    // Group 3 makes the script write 100 + 3 = 103.
    userModel()->logonGroup(3, 5);
    m_window->execScript("group");
    QTRY_COMPARE_WITH_TIMEOUT(gaugeOf(41)->maxValue(), 103.0, GuiCallWaitMs);
    userModel()->logoffCurrentUser();
}

void tst_ScriptGuiCalls::itemsReadWrittenAndCalled()
{
    Gauge *gauge = gaugeOf(40);
    const int rendersBefore = gauge->dialRenders();
    m_window->execScript("gauge");
    // An unknown property reads undefined, maxValue reads back the 500 just written, and a slot
    // shows as a function. minValue is worked out from that read: 500 - 100 = 400.
    QTRY_COMPARE_WITH_TIMEOUT(gaugeOf(41)->label(), QStringLiteral("undefined,500,function"), GuiCallWaitMs);
    QCOMPARE(gauge->maxValue(), 500.0);
    QCOMPARE(gauge->minValue(), 400.0);
    QCOMPARE(gauge->value(), 450.0);
    // The new range reaches the dial at its next paint.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(0, 0, 200, 200);
    gauge->paint(&painter, &option, nullptr);
    // Two range changes and a new value cost one render of the dial between them.
    QCOMPARE(gauge->dialRenders(), rendersBefore + 1);
    QCOMPARE(gauge->scaleLabels().last(), QStringLiteral("500"));
}

// The wrapper a script kept outlives its item: reads give undefined, calls
// and writes do nothing.
void tst_ScriptGuiCalls::goneItemReadsUndefined()
{
    delete gaugeOf(40);
    m_window->execScript("gone");
    // The text comes from String(undefined). Had the read or the call thrown, the script would
    // have ended before writing the label.
    QTRY_COMPARE_WITH_TIMEOUT(gaugeOf(41)->label(), QStringLiteral("undefined,undefined"), GuiCallWaitMs);
}

void tst_ScriptGuiCalls::delayEndsWithTheTeardown()
{
    m_window->execScript("sleepy");
    QTRY_VERIFY(m_window->scriptThread(3)->pendingRequests().isEmpty());
    // The empty queue shows that the script was taken up, not that it has reached Delay; this
    // gives it time to get there.
    QTest::qWait(200);
    // Made while the threads still run, and kept beyond the window, because their finished
    // handlers write into it.
    const ScriptsEndClock scripts(m_window.get());
    QVERIFY(scripts.running() > 0);
    m_window.reset();
    // The lower check matters: -1, left when some thread has not ended, would pass the upper
    // limit.
    QVERIFY2(scripts.lastEndMs() >= 0 && scripts.lastEndMs() < DelayTeardownMs, qPrintable(QString::number(scripts.lastEndMs())));
    m_project.reset();
}

// Qt Test runs the private slots in the order they are declared, which the shared window and the
// kept wrapper depend on.
QTEST_MAIN(tst_ScriptGuiCalls)
#include "tst_ScriptGuiCalls.moc"
