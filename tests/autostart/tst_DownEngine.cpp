/*
 * Checks the steps DownEngine takes to load a program into a controller, with neither a controller
 * nor a real line. make() has a Python script write a program file, loadFile() gives its bytes to
 * the engine, and download() runs against a driver that logs its calls and returns preset answers,
 * while a handler replies to the engine's questions and keeps its events. The tests compare log
 * and events with what is expected for a full download, a running controller, repeated log-ins and
 * a table of refusals.
 */
#include "BaseDriver.h"
#include "DownEngine.h"
#include "PLCBaseDriver.h"
#include "PlcWaits.h"

#include <QtTest>

namespace {

// An open link nothing travels on: the engine only hands it to the driver.
class IdleLink : public BaseDriver
{
public:
    bool isOpen() const override { return true; }
    bool open() override { return true; }
    void close() override {}
    int read(void *, int) override { return 0; }
    int write(const void *, int length) override { return length; }
    void flush(flushMod) override {}
};

// A controller seen through its driver: every step logged, the answers the
// test sets.
class ScriptedDriver : public PLCBaseDriver
{
public:
    QStringList log;
    bool identifies = true;
    int state = 0;
    // Answers to login() in order; the last one stays and is repeated, and an empty list gives -1.
    // With { 37, 37, 21, 6 } the fourth and later log-ins get 6.
    QList<int> logins { 6 };
    bool linkDown = false;

    bool identify() override { return note("identify", identifies); }
    int readRunState() override
    {
        log << "readRunState";
        // Lets the engine tell a lost link from an unreadable state: with the same state -1 the
        // download is refused with code 1 when linkDown is set and with 6 when it is not.
        m_linkUp = !linkDown;
        return m_runState = state;
    }
    bool stop() override { return note("stop", true); }
    bool run() override { return note("run", true); }
    bool prepare(int, const quint8 *) override { return note("prepare", true); }
    bool setUploadPassword(const quint8 *bytes, int length) override
    {
        return note("uploadPassword " + QString::fromLatin1(reinterpret_cast<const char *>(bytes), length), true);
    }
    int login(const quint8 *bytes, int length) override
    {
        // A null pointer is logged as "login " with nothing behind it, which is what the serial
        // download expects.
        log << "login " + (bytes ? QString::fromLatin1(reinterpret_cast<const char *>(bytes), length) : QString());
        return logins.size() > 1 ? logins.takeFirst() : logins.value(0, -1);
    }
    int areaVariant(int type) override
    {
        log << QStringLiteral("variant %1").arg(type);
        return type == 1 ? 1 : 0;
    }
    bool readParameters(quint8 *out92) override
    {
        // The caller's buffer must hold 92 bytes, the same amount that writeParameters() gets in
        // two parts, 64 + 28.
        std::fill(out92, out92 + 92, quint8(0xFF));
        return note("readParameters", true);
    }
    bool readCheck() override { return note("readCheck", true); }
    bool writeParameters(const quint8 *data, int length, int address) override
    {
        // Byte 0 of the record is the file's size value in thousands.
        return note(QStringLiteral("writeParameters %1 %2 %3").arg(address, 0, 16).arg(length).arg(data[0]), true);
    }
    bool writeChunk(const quint8 *, int length, int address, const char *prefix) override
    {
        return note(QStringLiteral("chunk %1 %2 %3").arg(QLatin1String(prefix)).arg(address, 0, 16).arg(length), true);
    }
    bool writeWords(const quint8 *, int count, int address) override
    {
        return note(QStringLiteral("words %1 %2").arg(address, 0, 16).arg(count), true);
    }
    bool areaMarker(int code) override { return note(QStringLiteral("marker %1").arg(code), true); }
    bool writeArea(const quint8 *data, int length, int address, int type) override
    {
        return note(QStringLiteral("area %1 %2 %3").arg(type).arg(address, 0, 16)
                        .arg(QString::fromLatin1(reinterpret_cast<const char *>(data), length)),
                    true);
    }
    bool query(const char *, int, int *) override { return note("query", false); }
    bool setFlag(bool) override { return note("flag", true); }
    bool sendFrame(const char *frame, int length) override
    {
        return note("frame " + QString::fromLatin1(frame, length), true);
    }
    int control(int code) override
    {
        log << QStringLiteral("control %1").arg(code);
        return 1;
    }

private:
    // Logs before returning, so refused steps show up too and the log has the order of the calls.
    bool note(const QString &step, bool result)
    {
        log << step;
        return result;
    }
};

// The page's side: answers the questions as told, keeps every event.
class AnsweringHandler : public DownEngine::EventHandler
{
public:
    int answer = 1;
    QStringList events;
    QList<int> progress;

    int handle(int event, int value, const char *text) override
    {
        // Progress is kept apart so that events holds just questions and errors, each as "event
        // value text". trimmed() removes the blank an empty text leaves, as in "2 0".
        if (event == DownEngine::Progress)
            progress << value;
        else
            events << QStringLiteral("%1 %2 %3").arg(event).arg(value).arg(QLatin1String(text)).trimmed();
        return answer;
    }
};

} // namespace

class tst_DownEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void serialDownload();
    void runningController_data();
    void runningController();
    void passwordAsked();
    void refusals_data();
    void refusals();

private:
    QByteArray make(const QStringList &options);
    QTemporaryDir m_dir;
};

void tst_DownEngine::initTestCase()
{
    // The scale is shared by the whole process, so cleanupTestCase() puts 100 back.
    PlcWaits::scaleForTest(0);
}

void tst_DownEngine::cleanupTestCase()
{
    PlcWaits::scaleForTest(100);
}

QByteArray tst_DownEngine::make(const QStringList &options)
{
    const QString out = m_dir.filePath(QStringLiteral("program.down"));
    // Removed first, so a script run that writes nothing cannot pass off the file of an earlier
    // call. A failed run gives an empty array.
    QFile::remove(out);
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), QStringList { PANEL_PROGRAM_MAKER, out } + options) != 0)
        return QByteArray();
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_DownEngine::serialDownload()
{
    QByteArray file = make({ "--every-table", "--scramble", "--model", "G2N" });
    QVERIFY(!file.isEmpty());
    DownEngine engine;
    ScriptedDriver driver;
    engine.setDriver(&driver);
    // The last argument goes with --scramble: true here, false in the tests that make a plain
    // file. The engine gets a pointer into file, which therefore lives until the download is over.
    QVERIFY(engine.loadFile(reinterpret_cast<uchar *>(file.data()), file.size(), true));
    IdleLink link;
    AnsweringHandler handler;
    QVERIFY(engine.download(&link, &handler));

    QVERIFY(handler.events.isEmpty());
    QCOMPARE(handler.progress.last(), 100);
    QVERIFY(std::is_sorted(handler.progress.cbegin(), handler.progress.cend()));
    QVERIFY(!driver.is3Series());
    // The whole run in one list, so a missing, extra or moved step fails. The parameters go out as
    // 64 bytes at 0x8000 and 28 at 0x8040; the chunk follows at 0x805c, which is 0x8000 + 92. The
    // frame's two adjoining literals are one string, not two entries. After each area comes a
    // marker of its own, such as 4 after area 1.
    const QStringList expected {
        "identify", "readRunState", "prepare", "uploadPassword pass", "login ",
        "variant 1", "variant 2", "variant 3", "variant 4", "variant 5",
        "readParameters", "control 2", "control 3", "writeParameters 8000 64 16", "writeParameters 8040 28 144", "readCheck",
        "frame E10000002" "0000", "control 4", "chunk E11 805c 30", "control 7",
        "marker 1", "area 6 0 six", "marker 14",
        "marker 3", "area 1 0 second!", "marker 4", "marker 5", "area 2 f000 A", "marker 6",
        "marker 7", "area 3 0 c", "marker 8", "marker 9", "area 4 0 e", "marker 10",
        "marker 11", "area 5 0 e", "marker 12", "marker 2",
    };
    QCOMPARE(driver.log, expected);
}

void tst_DownEngine::runningController_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("started");
    QTest::newRow("stop declined") << 0 << false << QStringList { "2 0" } << false << false;
    QTest::newRow("stopped and started again") << 1 << true << QStringList { "2 0", "3 0" } << true << true;
}

void tst_DownEngine::runningController()
{
    QFETCH(int, answer);
    QFETCH(bool, result);
    QFETCH(QStringList, events);
    QFETCH(bool, stopped);
    QFETCH(bool, started);

    QByteArray file = make({ "--every-table" });
    DownEngine engine;
    ScriptedDriver driver;
    // State 1 makes the engine raise event 2. An answer of 0 ends the download there, without stop
    // or run; 1 leads on to event 3 as well.
    driver.state = 1;
    engine.setDriver(&driver);
    QVERIFY(engine.loadFile(reinterpret_cast<uchar *>(file.data()), file.size(), false));
    IdleLink link;
    AnsweringHandler handler;
    handler.answer = answer;
    QCOMPARE(engine.download(&link, &handler), result);
    QCOMPARE(handler.events, events);
    // contains() on a string list compares whole entries, so "run" is not found in "readRunState".
    QCOMPARE(driver.log.contains("stop"), stopped);
    QCOMPARE(driver.log.contains("run"), started);
    QVERIFY(driver.is3Series());
}

void tst_DownEngine::passwordAsked()
{
    QByteArray file = make({ "--every-table" });
    DownEngine engine;
    ScriptedDriver driver;
    // Three refused log-ins give three questions, and the fourth answer, 6, lets the download go
    // on. Of the password only the first eight characters reach the driver, "secret-p".
    driver.logins = { 37, 37, 21, 6 };
    engine.setDriver(&driver);
    engine.setPassword("secret-pw-too-long");
    QVERIFY(engine.loadFile(reinterpret_cast<uchar *>(file.data()), file.size(), false));
    IdleLink link;
    AnsweringHandler handler;
    QVERIFY(engine.download(&link, &handler));
    // A wrong password asks again saying so; a frame error just asks again.
    QCOMPARE(handler.events, (QStringList { "4 0", "4 11", "4 11" }));
    QCOMPARE(driver.log.filter("login").size(), 4);
    QCOMPARE(driver.log.filter("login").last(), QStringLiteral("login secret-p"));
}

void tst_DownEngine::refusals_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("networkMode");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("event");

    QTest::newRow("old tool") << QStringList { "--digit", "0" } << 0 << QString() << "1 4 ladrimax version err";
    QTest::newRow("not G3M over Ethernet") << QStringList { "--model", "G1M" } << 1 << QString() << "1 5 down file not G3M type";
    QTest::newRow("other controller") << QStringList() << 0 << "identify" << "1 5 error plc type";
    QTest::newRow("state unknown") << QStringList() << 0 << "state" << "1 6 can not get PLC status";
    QTest::newRow("link lost") << QStringList() << 0 << "linkDown" << "1 1 can not get PLC status";
    QTest::newRow("locked") << QStringList() << 0 << "locked" << "1 12 password err max count, PLC locked!";
    QTest::newRow("running") << QStringList() << 0 << "busy" << "1 14 input password when PLC is running";
    // The driver is left unchanged, so the download passes the earlier checks and stops at the
    // tables. The five rows above use the same options, so their single event shows that they are
    // refused before that point.
    QTest::newRow("empty table list") << QStringList() << 0 << QString() << "1 18 PLC common config";
}

void tst_DownEngine::refusals()
{
    QFETCH(QStringList, options);
    QFETCH(int, networkMode);
    QFETCH(QString, change);
    QFETCH(QString, event);

    QByteArray file = make(options);
    QVERIFY(!file.isEmpty());
    DownEngine engine;
    ScriptedDriver driver;
    driver.identifies = change != "identify";
    driver.state = change == "state" ? -1 : 0;
    driver.linkDown = change == "linkDown";
    if (change == "linkDown")
        driver.state = -1;
    if (change == "locked")
        driver.logins = { 53 };
    if (change == "busy")
        driver.logins = { 22 };
    engine.setDriver(&driver);
    engine.setNetworkMode(networkMode);
    QVERIFY(engine.loadFile(reinterpret_cast<uchar *>(file.data()), file.size(), false));
    IdleLink link;
    AnsweringHandler handler;
    QVERIFY(!engine.download(&link, &handler));
    QCOMPARE(handler.events, QStringList { event });
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_DownEngine)
#include "tst_DownEngine.moc"
