#include "BacklightAndSaver.h"
#include "BezierItem.h"
#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "PanelScreen.h"
#include "PanelRootDir.h"
#include "RuntimeSettings.h"
#include "SaverView.h"
#include "TcpClient.h"
#include "TcpServer.h"

#include <QGraphicsProxyWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

namespace {

constexpr int MinuteMs = 400;
constexpr int WaitMs = 5000;

// A window standing for a client: counts the input that reaches it.
class Client : public QWidget
{
public:
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
};

} // namespace

// The idle handling on a shortened minute: the saver's curves, the board's
// backlight file, the messages to the runtime, and the waking touch that
// reaches nobody.
class tst_BacklightAndSaver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stepsInTheirOrder_data();
    void stepsInTheirOrder();
    void inputPutsTheSaverOff();
    void curvesStayInsideWithAShortTrail();
    void aTapComingAsAMoveWakesAsOneTap();
    void saverShowsOnlyInThePanelScreen();

private:
    QString backlight() const;
    QStringList messages() const { return m_messages; }

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<QTemporaryDir> m_project;
    std::unique_ptr<TcpClient> m_runtime;
    std::unique_ptr<Client> m_client;
    QStringList m_messages;
};

void tst_BacklightAndSaver::init()
{
    BacklightAndSaver::setMinuteMs(MinuteMs);
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->makeDir(QStringLiteral("/sys/class/gpio/gpio52")));
    QVERIFY(m_root->makeDir(QStringLiteral("/sys/class/backlight/panel")));
    for (const char *file : { "/sys/class/gpio/gpio52/value", "/sys/class/backlight/panel/brightness" }) {
        QFile f(m_root->filePath(QString::fromLatin1(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1");
    }
    m_project = std::make_unique<QTemporaryDir>();
    HMIMetaInfo::setProjectPath(m_project->path());
    HMIMetaInfo::setDeviceType(2);
    const QString socket = m_root->filePath(QStringLiteral("/tmp/channel"));
    QVERIFY(m_root->makeDir(QStringLiteral("/tmp")));
    QVERIFY2(TcpServer::instance()->listen(socket), qPrintable(TcpServer::instance()->errorString()));
    m_runtime = std::make_unique<TcpClient>(socket);
    connect(m_runtime.get(), &TcpClient::received, this, [this](const QString &name, const QByteArray &) { m_messages << name; });
    QTRY_VERIFY_WITH_TIMEOUT(TcpServer::instance()->hasClient(), WaitMs);
    m_client = std::make_unique<Client>();
    m_client->resize(200, 200);
    m_client->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_client.get()));
    m_messages.clear();
}

void tst_BacklightAndSaver::cleanup()
{
    m_client.reset();
    m_runtime.reset();
    TcpServer::setClean();
    RuntimeSettings::releaseSystemSettings();
    HMIMetaInfo::setClean();
    m_project.reset();
    m_root.reset();
}

QString tst_BacklightAndSaver::backlight() const
{
    QFile file(m_root->filePath(QStringLiteral("/sys/class/gpio/gpio52/value")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

void tst_BacklightAndSaver::stepsInTheirOrder_data()
{
    QTest::addColumn<int>("saver");
    QTest::addColumn<int>("backlightOff");
    QTest::addColumn<int>("onScreen");
    QTest::addColumn<QString>("first");    // after the first step: "curves", "dark", "both", "screen"
    QTest::addColumn<QString>("second");   // after the second step

    QTest::newRow("saver 1, backlight 2") << 1 << 2 << -1 << "curves" << "both";
    QTest::newRow("saver 2, backlight 1") << 2 << 1 << -1 << "dark" << "both";
    QTest::newRow("equal") << 1 << 1 << -1 << "both" << "both";
    QTest::newRow("backlight only") << 0 << 1 << -1 << "dark" << "dark";
    QTest::newRow("project screen") << 1 << 0 << 7 << "screen" << "screen";
}

void tst_BacklightAndSaver::stepsInTheirOrder()
{
    QFETCH(int, saver);
    QFETCH(int, backlightOff);
    QFETCH(int, onScreen);
    QFETCH(QString, first);
    QFETCH(QString, second);
    {
        QSettings ini(m_project->filePath(QStringLiteral("runtime.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("ScreenSaver/OnScreenId"), onScreen);
    }
    BacklightAndSaver idle;
    idle.setSaverTimes(saver, backlightOff);
    const auto state = [&idle, this] {
        const Supervisor::SaverView *view = idle.jobTimer().saverView();
        const bool curves = view && view->isVisible();
        const bool dark = backlight() == QLatin1String("0");
        if (!idle.isAsleep())
            return QStringLiteral("awake");
        if (curves && dark)
            return QStringLiteral("both");
        if (curves)
            return QStringLiteral("curves");
        if (dark)
            return QStringLiteral("dark");
        return m_messages.contains(QStringLiteral("screenSaverActivated")) ? QStringLiteral("screen")
                                                                            : QStringLiteral("asleep");
    };
    QCOMPARE(state(), QStringLiteral("awake"));
    QTRY_VERIFY_WITH_TIMEOUT(idle.isAsleep(), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(state(), first, MinuteMs / 2);
    QTRY_COMPARE_WITH_TIMEOUT(state(), second, 2 * MinuteMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.count(QStringLiteral("screenSaverActivated")), saver > 0 ? 1 : 0, WaitMs);
    QCOMPARE(QApplication::overrideCursor() != nullptr, saver > 0);

    // A tap wakes the panel and reaches no window.
    QTest::mouseClick(m_client.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QVERIFY(!idle.isAsleep());
    QCOMPARE(backlight(), QStringLiteral("1"));
    QVERIFY(!idle.jobTimer().saverView() || !idle.jobTimer().saverView()->isVisible());
    QCOMPARE(m_client->presses + m_client->releases, 0);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // Only a saver that was there reports its end.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.count(QStringLiteral("screenSaverDisabled")), saver > 0 ? 1 : 0, WaitMs);
    QTest::qWait(100);
    QCOMPARE(m_messages.count(QStringLiteral("screenSaverDisabled")), saver > 0 ? 1 : 0);
    // The next tap is the operator's again.
    QTest::mouseClick(m_client.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(m_client->presses, 1);
    QCOMPARE(m_client->releases, 1);
}

void tst_BacklightAndSaver::inputPutsTheSaverOff()
{
    BacklightAndSaver idle;
    idle.setSaverTimes(2, 0);
    // Input keeps restarting the idle time: no saver while the operator works.
    for (int i = 0; i < 6; ++i) {
        QTest::qWait(MinuteMs / 2);
        QTest::mouseClick(m_client.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QVERIFY(!idle.isAsleep());
    }
    QCOMPARE(m_client->presses, 6);
    QTRY_VERIFY_WITH_TIMEOUT(idle.isAsleep(), 4 * MinuteMs);
    // The runtime's "deleteSaver" wakes it as well; both times 0 end it.
    idle.wakeUp();
    QVERIFY(!idle.isAsleep());
    idle.setSaverTimes(0, 0);
    QTest::qWait(3 * MinuteMs);
    QVERIFY(!idle.isAsleep());
}

void tst_BacklightAndSaver::curvesStayInsideWithAShortTrail()
{
    Supervisor::BezierItem item(QRectF(0, 0, 120, 80));
    for (int i = 0; i < 2000; ++i) {
        item.advance();
        for (int k = 0; k < item.points().size(); ++k) {
            const qreal limit = k % 2 ? 80 : 120;
            QVERIFY(item.points().at(k) >= 0 && item.points().at(k) <= limit);
        }
    }
    QCOMPARE(item.trailCurves(), 50);
}

// A tap where the pointer was not arrives as a move to the spot and then the
// press there (the window system splits them): the whole tap is the waking
// one and reaches no window; a press elsewhere after a waking move is the
// operator's.
void tst_BacklightAndSaver::aTapComingAsAMoveWakesAsOneTap()
{
    QWindow *window = m_client->windowHandle();
    QVERIFY(window);
    const auto send = [window](const QPoint &at, Qt::MouseButtons buttons, Qt::MouseButton button, QEvent::Type type) {
        QWindowSystemInterface::handleMouseEvent(window, QPointF(at), QPointF(window->mapToGlobal(at)), buttons, button,
                                                 type);
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    const auto tapAt = [&send](const QPoint &at) {
        send(at, Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
        send(at, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
        send(at, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    };
    BacklightAndSaver idle;
    idle.setSaverTimes(1, 0);
    QTRY_VERIFY_WITH_TIMEOUT(idle.isAsleep(), WaitMs);
    tapAt(QPoint(40, 40));
    QVERIFY(!idle.isAsleep());
    QCOMPARE(m_client->presses + m_client->releases, 0);
    tapAt(QPoint(60, 60));
    QCOMPARE(m_client->presses, 1);

    QTRY_VERIFY_WITH_TIMEOUT(idle.isAsleep(), WaitMs);
    send(QPoint(10, 10), Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
    QVERIFY(!idle.isAsleep());
    send(QPoint(90, 90), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    send(QPoint(90, 90), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    QCOMPARE(m_client->presses, 2);
    QCOMPARE(m_client->releases, 2);
}

namespace {

// Counts the windows of the window system that are shown, but for `known`.
class WindowShowCounter : public QObject
{
public:
    explicit WindowShowCounter(QList<QWindow *> known) : m_known(std::move(known)) {}
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (event->type() == QEvent::Show && window && !m_known.contains(window))
            ++shown;
        return false;
    }

private:
    QList<QWindow *> m_known;
};

} // namespace

// On the supervisor's own screen the saver lies in its scene above the
// clients, at the screen's logical size, and never as a window of its own:
// one shown first and then taken into the scene was mapped and at once
// unmapped again (its first frame flashed over the screen, and on a loaded
// display that window's late events came after it was gone), and it kept the
// size of the platform's whole screen. It shows in the scene again after a
// wake.
void tst_BacklightAndSaver::saverShowsOnlyInThePanelScreen()
{
    PanelScreen screen(QSize(320, 200));
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    PanelAutostartMetaDate::setPanelScreen(&screen);
    auto forget = qScopeGuard([] { PanelAutostartMetaDate::setPanelScreen(nullptr); });
    WindowShowCounter counter({ screen.windowHandle(), m_client->windowHandle() });
    qApp->installEventFilter(&counter);
    auto unwatch = qScopeGuard([&counter] { qApp->removeEventFilter(&counter); });

    BacklightAndSaver idle;
    idle.setSaverTimes(1, 0);
    for (int turn = 0; turn < 2; ++turn) {
        QTRY_VERIFY_WITH_TIMEOUT(idle.isAsleep(), WaitMs);
        const Supervisor::SaverView *view = idle.jobTimer().saverView();
        QVERIFY(view && view->isVisible());
        QCOMPARE(counter.shown, 0);
        QGraphicsProxyWidget *proxy = view->graphicsProxyWidget();
        QVERIFY(proxy);
        QCOMPARE(proxy->scene(), screen.scene());
        QVERIFY(proxy->isVisible());
        QCOMPARE(proxy->zValue(), PanelScreen::kSupervisorLayer);
        QCOMPARE(view->size(), QSize(320, 200));
        // The screen draws the black saver over its whole face.
        QTRY_COMPARE_WITH_TIMEOUT(screen.grab().toImage().pixelColor(300, 180), QColor(Qt::black), WaitMs);
        idle.wakeUp();
        QVERIFY(!view->isVisible() && !proxy->isVisible());
    }
    QCOMPARE(counter.shown, 0);
}

QTEST_MAIN(tst_BacklightAndSaver)
#include "tst_BacklightAndSaver.moc"
