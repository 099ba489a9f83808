// The printing functions of the main window on a builder-made project: the
// screenshot to the panel or a disk, a screen region and a text on a serial
// printer (a printer double on a pty) with their status tags, the reason of
// a failed or refused job in words, and a Reboot that does not wait for a
// job's delay.
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MainWindow.h"
#include "ModalAcceptor.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "PrintDriverThread.h"
#include "ProjectJsonPair.h"
#include "PtyPair.h"
#include "RuntimeProject.h"
#include "ScreenView.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

constexpr int WaitMs = 10000;
enum Tag { Status = 7, Delay = 8, Origin = 9, LongDelay = 10 };

QJsonObject internalTag(int id, const char *name, int address)
{
    return QJsonObject{ { "id", id }, { "name", name }, { "type", "uint16" }, { "connection", 0 },
                        { "address", QStringLiteral("1#%1#-1").arg(address) } };
}

} // namespace

class tst_PrintFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void screenshot_data();
    void screenshot();
    void regionOnTheLabelPrinter_data();
    void regionOnTheLabelPrinter();
    void busyPrinterRefuses();
    void textOnTheReceiptPrinter_data();
    void textOnTheReceiptPrinter();
    void printingOffRefusesEveryJob();
    void failuresSayWhy_data();
    void failuresSayWhy();
    // Last: it tears the window down.
    void rebootDoesNotWaitForTheDelay();

private:
    // A printer thread on the model and switch of these keys.
    void usePrinter(int device, bool enabled);
    void set(int tagId, int value)
    {
        HMIService::getHMIService()->setTagValue(tagId, value, 0, 0, true, true, 0, false);
        QTRY_COMPARE(HMIService::getHMIService()->tagValue(tagId).toInt(), value);
    }
    QList<int> statuses() const;
    QByteArray received(int atLeast);

    PanelRootDir m_root;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<PeerProcess> m_double;
    // The status tag's values as the service reports them, from whatever
    // thread wrote it, collected in the test's thread.
    std::unique_ptr<QObject> m_watch;
    QList<int> m_statuses;
};

void tst_PrintFunctions::initTestCase()
{
    QVERIFY(m_root.isValid());
    QJsonObject longDelay = internalTag(LongDelay, "LongDelay", 404);
    longDelay.insert("type", "int32");
    const QJsonArray tags{ internalTag(Status, "Status", 400), internalTag(Delay, "Delay", 401),
                           internalTag(Origin, "Origin", 402), longDelay };
    const QJsonObject description{
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", QJsonArray{ QJsonObject{ { "id", 3 } } } },
        { "runtimeIni", QJsonObject{ { "PrintSettings/Enable", "true" }, { "PrintSettings/BaudRate", "7" },
                                     { "PrintSettings/DataBit", "1" } } },
        { "project", QJsonObject{ { "settings", (QJsonArray() << pair("NewVersion", "1.4.0.76")) },
                                  { "screens", QJsonArray{ 3 } },
                                  { "alwaysActiveTags", QJsonArray{ Status, Delay, Origin, LongDelay } } } },
    };
    m_project = std::make_unique<RuntimeProject>();
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", -1, false, true);
    m_window->resize(800, 480);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_COMPARE(m_window->currentScreenId(), 3);
    QTRY_COMPARE(m_window->mainView()->viewport()->size(), QSize(800, 480));
}

void tst_PrintFunctions::cleanupTestCase()
{
    PrintDriverThread::releaseInstance();
    m_window.reset();
}

void tst_PrintFunctions::init()
{
    m_pty = std::make_unique<PtyPair>();
    QVERIFY2(m_pty->start(), qPrintable(m_pty->errorString()));
    QFile::remove(m_root.filePath(QStringLiteral("/dev/ttyS1")));
    QVERIFY(m_root.link(QStringLiteral("/dev/ttyS1"), m_pty->first()));
    m_double = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"),
                                             QStringList { QStringLiteral(PANEL_SERIAL_PRINTER_DOUBLE), m_pty->second() });
    QVERIFY2(m_double->start(), qPrintable(m_double->errorString()));
    set(Status, 0);
    // what an earlier case wrote has come in before the watch begins
    QTest::qWait(300);
    m_statuses.clear();
    m_watch = std::make_unique<QObject>();
    connect(HMIService::getHMIService(), &HMIService::tagValueChanged, m_watch.get(),
            [this](int tagId, int, const QVariant &value) {
                if (tagId == Status)
                    m_statuses << value.toInt();
            });
}

void tst_PrintFunctions::cleanup()
{
    if (m_window)
        QVERIFY(PrintDriverThread::instance()->wait(WaitMs));
    m_watch.reset();
    m_double->writeLine(QStringLiteral("quit"));
    m_double.reset();
    m_pty.reset();
}

void tst_PrintFunctions::usePrinter(int device, bool enabled)
{
    PrintDriverThread::releaseInstance();
    QSettings ini(m_project->path() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("PrintSettings/Device"), device);
    ini.setValue(QStringLiteral("PrintSettings/Enable"), enabled);
    ini.sync();
}

// The values since the case's reset to 0 (a write of an earlier case may
// still have been on its way then), in the order they first came. The service
// may report one write twice (its own echo and the internal tags' refresh,
// which can come after the next write), so a value seen again is no new step.
QList<int> tst_PrintFunctions::statuses() const
{
    const int reset = m_statuses.lastIndexOf(0);
    QList<int> values;
    for (int value : m_statuses.mid(reset + 1)) {
        if (!values.contains(value))
            values << value;
    }
    return values;
}

QByteArray tst_PrintFunctions::received(int atLeast)
{
    m_double->request(QStringLiteral("wait %1").arg(atLeast));
    m_double->request(QStringLiteral("quiet 300"));
    return QByteArray::fromHex(m_double->request(QStringLiteral("bytes")).mid(3).toLatin1());
}

void tst_PrintFunctions::screenshot_data()
{
    QTest::addColumn<int>("storage");
    QTest::addColumn<bool>("disk");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    QTest::newRow("USB disk") << 2 << true << "/mnt/udisk/Screenshots" << "Print successfully!";
    QTest::newRow("panel") << 0 << false << "/home/velantra/data" << "Print successfully!";
    QTest::newRow("no SD card") << 1 << false << QString() << "Print failed!";
    QTest::newRow("no such storage") << 3 << false << QString() << "Print failed!";
}

// "<screen>-<time>.png" of the whole screen, stamped with the panel's time.
void tst_PrintFunctions::screenshot()
{
    QFETCH(int, storage);
    QFETCH(bool, disk);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    if (disk)
        QVERIFY(m_root.makeDir(QStringLiteral("/mnt/udisk")));
    UtilsHelper::setMountedUdiskStatus(disk);
    ModalAcceptor acceptor;
    m_window->PrintScreen(QString::number(storage));
    UtilsHelper::setMountedUdiskStatus(false);
    QTRY_COMPARE(acceptor.seen().size(), 1);
    QCOMPARE(acceptor.seen().first().title, QStringLiteral("Print"));
    QVERIFY(acceptor.seen().first().texts.contains(message));
    if (folder.isEmpty())
        return;
    const QDir saved(m_root.filePath(folder));
    const QStringList files = saved.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^3-\\d{14}\\.png$")).match(files.first()).hasMatch(), qPrintable(files.first()));
    QProcess identify;
    identify.start(QStringLiteral("identify"), { QStringLiteral("-format"), QStringLiteral("%w x %h"), saved.filePath(files.first()) });
    QVERIFY(identify.waitForFinished(WaitMs));
    QCOMPARE(identify.readAllStandardOutput(), QByteArray("800 x 480"));
    // stamped: the panel's time plus the zone of "/etc/timezone" (none here)
    const QDateTime stamp = QFileInfo(saved.filePath(files.first())).lastModified();
    QVERIFY(qAbs(stamp.secsTo(QDateTime::fromString(files.first().mid(2, 14), QStringLiteral("yyyyMMddhhmmss")))) <= 2);
    QDir(m_root.filePath(folder)).removeRecursively();
}

void tst_PrintFunctions::regionOnTheLabelPrinter_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("bitmap");   // the job's BITMAP piece before the rows
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QString>("message");
    const QList<int> printed { 2, 4 };
    QTest::newRow("width to 104") << "10,10,101,50,0,0,7%1" << QByteArray("BITMAP 0,0,13,50,0,") << 50 << printed << QString();
    QTest::newRow("no status tag") << "10,10,100,50,0,0,7" << QByteArray("BITMAP 0,0,12,50,0,") << 50 << QList<int>()
                                   << QString();
    QTest::newRow("label position") << "10,10,24,8,5,6,7%1" << QByteArray("BITMAP 5,6,3,8,0,") << 8 << printed << QString();
    QTest::newRow("past the right edge") << "790,10,40,30,0,0,7%1" << QByteArray("BITMAP 0,0,1,30,0,") << 30 << printed
                                         << QString();
    QTest::newRow("past the bottom edge") << "10,470,40,30,0,0,7%1" << QByteArray("BITMAP 0,0,5,10,0,") << 10 << printed
                                          << QString();
    QTest::newRow("from tags") << "9%1,10,16,8,0,0,7%1" << QByteArray("BITMAP 0,0,2,8,0,") << 8 << printed << QString();
    QTest::newRow("negative") << "-1,10,16,8,0,0,7%1" << QByteArray() << 0 << QList<int> { 12 }
                              << "Print refused: the region to print is not on the screen.";
}

// The region, its width made a multiple of 4 inside the screen, as a label job.
void tst_PrintFunctions::regionOnTheLabelPrinter()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, bitmap);
    QFETCH(int, rows);
    QFETCH(QList<int>, statuses);
    QFETCH(QString, message);
    usePrinter(0, true);
    set(Origin, 100);
    ModalAcceptor acceptor;
    m_window->PrintBitMap(arguments);
    QVERIFY(PrintDriverThread::instance()->wait(WaitMs));
    QTRY_COMPARE(this->statuses(), statuses);
    if (!statuses.isEmpty())
        QTRY_COMPARE(HMIService::getHMIService()->tagValue(Status).toInt(), statuses.last());
    if (bitmap.isEmpty()) {
        QCOMPARE(m_double->request(QStringLiteral("quiet 500")), QStringLiteral("ok 0"));
        QTRY_COMPARE(acceptor.seen().size(), 1);
        QCOMPARE(acceptor.seen().first().title, QStringLiteral("Print"));
        QVERIFY(acceptor.seen().first().texts.contains(message));
        return;
    }
    QCOMPARE(acceptor.seen().size(), 0);
    const int rowBytes = bitmap.split(',').at(2).toInt();
    const QByteArray head = QByteArray("SIZE 0 mm, 0 mm\r\nCLS\r\n") + bitmap;
    const QByteArray bytes = received(head.size() + rowBytes * rows + 13);
    QVERIFY2(bytes.startsWith(head), bytes.left(60).constData());
    QCOMPARE(bytes.size(), head.size() + rowBytes * rows + 13);
}

// A second job while one prints: 12, and nothing of it is sent. The first
// job waits 3 s after its feed, so that a test stalled on a loaded machine
// still finds it printing.
void tst_PrintFunctions::busyPrinterRefuses()
{
    usePrinter(3, true);
    set(Delay, 3000);
    ModalAcceptor acceptor;
    m_window->JS_PrintText(QScriptValue(QStringLiteral("first")), Delay, -1);
    QVERIFY(PrintDriverThread::instance()->isRunning());
    m_window->PrintBitMap(QStringLiteral("10,10,16,8,0,0,7%1"));
    m_window->JS_PrintText(QScriptValue(QStringLiteral("second")), 0, Status);
    QVERIFY(!PrintDriverThread::instance()->isFinished());
    QVERIFY(PrintDriverThread::instance()->wait(WaitMs));
    QTRY_COMPARE(statuses(), QList<int> { 12 });
    // each refusal said why, once its caller had returned
    QTRY_COMPARE(acceptor.seen().size(), 2);
    for (const ModalAcceptor::Seen &seen : acceptor.seen())
        QVERIFY(seen.texts.contains(QStringLiteral("Print refused: the serial printer is still busy with the last job.")));
    // the first job whole, nothing after it
    const QByteArray first = QByteArray::fromHex("1b401004021b3332") + "first"
                             + QByteArray::fromHex("0d1b64021004021d560030");
    QCOMPARE(received(first.size()).toHex(), first.toHex());
}

void tst_PrintFunctions::textOnTheReceiptPrinter_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("leastMs");
    QTest::addColumn<bool>("fromScript");
    QTest::newRow("delay 150: 300 ms") << 150 << 300 << false;
    QTest::newRow("delay 2000") << 2000 << 2000 << false;
    QTest::newRow("from a script's thread") << 0 << 300 << true;
}

// The text's lines, the feed, the delay, the closing check; status 2 then 4.
void tst_PrintFunctions::textOnTheReceiptPrinter()
{
    QFETCH(int, delay);
    QFETCH(int, leastMs);
    QFETCH(bool, fromScript);
    usePrinter(3, true);
    set(Delay, delay);
    if (fromScript) {
        std::unique_ptr<QThread> script(QThread::create(
            [this] { m_window->JS_PrintText(QScriptValue(QStringLiteral("Batch#0;;Speed")), Delay, Status); }));
        script->start();
        QTRY_VERIFY(script->isFinished());
    } else {
        m_window->JS_PrintText(QScriptValue(QStringLiteral("Batch#0;;Speed")), Delay, Status);
    }
    m_window->JS_PrintText(QScriptValue(QString()), Delay, Status);   // nothing
    QTRY_VERIFY_WITH_TIMEOUT(PrintDriverThread::instance()->isFinished(), WaitMs);
    QTRY_COMPARE(statuses(), (QList<int> { 2, 4 }));
    const QByteArray expected = QByteArray::fromHex("1b401004021b33321b61011d2111") + "Batch" + QByteArray::fromHex("0d")
                                + "Speed" + QByteArray::fromHex("0d1b64021004021d560030");
    QCOMPARE(received(expected.size()).toHex(), expected.toHex());
    const QStringList feed = m_double->request(QStringLiteral("marks 1b6402")).mid(3).split(' ');
    const QStringList checks = m_double->request(QStringLiteral("marks 100402")).mid(3).split(' ');
    QCOMPARE(checks.size(), 2);
    // Stamped where the bytes arrive: on a loaded machine the double may read
    // the feed late, and the wait then looks shorter than it was; 100 ms still
    // tells the 300 ms least wait from a delay of 150.
    const int waited = checks.last().toInt() - feed.first().toInt();
    QVERIFY2(waited >= leastMs - 100 && waited < leastMs + 1500, qPrintable(QString::number(waited)));
}

// "PrintSettings/Enable" off: every job ends at once with 12, nothing sent.
void tst_PrintFunctions::printingOffRefusesEveryJob()
{
    usePrinter(3, false);
    ModalAcceptor acceptor;
    m_window->JS_PrintText(QScriptValue(QStringLiteral("Batch")), 0, Status);
    QVERIFY(PrintDriverThread::instance()->wait(WaitMs));
    QTRY_COMPARE(statuses(), QList<int> { 12 });
    QCOMPARE(m_double->request(QStringLiteral("quiet 500")), QStringLiteral("ok 0"));
    QTRY_COMPARE(acceptor.seen().size(), 1);
    QVERIFY(acceptor.seen().first().texts.contains(
        QStringLiteral("Print failed: serial printing is off in the project's print settings.")));
}

void tst_PrintFunctions::failuresSayWhy_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("printer");   // the double's answer to the status request, or how it is away
    QTest::addColumn<QString>("message");
    QTest::newRow("no printer on the port") << 3 << "gone" << "Print failed: no printer on COM1 (No such file or directory).";
    QTest::newRow("no answer") << 3 << "silent" << "Print failed: the printer on COM1 does not answer.";
    QTest::newRow("out of paper") << 3 << "20" << "Print failed: the printer on COM1 is out of paper.";
    QTest::newRow("printer error") << 3 << "40" << "Print failed: the printer on COM1 reports an error.";
    QTest::newRow("a label printer asked for a text") << 0 << "00" << "Print failed: the printer model set for COM1 prints no texts.";
}

// Status 12 alone tells the operator nothing: the box says why.
void tst_PrintFunctions::failuresSayWhy()
{
    QFETCH(int, device);
    QFETCH(QString, printer);
    QFETCH(QString, message);
    usePrinter(device, true);
    if (printer == QLatin1String("gone"))
        QVERIFY(QFile::remove(m_root.filePath(QStringLiteral("/dev/ttyS1"))));
    else if (printer == QLatin1String("silent"))
        QCOMPARE(m_double->request(QStringLiteral("silent")), QStringLiteral("ok"));
    else
        QCOMPARE(m_double->request(QStringLiteral("status ") + printer), QStringLiteral("ok"));
    ModalAcceptor acceptor;
    m_window->JS_PrintText(QScriptValue(QStringLiteral("Batch")), 0, Status);
    QVERIFY(PrintDriverThread::instance()->wait(WaitMs));
    QTRY_COMPARE(HMIService::getHMIService()->tagValue(Status).toInt(), 12);
    QTRY_COMPARE(acceptor.seen().size(), 1);
    QCOMPARE(acceptor.seen().first().title, QStringLiteral("Print"));
    QVERIFY2(acceptor.seen().first().texts.contains(message), qPrintable(acceptor.seen().first().texts.join('|')));
}

// A script's delay of 10^9 ms is held to a minute, and a Reboot does not
// wait even for that: the job stops (no cut, no closing check) and the
// window's teardown, which ends the program, is over well within it.
void tst_PrintFunctions::rebootDoesNotWaitForTheDelay()
{
    usePrinter(3, true);
    set(LongDelay, 1000000000);
    m_window->JS_PrintText(QScriptValue(QStringLiteral("Batch")), LongDelay, Status);
    QCOMPARE(PrintDriverThread::instance()->waitMs(), PrintDriverThread::kMaxWaitMs);
    const QByteArray fed = QByteArray::fromHex("1b401004021b3332") + "Batch" + QByteArray::fromHex("0d1b6402");
    QCOMPARE(received(fed.size()).toHex(), fed.toHex());
    QVERIFY(PrintDriverThread::instance()->isRunning());
    {
        ModalAcceptor acceptor;   // "Do you want to quit the project?"
        m_window->Reboot();
        QTRY_VERIFY(qApp->property("reboot").toBool());
    }
    QElapsedTimer teardown;
    teardown.start();
    m_window.reset();
    QVERIFY2(teardown.elapsed() < scaledMs(20000), qPrintable(QString::number(teardown.elapsed())));
    qApp->setProperty("reboot", false);
    QCOMPARE(m_double->request(QStringLiteral("quiet 500")), QStringLiteral("ok %1").arg(fed.size()));
}

QTEST_MAIN(tst_PrintFunctions)
#include "tst_PrintFunctions.moc"
