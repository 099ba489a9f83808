/*
 * Drives the controller driver, the download engine and the download page over TCP against a
 * Python controller double on loopback. Every row starts its own double, sets it up by text
 * requests such as "run 0" or a fault, runs the code under test, and then asks the double what it
 * received and kept. The tests climb from bare frames through single driver steps to a whole
 * download and finally the page, where the link must also be borrowed from the runtime.
 */
#include "DownEngine.h"
#include "DownloadPage.h"
#include "FreePort.h"
#include "G3MPLCDriver.h"
#include "ModalScript.h"
#include "NetClientDriver.h"
#include "PeerProcess.h"
#include "PlcWaits.h"
#include "RecordingRemoteServer.h"

#include <QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The 30 program bytes that a finished download must leave in the controller: 11 22 33 ten times
// over.
QByteArray program30()
{
    return QByteArray("\x11\x22\x33").repeated(10);
}

// The page's side of a download: answers every question with `answer`,
// types `password` when asked for one, keeps the events.
class Operator : public DownEngine::EventHandler
{
public:
    // Needed to hand over a password; while it is null, a password question is logged but nothing
    // is typed.
    DownEngine *engine = nullptr;
    int answer = 1;
    QByteArray password;
    QStringList events;
    int lastProgress = -1;

    // Logs each event as "event value text" for comparison. Trimming drops the blank that an empty
    // text leaves, so a bare question reads "2 0".
    int handle(int event, int value, const char *text) override
    {
        // Progress is kept apart from the log, since its many steps would make the expected event
        // lists depend on the size of the file.
        if (event == DownEngine::Progress) {
            lastProgress = value;
            return 1;
        }
        events << QStringLiteral("%1 %2 %3").arg(event).arg(value).arg(QLatin1String(text)).trimmed();
        // The password has to be set before the answer goes back, since the engine carries on as
        // soon as this returns.
        if (event == DownEngine::AskPassword && engine)
            engine->setPassword(password.constData());
        return answer;
    }
};

// The page with its "PLC Pro." action run straight, without a disk and its tree.
class ProgramPage : public DownloadPage
{
public:
    using DownloadPage::DownloadPage;
    void download(const QString &file) { runAction(PlcProgram, file, QString()); }
};

// The rows store these as int, and steps() casts them back for its switch.
enum Step { Identify, RunState, Stop, Login, Variant, ReadParameters, WriteArea, Control };

} // namespace

// The byte form of the older series' programming protocol over TCP against
// the controller double's G3M service on loopback.
class tst_G3MPLCDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void frames_data();
    void frames();
    void steps_data();
    void steps();
    void downloads_data();
    void downloads();
    void pageDownloadsOverEthernet_data();
    void pageDownloadsOverEthernet();

private:
    QString makeProgram(const QStringList &options);
    bool connectLink(NetClientDriver &link, int readMs = 2000);

    // One process for each row, so passwords, faults and the run state set by a row end with it.
    QTemporaryDir m_dir;
    std::unique_ptr<PeerProcess> m_double;
    quint16 m_port = 0;
};

void tst_G3MPLCDriver::initTestCase()
{
    QVERIFY(m_dir.isValid());
    PlcWaits::scaleForTest(0);
}

void tst_G3MPLCDriver::init()
{
    // Asks for port 0, so that the system picks a free one and parallel runs don't collide.
    m_double = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                             QStringList { QStringLiteral(PANEL_PLC_DOUBLE), QStringLiteral("0") });
    QVERIFY2(m_double->start(), qPrintable(m_double->errorString()));
    // The port is the second word of the ready line. A word that is no number turns into 0 and
    // fails the check below.
    m_port = quint16(m_double->readyLine().section(QLatin1Char(' '), 1, 1).toUInt());
    QVERIFY(m_port > 0);
}

void tst_G3MPLCDriver::cleanup()
{
    m_double.reset();
}

// Makes a scrambled program file with every element table and returns its path, or an empty string
// if the maker failed.
QString tst_G3MPLCDriver::makeProgram(const QStringList &options)
{
    // Numbers the files, so that no call overwrites or reuses the file of an earlier one.
    static int made = 0;
    const QString file = m_dir.filePath(QStringLiteral("p%1.down").arg(++made));
    const int status = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                         QStringList { PANEL_PROGRAM_MAKER, file, QStringLiteral("--scramble"),
                                                       QStringLiteral("--every-table") }
                                             + options);
    return status == 0 ? file : QString();
}

// The read time-out is a parameter because it bounds how long each try waits for a missing answer;
// steps() shortens it.
bool tst_G3MPLCDriver::connectLink(NetClientDriver &link, int readMs)
{
    link.config(m_port, "127.0.0.1", 3000, readMs, NetGlobal::TCP);
    return link.open();
}

// Whole frames as hex. The length word is the command's size plus 4, and the last two bytes are
// the plain sum of the command's bytes, high byte first.
void tst_G3MPLCDriver::frames_data()
{
    QTest::addColumn<int>("sequence");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("bytes");
    // An 8-byte command gives the length 000C, which is 12. Its bytes A1 + A0 + FF + FF + FF add
    // up to 043E, the closing sum; the 03 before it isn't counted.
    QTest::newRow("download begin") << 0x0102 << G3MPLCDriver::controlCommand(1)
                                    << QByteArray::fromHex("01020064000CFF02A1A000FFFFFF000003043E");
    QTest::newRow("login") << 7 << QByteArray::fromHex("A1AA3132333435363738")
                           << QByteArray::fromHex("00070064000EFF02A1AA31323334353637380302EF");
    // The highest sequence number. The command has 12 bytes, so the length is 0010, which is 16.
    QTest::newRow("area query") << 0xFFFF << QByteArray::fromHex("A2B00000000000044B4C43FF")
                                << QByteArray::fromHex("FFFF00640010FF02A2B00000000000044B4C43FF03032F");
}

void tst_G3MPLCDriver::frames()
{
    QFETCH(int, sequence);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, bytes);
    QCOMPARE(G3MPLCDriver::frame(quint16(sequence), command), bytes);
}

// Each row names one driver call, the double's setup, the result and the exact list of requests
// that reached the double, which also fixes the number of tries.
void tst_G3MPLCDriver::steps_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("requests");

    QTest::newRow("identify") << int(Identify) << QStringList() << 1 << "g3m.A5C0";
    QTest::newRow("identify, sums bad: two tries") << int(Identify) << QStringList { "g3m fault badsum" } << 0
                                                   << "g3m.A5C0 g3m.A5C0";
    QTest::newRow("identify refused") << int(Identify) << QStringList { "g3m fault refuse A5C0" } << 0 << "g3m.A5C0 g3m.A5C0";
    QTest::newRow("running") << int(RunState) << QStringList { "run 1" } << 1 << "g3m.A1A9";
    QTest::newRow("stopped") << int(RunState) << QStringList { "run 0" } << 0 << "g3m.A1A9";
    // The double logs no request here, and the result is -1, so silence isn't mistaken for a
    // stopped controller, which is 0.
    QTest::newRow("silent: not determined") << int(RunState) << QStringList { "g3m fault silence 1" } << -1 << "";
    QTest::newRow("stop") << int(Stop) << QStringList() << 1 << "g3m.A5E5";
    // A refused stop is sent once, unlike a refused identify or control, which are each sent
    // twice.
    QTest::newRow("stop refused") << int(Stop) << QStringList { "g3m fault refuse A5E5" } << 0 << "g3m.A5E5";
    QTest::newRow("login, no password set") << int(Login) << QStringList() << 1 << "g3m.A1AA";
    // The login results are told apart: 1 is in, 0 a wrong password, 2 locked, 3 running, and -1
    // means no valid answer after three tries.
    QTest::newRow("login, wrong password") << int(Login) << QStringList { "run 0", "g3m password right" } << 0 << "g3m.A1AA";
    QTest::newRow("login, locked") << int(Login) << QStringList { "run 0", "g3m password right", "g3m lockafter 1" } << 2
                                   << "g3m.A1AA";
    QTest::newRow("login, running") << int(Login) << QStringList { "run 1", "g3m password right" } << 3 << "g3m.A1AA";
    QTest::newRow("login, sums bad: three tries") << int(Login) << QStringList { "g3m fault badsum" } << -1
                                                  << "g3m.A1AA g3m.A1AA g3m.A1AA";
    // 260 doesn't fit into one byte, so a variant cut to 8 bits would come out as 4.
    QTest::newRow("variant") << int(Variant) << QStringList { "g3m variant 2 260" } << 260 << "g3m.A2B0";
    QTest::newRow("parameters") << int(ReadParameters) << QStringList() << 1 << "g3m.A2B3";
    // Byte 29 set: the two set-up commands, then 300 bytes in 236 and 64.
    QTest::newRow("first table with set-up") << int(WriteArea) << QStringList() << 1
                                             << "g3m.A1AC g3m.A1AC g3m.A1AC g3m.A1AC";
    QTest::newRow("control refused") << int(Control) << QStringList { "g3m fault refuse A1A0" } << 0 << "g3m.A1A0 g3m.A1A0";
}

// Sets up the double, makes one driver call on a fresh link, then checks the result, the time
// taken and the requests.
void tst_G3MPLCDriver::steps()
{
    QFETCH(int, step);
    QFETCH(QStringList, setup);
    QFETCH(int, result);
    QFETCH(QString, requests);
    for (const QString &line : setup)
        QCOMPARE(m_double->request(line), QStringLiteral("ok"));
    NetClientDriver link;
    // With 500 ms a read, even three tries stay far below the 5 seconds allowed further down.
    QVERIFY(connectLink(link, 500));
    G3MPLCDriver driver;
    driver.setLink(&link);

    // The five letters are followed by three zero bytes, and all eight are passed to login().
    const quint8 password[8] = { 'w', 'r', 'o', 'n', 'g' };
    QByteArray area(300, '\0');
    // Since 7 is odd, the pattern repeats only after 256 bytes, so a chunk sent from the wrong
    // offset would show in the comparison.
    for (int i = 0; i < area.size(); ++i)
        area[i] = char(i * 7);
    // Set after the fill, which had put 29 * 7 = 203 there.
    area[29] = 1;
    quint8 parameters[92] = {};
    QElapsedTimer clock;
    clock.start();
    // No row expects -2, so a step that the switch misses fails the comparison.
    int got = -2;
    switch (Step(step)) {
    case Identify: got = driver.identify(); break;
    case RunState: got = driver.readRunState(); QCOMPARE(driver.runState(), got); break;
    case Stop: got = driver.stop(); break;
    case Login: got = driver.login(password, 8); break;
    case Variant: got = driver.areaVariant(2); break;
    case ReadParameters:
        // The double's block counts up from 0 to 91, so a shift or a short copy shows at the first
        // wrong index.
        got = driver.readParameters(parameters);
        for (int i = 0; i < 92; ++i)
            QCOMPARE(int(parameters[i]), i);
        break;
    case WriteArea: got = driver.writeArea(reinterpret_cast<const quint8 *>(area.constData()), area.size(), 0, 1); break;
    case Control: got = driver.control(1); break;
    }
    QCOMPARE(got, result);
    // Each try waits at most the link's read time-out.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // The reply is "ok" and the request names. Trimming covers the rows without requests, where
    // "ok " would otherwise keep its blank.
    QCOMPARE(m_double->request(QStringLiteral("requests")), (QStringLiteral("ok ") + requests).trimmed());
    if (step == WriteArea) {
        // Staged only: nothing is the controller's before the download's end.
        QCOMPARE(m_double->request(QStringLiteral("g3m areas")), QStringLiteral("ok"));
        // This command makes the staged bytes the controller's own; after it the two chunks appear
        // as one area of 300 bytes.
        QCOMPARE(driver.control(22), 1);
        QCOMPARE(m_double->request(QStringLiteral("g3m areas")), QStringLiteral("ok A1AC11:") + QString::fromLatin1(area.toHex()));
    }
}

// The program column is what the controller holds afterwards, "-" for none, and run is its final
// state, 1 for running.
void tst_G3MPLCDriver::downloads_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("run");

    const QString whole = QString::fromLatin1(program30().toHex());
    // The operator answers yes to both questions, so the controller is stopped for the writing and
    // is running again at the end.
    QTest::newRow("running, stopped, written, started")
        << QStringList() << QStringList { "run 1" } << QByteArray() << true
        << QStringList { "2 0", "3 0" } << whole << 1;
    QTest::newRow("password typed") << QStringList() << QStringList { "run 0", "g3m password secret" } << QByteArray("secret")
                                    << true << QStringList { "4 0" } << whole << 0;
    // The first guess brings the question back with value 11; the second reaches the limit of two,
    // and the locked error ends the download.
    QTest::newRow("wrong passwords, then locked")
        << QStringList() << QStringList { "run 0", "g3m password secret", "g3m lockafter 2" } << QByteArray("guess") << false
        << QStringList { "4 0", "4 11", "1 12 password err max count, PLC locked!" } << "-" << 0;
    // The file is for another model, so it is refused before anything is sent, and the controller
    // stays in its run state.
    QTest::newRow("another series") << QStringList { "--model", "G2M" } << QStringList() << QByteArray() << false
                                    << QStringList { "1 5 down file not G3M type" } << "-" << 1;
    // The link goes during the program's chunks: nothing committed.
    QTest::newRow("link closed half way") << QStringList() << QStringList { "run 0", "g3m fault close 24" } << QByteArray() << false
                                          << QStringList { "1 1 PLC user program" } << "-" << 0;
}

// Loads a made file into the engine, downloads it with the scripted operator, and compares the
// events with what the controller has kept.
void tst_G3MPLCDriver::downloads()
{
    QFETCH(QStringList, file);
    QFETCH(QStringList, setup);
    QFETCH(QByteArray, typed);
    QFETCH(bool, done);
    QFETCH(QStringList, events);
    QFETCH(QString, program);
    QFETCH(int, run);
    for (const QString &line : setup)
        QCOMPARE(m_double->request(line), QStringLiteral("ok"));
    const QString path = makeProgram(file);
    QVERIFY(!path.isEmpty());
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();

    NetClientDriver link;
    QVERIFY(connectLink(link));
    G3MPLCDriver driver;
    // Declared after the bytes, the link and the driver, so it is destroyed before the things it
    // was given pointers to.
    DownEngine engine;
    engine.setDriver(&driver);
    engine.setNetworkMode(1);
    QVERIFY(engine.loadFile(reinterpret_cast<uchar *>(bytes.data()), bytes.size(), true));
    Operator person;
    person.engine = &engine;
    person.password = typed;
    QCOMPARE(engine.download(&link, &person), done);
    QCOMPARE(person.events, events);
    if (done)
        QCOMPARE(person.lastProgress, 100);
    // Checked after failures too: a download that breaks off must leave no program behind.
    QCOMPARE(m_double->request(QStringLiteral("g3m program")), QStringLiteral("ok ") + program);
    QCOMPARE(m_double->request(QStringLiteral("state")).section(QLatin1Char(' '), 1, 1), QString::number(run));
    const QString count = m_double->request(QStringLiteral("g3m count"));
    // The count's second number must be 0 in every row, the failed downloads included.
    QVERIFY2(count.endsWith(QLatin1String(" 0")), qPrintable(count));
    if (QTest::currentDataTag() == QLatin1String("another series"))
        QCOMPARE(count, QStringLiteral("ok 0 0"));
    if (QTest::currentDataTag() == QLatin1String("running, stopped, written, started")) {
        // The parameter block as the file sets it, the file's preset (a
        // 16-bit word at address 0), every element table.
        const QByteArray parameters = QByteArray::fromHex(m_double->request(QStringLiteral("g3m params")).mid(3).toLatin1());
        // The leading "ok " is cut off by mid(3) before the hex is decoded.
        QCOMPARE(int(quint8(parameters.at(0))), 16);
        QCOMPARE(int(quint8(parameters.at(44))), 0x03);
        QCOMPARE(m_double->request(QStringLiteral("g3m presets")), QStringLiteral("ok A4DA0000000000040000" "0000"));
        // Each table's entry at the variant the controller names (0 here);
        // the first and the fifth type share their command.
        QCOMPARE(m_double->request(QStringLiteral("g3m areas")),
                 QStringLiteral("ok A11411:736978 A1AC11:6669727374 A1AD11:41 A11111:63 A11311:65 A1AC11:65"));
    }
}

// lent tells whether the runtime is asked for the link at all, committed whether a program ends up
// in the controller.
void tst_G3MPLCDriver::pageDownloadsOverEthernet_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("lent");
    QTest::addColumn<bool>("committed");

    QTest::newRow("downloaded") << "127.0.0.1" << true << QStringList { "download PLC program success." } << true << true;
    // The address is checked before the link is borrowed, so the runtime gets no request.
    QTest::newRow("address refused") << "1..2.3" << true << QStringList { "IP format error." } << false << false;
    // Here the link was already borrowed when the connection failed, so it still has to be given
    // back.
    QTest::newRow("nobody listening") << "127.0.0.1" << false << QStringList { "can not open Ethernet port!" } << true
                                      << false;
}

// "PLC Pro." with "G3MEthernet": the address typed on the page, the
// Ethernet link lent by the runtime for the download's time.
void tst_G3MPLCDriver::pageDownloadsOverEthernet()
{
    QFETCH(QString, ip);
    QFETCH(bool, listening);
    QFETCH(QStringList, texts);
    QFETCH(bool, lent);
    QFETCH(bool, committed);
    RecordingServer runtime;
    QVERIFY(runtime.start(0));
    qputenv("PANEL_RUNTIME_SERVER_PORT", QByteArray::number(runtime.serverPort()));
    // Without a listener the page gets a free port, where the connection fails; the double runs on
    // but isn't reached.
    qputenv("PANEL_PLC_TRANSFER_PORT", QByteArray::number(listening ? m_port : freePort()));
    QCOMPARE(m_double->request(QStringLiteral("run 0")), QStringLiteral("ok"));
    const QString file = makeProgram({});
    QVERIFY(!file.isEmpty());

    ProgramPage page(nullptr);
    page.resize(800, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // This entry makes the address field visible, which the next check relies on before typing
    // into it.
    page.portSelector()->setCurrentIndex(3);
    QVERIFY(page.plcIpEdit()->isVisible());
    page.plcIpEdit()->setText(ip);
    // Has to exist before the download starts, because that call opens its message boxes while it
    // runs.
    ModalScript script;
    page.download(file);

    QCOMPARE(script.texts(), texts);
    QCOMPARE(m_double->request(QStringLiteral("g3m program")) != QStringLiteral("ok -"), committed);
    // The expected requests come in pairs: 04 01 borrows the link and 04 00 gives it back. The
    // explicit size 2 keeps the zero byte, at which a plain C string would end.
    QList<QByteArray> passes;
    if (lent)
        passes = { QByteArray("\x04\x01", 2), QByteArray("\x04\x00", 2) };
    QCOMPARE(runtime.payloads("passthroughRequest"), passes);
}

QTEST_MAIN(tst_G3MPLCDriver)
#include "tst_G3MPLCDriver.moc"
