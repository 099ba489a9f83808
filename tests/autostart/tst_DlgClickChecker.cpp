/*
 * Drives the long-press dialog's blocking run() by single-shot timers set beforehand, which
 * deliver presses, releases and a rejection while its event loop turns. The tests expect 2 for a
 * press held long enough and 0 otherwise; they also check the hint, the time taken and the hold
 * worked out from event stamps. The last test sends the mouse through the window system to a
 * dialog embedded in a PanelScreen and runs that dialog twice, so nothing of the first touch may
 * remain.
 */
#include "DlgClickChecker.h"
#include "PanelScreen.h"

#include <QGraphicsProxyWidget>
#include <QTimer>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

namespace {

// In milliseconds: the hold that counts as long, the window for the touch, and the time added once
// when the window ends during a press.
constexpr int LongPressMs = 200;
constexpr int TotalMs = 400;
constexpr int ExtensionMs = 600;

} // namespace

// The long-press window of start-up, with short times: presses and releases
// pass the application, as a finger's do.
class tst_DlgClickChecker : public QObject
{
    Q_OBJECT

private slots:
    void outcome_data();
    void outcome();
    void pressTakenLate_data();
    void pressTakenLate();
    void insideTheDisplay();
};

void tst_DlgClickChecker::outcome_data()
{
    QTest::addColumn<int>("pressAt");     // -1: no press
    QTest::addColumn<int>("releaseAt");   // -1: no release
    QTest::addColumn<int>("rejectAt");    // -1: not rejected
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("hintChanged");
    QTest::addColumn<int>("minimumMs");
    // minimumMs is a lower bound for run(), not the exact time: the plain long press is released
    // at 400 but need only last past 50 + 200 = 250, when the hint is due to change. The late tap
    // is pressed at 350 and released at 500, so it holds 150 of the needed 200 and yields 0.
    QTest::newRow("no touch") << -1 << -1 << -1 << 0 << false << TotalMs;
    QTest::newRow("tap") << 50 << 100 << -1 << 0 << false << 100;
    QTest::newRow("long press") << 50 << 50 + LongPressMs + 150 << -1 << 2 << true << 50 + LongPressMs;
    // Pressed just before the window ends: it is extended once.
    QTest::newRow("late long press") << TotalMs - 50 << TotalMs - 50 + LongPressMs + 100 << -1 << 2 << true
                                     << TotalMs + LongPressMs;
    QTest::newRow("late tap") << TotalMs - 50 << TotalMs + 100 << -1 << 0 << false << TotalMs + 100;
    QTest::newRow("held past the extension") << TotalMs - 50 << -1 << -1 << 2 << true << TotalMs + ExtensionMs;
    QTest::newRow("rejected") << 50 << -1 << 50 + LongPressMs + 100 << 0 << true << 50 + LongPressMs;
}

void tst_DlgClickChecker::outcome()
{
    QFETCH(int, pressAt);
    QFETCH(int, releaseAt);
    QFETCH(int, rejectAt);
    QFETCH(int, result);
    QFETCH(bool, hintChanged);
    QFETCH(int, minimumMs);

    QWidget parent;
    parent.resize(320, 200);
    DlgClickChecker checker(&parent);
    checker.setExtensionMs(ExtensionMs);
    const QString waitingHint = checker.hint();
    QString hintAtRelease = waitingHint;
    const QPoint at(100, 100);
    if (pressAt >= 0)
        QTimer::singleShot(pressAt, &checker, [&] { QTest::mousePress(&checker, Qt::LeftButton, {}, at); });
    if (releaseAt >= 0)
        QTimer::singleShot(releaseAt, &checker, [&] {
            hintAtRelease = checker.hint();
            QTest::mouseRelease(&checker, Qt::LeftButton, {}, at);
        });
    if (rejectAt >= 0)
        QTimer::singleShot(rejectAt, &checker, [&] {
            hintAtRelease = checker.hint();
            checker.reject();
        });
    // With neither release nor rejection no timer reads the hint; the null string marks that it is
    // to be read once run() has returned.
    if (releaseAt < 0 && rejectAt < 0)
        hintAtRelease = QString();
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(checker.run(qApp, LongPressMs, TotalMs), result);
    const qint64 elapsed = timer.elapsed();
    // Coarse timers may fire a little early.
    QVERIFY2(elapsed >= minimumMs * 9 / 10, qPrintable(QString::number(elapsed)));
    // For "no touch", with minimumMs 400, the accepted time runs from 360 to just under 4000 ms.
    QVERIFY2(elapsed < minimumMs + ExtensionMs + 3000, qPrintable(QString::number(elapsed)));
    if (hintAtRelease.isNull())
        hintAtRelease = checker.hint();
    QCOMPARE(hintAtRelease != waitingHint, hintChanged);
    QCOMPARE(checker.isVisible(), false);
}

// A start-up too busy to take the press in time hands it over just before
// the release: what the operator held is judged by the events' stamps.
void tst_DlgClickChecker::pressTakenLate_data()
{
    QTest::addColumn<ulong>("pressStamp");
    QTest::addColumn<ulong>("releaseStamp");
    QTest::addColumn<int>("result");
    QTest::newRow("held long") << ulong(5000) << ulong(5000 + LongPressMs + 50) << 2;
    // 5200 - 5000 is just LongPressMs: the limit itself already counts as long.
    QTest::newRow("held exactly long") << ulong(5000) << ulong(5000 + LongPressMs) << 2;
    QTest::newRow("a tap") << ulong(5000) << ulong(5050) << 0;
    QTest::newRow("no stamps") << ulong(0) << ulong(0) << 0;
    // As unsigned numbers 5000 - 5250 would wrap round to a huge hold, yet the result has to be 0.
    QTest::newRow("stamps backwards") << ulong(5000 + LongPressMs + 50) << ulong(5000) << 0;
}

void tst_DlgClickChecker::pressTakenLate()
{
    QFETCH(ulong, pressStamp);
    QFETCH(ulong, releaseStamp);
    QFETCH(int, result);

    QWidget parent;
    parent.resize(320, 200);
    DlgClickChecker checker(&parent);
    const QPoint at(100, 100);
    // Both events go out in one callback, so hardly any real time lies between them; only the
    // stamps can tell a long hold from a tap.
    QTimer::singleShot(50, &checker, [&] {
        QMouseEvent press(QEvent::MouseButtonPress, at, checker.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        press.setTimestamp(pressStamp);
        QApplication::sendEvent(&checker, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, checker.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        release.setTimestamp(releaseStamp);
        QApplication::sendEvent(&checker, &release);
    });
    QCOMPARE(checker.run(qApp, LongPressMs, TotalMs), result);
}

// In the supervisor's screen the dialog is a proxy above the clients, also
// while its parent (the main widget) is hidden; a press on the screen's
// window reaches it.
void tst_DlgClickChecker::insideTheDisplay()
{
    PanelScreen screen(QSize(800, 480));
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QWidget mainWidget;
    screen.embed(&mainWidget);
    mainWidget.hide();
    DlgClickChecker checker(&mainWidget);
    QGraphicsProxyWidget *proxy = screen.embed(&checker);
    QVERIFY(proxy);
    QWindow *window = screen.windowHandle();
    const QPointF at(400, 240);
    QTimer::singleShot(50, &checker, [&] {
        QVERIFY(proxy->isVisible());
        // Fed in as the platform would do it, so the press has to find its own way from the
        // screen's window to the embedded dialog. The point is the middle of the 800 x 480 screen.
        QWindowSystemInterface::handleMouseEvent(window, at, at, Qt::LeftButton, Qt::LeftButton,
                                                 QEvent::MouseButtonPress);
    });
    QTimer::singleShot(50 + LongPressMs + 100, &checker, [&] {
        QWindowSystemInterface::handleMouseEvent(window, at, at, Qt::NoButton, Qt::LeftButton,
                                                 QEvent::MouseButtonRelease);
    });
    QCOMPARE(checker.run(qApp, LongPressMs, TotalMs), 2);
    // Without a touch it closes by itself.
    QCOMPARE(checker.run(qApp, LongPressMs, TotalMs), 0);
}

QTEST_MAIN(tst_DlgClickChecker)
#include "tst_DlgClickChecker.moc"
