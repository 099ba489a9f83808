#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProjectBuilder.h"
#include "HMIFunctionType.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <cmath>
#include <vector>

namespace {

constexpr int WaitMs = 30000;
constexpr int PollMs = 500;       // the demo's tag cycle
constexpr int StableMs = 800;     // longer than a poll and a paint
constexpr int GrabEveryMs = 100;

// One live bar of the demo screen, as its description places it.
struct Bar
{
    QString tag;
    int reg = 0;            // holding register of the simulator
    double rawLow = 0;
    double rawHigh = 1;
    double engLow = 0;
    double engHigh = 1;
    QPoint start;           // scene position of the bar's fixed end
    QColor color;

    int endFor(int raw) const
    {
        return int(std::lround(engLow + (raw - rawLow) * (engHigh - engLow) / (rawHigh - rawLow)));
    }
};

QJsonObject readDemo()
{
    QFile file(QStringLiteral(PANEL_DEMO_JSON));
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The value of a [key, value] pair list.
QJsonValue prop(const QJsonArray &props, const QString &key)
{
    for (const QJsonValue &p : props) {
        if (p.toArray().at(0).toString() == key)
            return p.toArray().at(1);
    }
    return QJsonValue();
}

std::vector<Bar> barsOf(const QJsonObject &demo)
{
    QHash<QString, QJsonObject> tags;
    for (const QJsonValue &t : demo.value("tags").toObject().value("records").toArray())
        tags.insert(t.toObject().value("name").toString(), t.toObject());
    std::vector<Bar> bars;
    for (const QJsonValue &o : demo.value("screens").toArray().at(0).toObject().value("objects").toArray()) {
        const QJsonObject object = o.toObject();
        if (object.value("classId").toInt() != 6)
            continue;
        const QJsonArray props = object.value("props").toArray();
        Bar bar;
        bar.tag = prop(props, "x2TagId").toString();
        const QJsonObject tag = tags.value(bar.tag);
        bar.reg = tag.value("address").toString().section('#', 1, 1).toInt();
        const QJsonObject scaling = tag.value("scaling").toObject();
        bar.rawLow = scaling.value("rawLow").toDouble();
        bar.rawHigh = scaling.value("rawHigh").toDouble();
        bar.engLow = scaling.value("engLow").toDouble();
        bar.engHigh = scaling.value("engHigh").toDouble();
        const QJsonArray pos = prop(props, "pos").toObject().value("point").toArray();
        bar.start = QPoint(pos.at(0).toInt(), pos.at(1).toInt());
        bar.color = QColor(prop(props, "pen").toObject().value("pen").toObject().value("color").toString());
        bars.push_back(bar);
    }
    return bars;
}

QImage grabDisplay()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Where the bar ends on the display: one past its last pixel of its colour
// on its middle row (its fixed end when it is empty).
int measuredEnd(const QImage &image, const Bar &bar)
{
    int end = bar.start.x();
    for (int x = bar.start.x(); x < image.width() && x < bar.start.x() + 600; ++x) {
        if (image.pixelColor(x, bar.start.y()) == bar.color)
            end = x + 1;
    }
    return end;
}

} // namespace

// The demo under Xvfb, end to end: the runtime program polls the simulator
// and its screen shows each bar where the simulator's value puts it; the
// test grabs the display itself.
class tst_DemoDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void barsShowTheSimulatorsValues();
    void animatedBarsMove();
    void staticRegisterShowsWithinTwoCycles();
    void captionsAreDrawn();
    void fieldAndLampShowTheSimulatorsValues();
    void alarmBarAndAcknowledgement();

private:
    QList<int> registers(int count);
    bool waitForStable(int reg, int *value);

    PanelRootDir m_root;
    QTemporaryDir m_project;
    std::vector<Bar> m_bars;
    std::unique_ptr<PeerProcess> m_simulator;
    QProcess m_runtime;
};

void tst_DemoDisplay::initTestCase()
{
    QVERIFY(m_root.isValid());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QJsonObject demo = readDemo();
    m_bars = barsOf(demo);
    QCOMPARE(int(m_bars.size()), 4);

    m_simulator.reset(new PeerProcess(PeerProcess::testProgram("ModbusSimulator"), { "--tcp", "0" }));
    QVERIFY2(m_simulator->start("ready"), qPrintable(m_simulator->errorString()));
    const int port = m_simulator->readyLine().section(' ', -1).toInt();
    QVERIFY(port > 0);
    // The demo, talking to this simulator.
    QJsonObject connections = demo.value("connections").toObject();
    QJsonArray records = connections.value("records").toArray();
    QJsonObject simulator = records.at(0).toObject();
    QJsonArray properties;
    for (const QJsonValue &p : simulator.value("properties").toArray())
        properties.append(p.toArray().at(0).toString() == "Port" ? QJsonArray{ "Port", port } : p);
    simulator.insert("properties", properties);
    records.replace(0, simulator);
    connections.insert("records", records);
    demo.insert("connections", connections);
    QString error;
    QVERIFY2(ProjectBuilder().build(demo, m_project.path(), &error), qPrintable(error));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");   // ended by the test
    m_runtime.setProcessEnvironment(env);
    m_runtime.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_runtime.start(PeerProcess::testProgram("PanelRuntime"), { "-d1", "-l2", m_project.path(), "demo" });
    QVERIFY2(m_runtime.waitForStarted(), qPrintable(m_runtime.errorString()));
    // Shown once the frames of the bars are drawn.
    const Bar &first = m_bars.front();
    QTRY_VERIFY_WITH_TIMEOUT(grabDisplay().pixelColor(first.start.x() + 100, first.start.y() - 19) == QColor("#404040"),
                             WaitMs);
}

void tst_DemoDisplay::cleanupTestCase()
{
    m_runtime.terminate();
    if (!m_runtime.waitForFinished(10000))
        m_runtime.kill();
    if (m_simulator)
        m_simulator->stop();
}

QList<int> tst_DemoDisplay::registers(int count)
{
    const QString answer = m_simulator->request(QStringLiteral("get hr 0 %1").arg(count));
    QList<int> values;
    const QStringList words = answer.split(' ', Qt::SkipEmptyParts).mid(1);
    for (const QString &word : words)
        values.append(word.toInt());
    return values;
}

// Waits for a value that held over a poll and a paint: the display shows it then.
bool tst_DemoDisplay::waitForStable(int reg, int *value)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < WaitMs) {
        const int before = registers(reg + 1).value(reg, -1);
        QTest::qWait(StableMs);
        if (registers(reg + 1).value(reg, -2) == before) {
            *value = before;
            return true;
        }
    }
    return false;
}

void tst_DemoDisplay::barsShowTheSimulatorsValues()
{
    for (const Bar &bar : m_bars) {
        if (bar.tag == "Ramp")
            continue;   // never stable for long: see animatedBarsMove
        int value = 0;
        QVERIFY2(waitForStable(bar.reg, &value), qPrintable(bar.tag));
        const int shown = measuredEnd(grabDisplay(), bar);
        QVERIFY2(qAbs(shown - bar.endFor(value)) <= 1,
                 qPrintable(QStringLiteral("%1 = %2: bar ends at %3, expected %4")
                                .arg(bar.tag).arg(value).arg(shown).arg(bar.endFor(value))));
    }
}

void tst_DemoDisplay::animatedBarsMove()
{
    const Bar *ramp = nullptr;
    for (const Bar &bar : m_bars) {
        if (bar.tag == "Ramp")
            ramp = &bar;
    }
    QVERIFY(ramp);
    const int first = measuredEnd(grabDisplay(), *ramp);
    QTest::qWait(PollMs + 200);
    const int second = measuredEnd(grabDisplay(), *ramp);
    QVERIFY2(first != second, qPrintable(QStringLiteral("ramp bar stays at %1").arg(first)));
    QVERIFY(second >= ramp->endFor(0) && second <= ramp->endFor(100) + 1);
}

void tst_DemoDisplay::staticRegisterShowsWithinTwoCycles()
{
    const Bar *level = nullptr;
    for (const Bar &bar : m_bars) {
        if (bar.tag == "Level")
            level = &bar;
    }
    QVERIFY(level);
    for (int value : { 40, 75 }) {
        QCOMPARE(m_simulator->request(QStringLiteral("set hr %1 %2").arg(level->reg).arg(value)), QStringLiteral("ok"));
        QElapsedTimer since;
        since.start();
        int shown = -1;
        while (since.elapsed() <= 2 * PollMs + GrabEveryMs) {
            shown = measuredEnd(grabDisplay(), *level);
            if (qAbs(shown - level->endFor(value)) <= 1)
                break;
            QTest::qWait(GrabEveryMs / 2);
        }
        QVERIFY2(qAbs(shown - level->endFor(value)) <= 1,
                 qPrintable(QStringLiteral("Level %1: bar at %2 after %3 ms, expected %4")
                                .arg(value).arg(shown).arg(since.elapsed()).arg(level->endFor(value))));
    }
}

void tst_DemoDisplay::captionsAreDrawn()
{
    const QImage image = grabDisplay();
    for (const Bar &bar : m_bars) {
        // The caption left of the bar: dark text on the screen's background.
        int dark = 0;
        for (int x = 20; x < 180; ++x) {
            for (int y = bar.start.y() - 14; y < bar.start.y() + 10; ++y) {
                if (image.pixelColor(x, y).lightness() < 100)
                    ++dark;
            }
        }
        QVERIFY2(dark > 20, qPrintable(bar.tag));
    }
}

namespace {

// The numeric field, the lamp and the buttons of the demo's bottom row.
const QRect kFieldRect(20, 425, 150, 44);
const QRect kLampRect(200, 425, 110, 44);
const QColor kLampOn("#2e7d32");
const QColor kLampOff("#9e9e9e");

int pixelsOf(const QImage &image, const QRect &rect, const QColor &color)
{
    int count = 0;
    for (int x = rect.left(); x <= rect.right(); ++x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            count += image.pixelColor(x, y) == color ? 1 : 0;
    }
    return count;
}

// The width of the dark ink inside `rect` (the field's text on its white ground).
int inkWidth(const QImage &image, const QRect &rect)
{
    int left = rect.right();
    int right = rect.left() - 1;
    const QRect inside = rect.adjusted(4, 4, -4, -4);   // not the frame
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (image.pixelColor(x, y).lightness() < 100) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    return right - left + 1;
}

} // namespace

void tst_DemoDisplay::fieldAndLampShowTheSimulatorsValues()
{
    QFont font(QStringLiteral("Droid Sans Fallback"));
    font.setPixelSize(26);
    const QFontMetrics metrics(font);
    const struct {
        bool pump;
        int speed;
    } steps[] = { { true, 1234 }, { false, 7 } };
    for (const auto &step : steps) {
        QCOMPARE(m_simulator->request(QStringLiteral("set co 0 %1").arg(step.pump ? 1 : 0)), QStringLiteral("ok"));
        QCOMPARE(m_simulator->request(QStringLiteral("set hr 4 %1").arg(step.speed)), QStringLiteral("ok"));
        const QString text = QString::number(step.speed);
        // The runtime may fall back to another face than this process: a few pixels either way.
        const int expectedInk = metrics.boundingRect(text).width();
        const QColor lamp = step.pump ? kLampOn : kLampOff;
        QImage image;
        QElapsedTimer since;
        since.start();
        bool shown = false;
        while (!shown && since.elapsed() < 4 * PollMs + 1000) {
            image = grabDisplay();
            shown = pixelsOf(image, kLampRect, lamp) > kLampRect.width() * kLampRect.height() / 2
                && qAbs(inkWidth(image, kFieldRect) - expectedInk) <= expectedInk / 8 + 2;
            if (!shown)
                QTest::qWait(GrabEveryMs);
        }
        // The screenshot stays beside the test programs for a look.
        const QString folder = QDir(qEnvironmentVariable("PANEL_TEST_BIN")).absoluteFilePath("../screenshots");
        QDir().mkpath(folder);
        const QString path = QStringLiteral("%1/demo_items_%2.png").arg(folder, text);
        image.save(path);
        QVERIFY2(shown, qPrintable(QStringLiteral("pump %1, speed %2: lamp %3 pixels, ink %4 wide (expected %5); see %6")
                                       .arg(step.pump)
                                       .arg(step.speed)
                                       .arg(pixelsOf(image, kLampRect, lamp))
                                       .arg(inkWidth(image, kFieldRect))
                                       .arg(expectedInk)
                                       .arg(path)));
    }
}

namespace {

// A tap as the operator gives it, through the X server.
bool tap(int x, int y)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             { QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                               QStringLiteral("click"), QStringLiteral("1") })
        == 0;
}

QString sqlite(const QString &db, const QString &statement)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"),
                                         db, statement });
    p.waitForFinished(15000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

// Speed past its limit and Mode's bit 3 raise two alarms: the bar on the
// start screen runs; on the alarm screen the operator selects the discrete
// alarm's row and acknowledges it: the controller's acknowledge register gets
// its bit and the log the acknowledgement.
void tst_DemoDisplay::alarmBarAndAcknowledgement()
{
    const QRect barRect(430, 16, 270, 36);
    QCOMPARE(m_simulator->request(QStringLiteral("set hr 40 0")), QStringLiteral("ok"));
    QCOMPARE(m_simulator->request(QStringLiteral("set hr 4 2800")), QStringLiteral("ok"));
    QCOMPARE(m_simulator->request(QStringLiteral("set hr 5 8")), QStringLiteral("ok"));
    QImage before;
    bool moved = false;
    QElapsedTimer since;
    since.start();
    while (!moved && since.elapsed() < WaitMs) {
        before = grabDisplay().copy(barRect);
        QTest::qWait(600);
        const QImage after = grabDisplay().copy(barRect);
        moved = after != before && pixelsOf(after, QRect(QPoint(0, 0), barRect.size()), QColor("#b71c1c")) > 0;
    }
    QVERIFY2(moved, "the alarm bar shows no running text");

    // The alarm screen, its live view at (10, 10), rows of 26 under a header of 26.
    QVERIFY(tap(755, 166));
    QTRY_VERIFY_WITH_TIMEOUT(grabDisplay().pixelColor(300, 20) == QColor(Qt::lightGray), WaitMs);
    const QColor discreteRaised("#ef9a9a");
    int rowY = -1;
    QElapsedTimer rows;
    rows.start();
    while (rowY < 0 && rows.elapsed() < WaitMs) {
        const QImage image = grabDisplay();
        for (int i = 0; i < 5 && rowY < 0; ++i) {
            const int y = 10 + 26 + i * 26 + 13;
            if (image.pixelColor(600, y) == discreteRaised)
                rowY = y;
        }
        if (rowY < 0)
            QTest::qWait(GrabEveryMs * 3);
    }
    QVERIFY2(rowY > 0, "no row of the discrete alarm");
    QVERIFY(tap(600, rowY));
    QTest::qWait(300);
    QVERIFY(tap(10 + 690 - 40, 10 + 250 - 18));   // "Ack"
    QTRY_COMPARE_WITH_TIMEOUT(registers(41).value(40) & 1, 1, WaitMs);
    const QString db = UtilsHelper::HMIFunctionPath(HMIFunction_LocalLog);
    QTRY_COMPARE_WITH_TIMEOUT(sqlite(db, QStringLiteral("select count(*) from alarmLog_1 where Category = 2 and State = 3")),
                              QStringLiteral("1"), WaitMs);
    QVERIFY(tap(755, 34));   // back to the start screen
}

// Runs itself on a display of its own: under xvfb-run, with the xcb platform.
int main(int argc, char **argv)
{
    if (qgetenv("PANEL_DEMO_DISPLAY") != "1") {
        qputenv("PANEL_DEMO_DISPLAY", "1");
        std::vector<char *> args{ const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                  const_cast<char *>("-s"),
                                  const_cast<char *>("-screen 0 1024x768x24 -nolisten tcp") };
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        perror("xvfb-run");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    tst_DemoDisplay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DemoDisplay.moc"
