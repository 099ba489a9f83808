/*
 * Tests the PLC driver's framing, its single steps and a whole page download against a scripted
 * controller that runs in its own thread at the far end of a serial line pair. init() builds a new
 * pair for each test and data row, and cleanup() takes it down. The controller has to have port 2
 * open before the driver starts talking on port 1; it then answers from the script and records the
 * commands. The tests call the driver on the main thread and compare both its results and that
 * record, which a mutex guards.
 */
#include "DownloadPage.h"
#include "ModalScript.h"
#include "PLCDriver.h"
#include "PlcWaits.h"
#include "ReadUpTo.h"
#include "RecordingRemoteServer.h"
#include "SerialLinePair.h"
#include "UartDriver.h"

#include <QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QProgressBar>

#include <atomic>
#include <functional>

namespace {

// The controller's side of the ASCII protocol on COM2: acknowledges the
// handshake (unless told to stay silent), records each frame's command text
// and answers it with what the test's script says (ACK when it says nothing).
class ControllerDouble : public QThread
{
public:
    using Script = std::function<QByteArray(const QByteArray &command)>;

    // The script is called on the controller's thread, so whatever it uses must stay valid until
    // the double is gone. The scripts here capture by value or not at all.
    ControllerDouble(Script script, bool answerEnq) : m_script(std::move(script)), m_answerEnq(answerEnq) {}
    ~ControllerDouble() override
    {
        // The thread uses the members of this object, so it has to end before they are destroyed.
        // The 50 ms read timeout in run() lets the loop look at m_stop again even when no byte
        // arrives.
        m_stop = true;
        wait();
    }
    // Started, with its port open: what the driver sends from now on arrives.
    bool startOpen()
    {
        start();
        // m_open is set before the semaphore is released, so it holds the outcome of the open once
        // the acquire succeeds. A thread that takes longer than 10 seconds counts as not open.
        return m_ready.tryAcquire(1, 10000) && m_open;
    }
    QByteArrayList commands() const
    {
        QMutexLocker lock(&m_mutex);
        return m_commands;
    }

protected:
    void run() override
    {
        UartDriver port(UartDriver::getPortName(2));
        port.setTimeout(50);
        m_open = port.open();
        m_ready.release();
        if (!m_open)
            return;
        QByteArray command;
        bool inFrame = false;
        while (!m_stop) {
            char c;
            if (port.read(&c, 1) != 1)
                continue;
            // ENQ and STX have a meaning only outside a frame; inside one they would be added to
            // the command text. Any other byte outside a frame is dropped.
            if (!inFrame && c == PLCDriver::kEnq) {
                if (m_answerEnq)
                    port.write(&PLCDriver::kAck, 1);
            } else if (!inFrame && c == PLCDriver::kStx) {
                inFrame = true;
                command.clear();
            } else if (inFrame && c == PLCDriver::kEtx) {
                inFrame = false;
                const QByteArray sum = readUpTo(port, 2);
                // NAK stands unless the two digits after ETX match the sum that frame() computes
                // for the same text. The script is not asked about a damaged frame, but its
                // command is still recorded.
                QByteArray answer = QByteArray(1, PLCDriver::kNak);
                if (PLCDriver::frame(command).right(2) == sum)
                    answer = m_script ? m_script(command) : QByteArray();
                if (answer.isEmpty())
                    answer = QByteArray(1, PLCDriver::kAck);
                {
                    // Recording comes before the answer goes out, so a test whose driver call has
                    // received its answer finds the command in commands().
                    QMutexLocker lock(&m_mutex);
                    m_commands.append(command);
                }
                port.write(answer.constData(), answer.size());
            } else if (inFrame) {
                command.append(c);
            }
        }
    }

private:
    const Script m_script;
    const bool m_answerEnq;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_open { false };
    QSemaphore m_ready;
    mutable QMutex m_mutex;
    QByteArrayList m_commands;
};

QByteArray hexOf(const QByteArray &bytes)
{
    return bytes.toHex().toUpper();
}

// The values step by 3 and wrap past 255 (the last is 274, stored as 18), so all 92 bytes differ
// and a shifted or swapped part shows up in a comparison.
QByteArray parameterBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 92; ++i)
        bytes.append(char(i * 3 + 1));
    return bytes;
}

// Sixteen answer bytes of an area query carrying `value` low byte first.
QByteArray queryAnswer(int value)
{
    QByteArray answer(16, '0');
    // Four hex digits replace four zeros at offset 9, so the length stays 16. For example 773 is
    // 0x0305 and becomes "0503".
    answer.replace(9, 4, hexOf(QByteArray(1, char(value & 0xFF)) + QByteArray(1, char(value >> 8))));
    return answer;
}

// A controller that takes a whole download: stopped, no password, its
// parameter block and check read back as zeros.
QByteArray wholeDownload(const QByteArray &command)
{
    // This is the 3-series run state address, and "0A" is the answer that steps_data() expects to
    // read as stopped.
    if (command == "E008C0001")
        return PLCDriver::frame("0A");
    if (command.startsWith("DEC800808"))
        return QByteArray(1, 6);
    if (command.startsWith("E3000000"))
        return queryAnswer(0);
    // 128 hex digits stand for 64 bytes, and the 56 digits further down for the remaining 28 of
    // the 92-byte block.
    if (command == "E01800040" || command == "E0180002E")
        return PLCDriver::frame(QByteArray(128, '0'));
    if (command == "E0180401C")
        return PLCDriver::frame(QByteArray(56, '0'));
    // run() turns an empty answer into an ACK, so the other commands of the download need no case
    // of their own.
    return QByteArray();
}

// The page with its action run straight, without a disk and its tree.
class SerialDownloadPage : public DownloadPage
{
public:
    using DownloadPage::DownloadPage;
    void download(const QString &file) { runAction(PlcProgram, file, QString()); }
};

// The table keeps a step as int, which QtTest can store without a registered type, and steps()
// casts it back.
enum Step { RunState, Login, Stop, AreaVariant, WriteArea, ReadParameters };

} // namespace

// QtTest keeps column values in QVariant, so the script type must be declared as a metatype, and
// that has to happen outside any namespace.
Q_DECLARE_METATYPE(ControllerDouble::Script)

class tst_PLCDriver : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void frames_data();
    void frames();
    void steps_data();
    void steps();
    void silentControllerFailsEveryStep();
    void pageDownloadsOverCom1();

private:
    std::unique_ptr<SerialLinePair> m_line;
};

void tst_PLCDriver::init()
{
    m_line = std::make_unique<SerialLinePair>();
    QVERIFY2(m_line->start(), qPrintable(m_line->errorString()));
}

void tst_PLCDriver::cleanup()
{
    m_line.reset();
}

void tst_PLCDriver::frames_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("bytes");
    // The sum runs over the text and ETX but not STX: here it is 0x1DD, of which the low byte
    // gives "DD"; for "B" it is 0x42 + 0x03 = 0x45. The literals are split because a hex escape
    // would swallow following hex digits such as the "E".
    QTest::newRow("run state read") << QByteArray("E0001C001") << QByteArray("\x02" "E0001C001\x03" "DD");
    QTest::newRow("stop") << QByteArray("E7250E") << QByteArray("\x02" "E7250E\x03" "5B");
    QTest::newRow("login") << QByteArray("DEC8008080102030405060708")
                           << QByteArray("\x02" "DEC8008080102030405060708\x03" "2B");
    QTest::newRow("one letter") << QByteArray("B") << QByteArray("\x02" "B\x03" "45");
}

void tst_PLCDriver::frames()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, bytes);
    QCOMPARE(PLCDriver::frame(command), bytes);
}

void tst_PLCDriver::steps_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("is3Series");
    QTest::addColumn<ControllerDouble::Script>("script");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArrayList>("commands");

    // Builds a script that gives the same bytes for every command. It keeps its own copy of them,
    // since the script runs after steps_data() has returned.
    const auto answer = [](const QByteArray &bytes) { return [bytes](const QByteArray &) { return bytes; }; };
    QTest::newRow("running") << int(RunState) << false << ControllerDouble::Script(answer(PLCDriver::frame("09"))) << 1
                             << QByteArrayList { "E0001C001" };
    QTest::newRow("stopped, G3M address") << int(RunState) << true << ControllerDouble::Script(answer(PLCDriver::frame("0A")))
                                          << 0 << QByteArrayList { "E008C0001" };
    // The right sum for "09" and ETX is 0x30 + 0x39 + 0x03 = 0x6C, so "00" must be rejected. The
    // result is -1, as with a silent controller, yet steps() still expects the link to be up.
    QTest::newRow("run state with a bad sum") << int(RunState) << false
                                              << ControllerDouble::Script(answer(QByteArray("\x02" "09\x03" "00"))) << -1
                                              << QByteArrayList { "E0001C001" };
    // Login hands back the controller's answer byte itself, 6 or 53 in these rows, and not a plain
    // yes or no.
    QTest::newRow("login accepted") << int(Login) << false << ControllerDouble::Script(answer(QByteArray(1, 6))) << 6
                                    << QByteArrayList { "DEC8008080102030405060708" };
    QTest::newRow("login locked") << int(Login) << false << ControllerDouble::Script(answer(QByteArray(1, 53))) << 53
                                  << QByteArrayList { "DEC8008080102030405060708" };
    QTest::newRow("stop, G3M address") << int(Stop) << true << ControllerDouble::Script() << 1 << QByteArrayList { "E72560" };
    QTest::newRow("stop refused") << int(Stop) << false << ControllerDouble::Script(answer(QByteArray(1, PLCDriver::kNak)))
                                  << 0 << QByteArrayList { "E7250E" };
    QTest::newRow("area query refused") << int(AreaVariant) << false
                                        << ControllerDouble::Script(answer(QByteArray(1, PLCDriver::kNak))) << 0
                                        << QByteArrayList { "E300000044B4C43FF" };
    QTest::newRow("area variant above 768") << int(AreaVariant) << false << ControllerDouble::Script(answer(queryAnswer(773)))
                                            << 5 << QByteArrayList { "E300000044B4C43FF" };
    QTest::newRow("area variant above 512") << int(AreaVariant) << false << ControllerDouble::Script(answer(queryAnswer(513)))
                                            << 2 << QByteArrayList { "E300000044B4C43FF" };

    QByteArray area;
    for (int i = 0; i < 100; ++i)
        area.append(char(i));
    // 100 bytes go out as 64 and 36, so the counts are "40" and "24" in hex, and the second
    // address is 0x1000 + 64 = 0x1040.
    QTest::newRow("area in chunks of 64") << int(WriteArea) << false << ControllerDouble::Script() << 1
                                          << QByteArrayList { "E361000" "40" + hexOf(area.left(64)),
                                                              "E361040" "24" + hexOf(area.mid(64)) };
    const QByteArray parameters = parameterBytes();
    // The block is read as 64 and 28 bytes, the "40" and "1C" that end the two commands. Each read
    // gets its own part, so joining them in the wrong order would fail the comparison in steps().
    const ControllerDouble::Script parameterScript = [parameters](const QByteArray &command) {
        return command == "E01800040" ? PLCDriver::frame(hexOf(parameters.left(64)))
                                      : PLCDriver::frame(hexOf(parameters.mid(64)));
    };
    QTest::newRow("parameters in two reads") << int(ReadParameters) << false << parameterScript << 1
                                             << QByteArrayList { "E01800040", "E0180401C" };
}

void tst_PLCDriver::steps()
{
    QFETCH(int, step);
    QFETCH(bool, is3Series);
    QFETCH(ControllerDouble::Script, script);
    QFETCH(int, result);
    QFETCH(QByteArrayList, commands);

    ControllerDouble controller(script, true);
    QVERIFY(controller.startOpen());
    UartDriver link(UartDriver::getPortName(1));
    QVERIFY(link.open());
    link.setTimeout(1000); // socat on a loaded machine
    PLCDriver driver;
    driver.setLink(&link);
    driver.setIs3Series(is3Series);

    const quint8 password[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    quint8 area[100];
    for (int i = 0; i < 100; ++i)
        area[i] = quint8(i);
    quint8 parameters[92] = {};
    // No row expects -2, so a step that sets no result cannot pass by accident.
    int got = -2;
    switch (Step(step)) {
    case RunState: got = driver.readRunState(); QCOMPARE(driver.runState(), got); break;
    case Login: got = driver.login(password, 8); break;
    case Stop: got = driver.stop(); break;
    case AreaVariant: got = driver.areaVariant(1); break;
    case WriteArea: got = driver.writeArea(area, 100, 0x1000, 2); break;
    case ReadParameters:
        got = driver.readParameters(parameters);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(parameters), 92), parameterBytes());
        break;
    }
    QCOMPARE(got, result);
    // A refusal or a damaged answer is still an answer: the link counts as up in all rows,
    // including those whose step fails.
    QVERIFY(driver.linkUp());
    QCOMPARE(controller.commands(), commands);
}

void tst_PLCDriver::silentControllerFailsEveryStep()
{
    ControllerDouble controller(ControllerDouble::Script(), false);
    QVERIFY(controller.startOpen());
    UartDriver link(UartDriver::getPortName(1));
    QVERIFY(link.open());
    // Nothing will answer here, so a short timeout keeps the failing steps from taking long.
    link.setTimeout(100);
    PLCDriver driver;
    driver.setLink(&link);

    QCOMPARE(driver.readRunState(), -1);
    QVERIFY(!driver.linkUp());
    QVERIFY(!driver.stop());
    QCOMPARE(driver.login(nullptr, 0), -1);
    QCOMPARE(driver.areaVariant(1), -1);
    // The double would record a frame even without having acknowledged ENQ, so an empty list shows
    // that the driver sends no command after a failed handshake.
    QVERIFY(controller.commands().isEmpty());
}

// The page's "PLC Pro." action: a whole program over COM1, the port lent
// by the runtime for the download's time.
void tst_PLCDriver::pageDownloadsOverCom1()
{
    RecordingServer runtime;
    QVERIFY(runtime.start(0));
    // The port number is known only after the server has started, and it is put in the environment
    // before the page is created.
    qputenv("PANEL_RUNTIME_SERVER_PORT", QByteArray::number(runtime.serverPort()));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("program.down"));
    QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/python3"),
                               { PANEL_PROGRAM_MAKER, file, QStringLiteral("--every-table"), QStringLiteral("--scramble") }),
             0);
    ControllerDouble controller(wholeDownload, true);
    QVERIFY(controller.startOpen());

    SerialDownloadPage page(nullptr);
    page.resize(800, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.portSelector()->setCurrentIndex(0);
    // This has to exist before the download starts, because the closing message is read back from
    // it afterwards.
    ModalScript script;
    // The scale is set through a static call and outlasts this page, so it is put back to 100 once
    // the download returns.
    PlcWaits::scaleForTest(0);
    page.download(file);
    PlcWaits::scaleForTest(100);

    QCOMPARE(script.texts(), QStringList { "download PLC program success." });
    QCOMPARE(page.progressBar()->value(), 100);
    const QByteArrayList commands = controller.commands();
    // The repeated three-byte pattern makes 30 bytes, which is the "1E" count in front of the
    // data.
    QVERIFY(commands.contains("E1A0000" "1E" + hexOf(QByteArray("\x11\x22\x33").repeated(10))));
    QVERIFY(commands.contains("E77660"));
    // Two requests are expected, in this order, one for taking the port and one for giving it
    // back. The explicit length keeps the final zero byte, which would otherwise end the string.
    QCOMPARE(runtime.payloads("passthroughRequest"), (QList<QByteArray> { QByteArray("\x01\x01", 2), QByteArray("\x01\x00", 2) }));
}

QTEST_MAIN(tst_PLCDriver)
#include "tst_PLCDriver.moc"
