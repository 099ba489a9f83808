// Saver wake: the panel asleep with its backlight off and no saver curves
// (the backlight minute shortened); a tap on a client window wakes it. Timed
// from the tap to the backlight file reading "1" and a grab of the client.
// Beside it, the compositor's plain road: a tap on the same client awake,
// which repaints itself, to the end of its paint and a grab. Turns alternate
// (the panel first on even turns); every turn is printed with the load
// average, the goal is on the median of the per-turn ratios. Offscreen.
// The board files stand in a tmpfs folder where there is one: on the panel
// they are sysfs files, and a file rewritten on a disk file system pays a
// flush on its close (ext4) that the panel never meets.
//
//   bench_saver_wake [turns]
#include "BacklightAndSaver.h"
#include "HMIMetaInfo.h"
#include "LatencyFigures.h"
#include "LoadAverage.h"
#include "PanelRootDir.h"
#include "RunUntil.h"
#include "SaverView.h"
#include "TcpClient.h"
#include "TcpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int MinuteMs = 40;
constexpr qint64 WaitMs = 5000;
constexpr double GoalRatio = 1.5;
const char *const BacklightFile = "/sys/class/gpio/gpio52/value";

// A client that repaints on a touch: what the compositor's touch reaches.
class Client : public QWidget
{
public:
    bool painted = false;

protected:
    void mousePressEvent(QMouseEvent *) override { update(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), (m_shade = !m_shade) ? Qt::darkCyan : Qt::darkBlue);
        painted = true;
    }

private:
    bool m_shade = false;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(4, atoi(argv[1])) : 50;

    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    BacklightAndSaver::setMinuteMs(MinuteMs);
    PanelRootDir root;
    root.makeDir(QStringLiteral("/sys/class/gpio/gpio52"));
    root.makeDir(QStringLiteral("/sys/class/backlight/panel"));
    root.makeDir(QStringLiteral("/tmp"));
    for (const char *file : { BacklightFile, "/sys/class/backlight/panel/brightness" }) {
        QFile f(root.filePath(QString::fromLatin1(file)));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write("1");
    }
    QTemporaryDir project;
    HMIMetaInfo::setProjectPath(project.path());
    HMIMetaInfo::setDeviceType(2);
    const QString socket = root.filePath(QStringLiteral("/tmp/channel"));
    if (!TcpServer::instance()->listen(socket)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(TcpServer::instance()->errorString()));
        return 1;
    }
    TcpClient runtime(socket);
    runUntil([] { return TcpServer::instance()->hasClient(); }, WaitMs);
    Client client;
    client.resize(800, 480);
    client.show();
    if (!QTest::qWaitForWindowExposed(&client))
        return 1;
    const QString backlightPath = root.filePath(QString::fromLatin1(BacklightFile));
    const auto backlight = [&backlightPath] {
        QFile file(backlightPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    auto idle = std::make_unique<BacklightAndSaver>();
    idle->setSaverTimes(0, 1);
    QElapsedTimer clock;
    const auto panelTurn = [&]() -> double {
        if (!runUntil([&] { return idle->isAsleep() && backlight() == "0"; }, WaitMs))
            return -1;
        clock.start();
        QTest::mouseClick(&client, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        if (idle->isAsleep() || backlight() != "1")
            return -1;
        const Supervisor::SaverView *view = idle->jobTimer().saverView();
        if (view && view->isVisible())
            return -1;
        const QPixmap grab = client.grab();
        return grab.isNull() ? -1 : double(clock.nsecsElapsed()) / 1e6;
    };
    const auto bareTurn = [&]() -> double {
        // Awake: the panel's idle time is restarted by this tap as well.
        if (!runUntil([&] { return !idle->isAsleep(); }, WaitMs))
            return -1;
        client.painted = false;
        clock.start();
        QTest::mouseClick(&client, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        if (!runUntil([&] { return client.painted; }, WaitMs))
            return -1;
        const QPixmap grab = client.grab();
        return grab.isNull() ? -1 : double(clock.nsecsElapsed()) / 1e6;
    };

    std::printf("saver wake, backlight off after %d ms of idle, %d turns\n", MinuteMs, turns);
    std::vector<double> panel, plain, ratios;
    for (int turn = 0; turn < turns; ++turn) {
        double p, b;
        if (turn % 2 == 0) {
            p = panelTurn();
            b = bareTurn();
        } else {
            b = bareTurn();
            p = panelTurn();
        }
        if (p < 0 || b < 0) {
            std::fprintf(stderr, "turn %d: the panel did not sleep or wake as expected\n", turn + 1);
            return 1;
        }
        panel.push_back(p);
        plain.push_back(b);
        ratios.push_back(b > 0 ? p / b : 0);
        std::printf("  turn %d (load average %.2f): panel %.3f ms, plain %.3f ms, ratio %.2f\n", turn + 1,
                    loadAverageNow(), p, b, ratios.back());
    }
    const double ratio = middleOf(ratios);
    std::printf("medians (load average %.2f):\n", loadAverageNow());
    std::printf("  panel tap to backlight \"1\" and grab: median %.3f ms, p99 %.3f ms\n", middleOf(panel),
                percentile99(panel));
    std::printf("  plain tap to repaint and grab: median %.3f ms, p99 %.3f ms\n", middleOf(plain), percentile99(plain));
    std::printf("  ratio: median of per-turn ratios %.2f (goal <= %.1f)\n", ratio, GoalRatio);
    std::printf("goal: %s\n", ratio <= GoalRatio ? "met" : "missed");
    idle.reset();
    TcpServer::setClean();
    return 0;
}
