/*
 * Drives the panel's power-down handshake over two named pipes and checks its result, log lines,
 * flag, pipe modes and duration. A Python peer polls up to five seconds for both pipes, reads ten
 * bytes from one and, if asked, writes ten to the other, while PowerDownLink::run works in a
 * second thread. The DataLogThread statics outlive each test, so they are zeroed before and after
 * every test and data row, each of which gets its own board root.
 */
#include "DataLogThread.h"
#include "MessageLog.h"
#include "PanelRootDir.h"
#include "PowerDownLink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

#include <future>

namespace {

// The controller side of the board: reads the panel's start signal and, when
// asked, answers with its own ten bytes.
const char *const kControllerSide = R"(
import os, sys, time
hmi, plc, answer = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
deadline = time.time() + 5
while not (os.path.exists(hmi) and os.path.exists(plc)) and time.time() < deadline:
    time.sleep(0.01)
fd = os.open(hmi, os.O_RDONLY)
got = os.read(fd, 10)
if answer:
    out = os.open(plc, os.O_WRONLY)
    os.write(out, b"\x01" * 10)
    os.close(out)
print(len(got), flush=True)
)";

// Gives -1 when stat fails, which equals no real mode, so a missing pipe fails a comparison with
// 0600. stat does not open the pipe and so cannot block on it.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

// The power-down sequence against a Python controller side on real pipes
// under a temporary board root.
class tst_PowerDownLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sequence_data();
    void sequence();
    void refusesWhatIsNoPipeOfItsOwn();

private:
    std::unique_ptr<PanelRootDir> m_root;
};

void tst_PowerDownLink::init()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->makeDir(QStringLiteral("/dev")));
    DataLogThread::powerDownFlag = 0;
    DataLogThread::logThreadState = 0;
}

void tst_PowerDownLink::cleanup()
{
    DataLogThread::powerDownFlag = 0;
    DataLogThread::logThreadState = 0;
    m_root.reset();
}

void tst_PowerDownLink::sequence_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("logThread");
    QTest::addColumn<int>("logState");
    QTest::addColumn<QString>("finish");
    QTest::addColumn<bool>("bounded");   // a step ran into the two-second bound

    QTest::newRow("no log thread") << true << false << 0 << "finish 2" << false;
    QTest::newRow("log thread waiting") << true << true << 1 << "finish 1" << false;
    QTest::newRow("log thread stopped") << true << true << 3 << "finish 1" << false;
    QTest::newRow("log thread busy") << true << true << 2 << "finish 1" << true;
    // The peer still reads the start signal but never writes, so the wait for its bytes runs out;
    // the sequence must return 0 all the same.
    QTest::newRow("silent controller") << false << false << 0 << "finish 2" << true;
}

void tst_PowerDownLink::sequence()
{
    QFETCH(bool, answer);
    QFETCH(bool, logThread);
    QFETCH(int, logState);
    QFETCH(QString, finish);
    QFETCH(bool, bounded);
    DataLogThread::logThreadState = logState;
    QProcess peer;
    // Started before the pipes exist: the peer waits for them, and the sequence has to create
    // both.
    peer.start(QStringLiteral("/usr/bin/python3"),
               { QStringLiteral("-c"), QString::fromLatin1(kControllerSide), PowerDownLink::panelPipe(),
                 PowerDownLink::controllerPipe(), answer ? QStringLiteral("1") : QStringLiteral("0") });
    QVERIFY(peer.waitForStarted());
    MessageLog log;
    int saves = 0;
    PowerDownLink::Hooks hooks;
    hooks.saveRetained = [&saves] { ++saves; };
    hooks.logThreadRunning = [logThread] { return logThread; };
    QElapsedTimer clock;
    clock.start();
    // A second thread lets the test put a limit of eight seconds on the run. The future is
    // declared after hooks and saves, so it is destroyed first and its destructor waits for the
    // thread that still uses them.
    auto running = std::async(std::launch::async, [&hooks] { return PowerDownLink::run(hooks); });
    QVERIFY(running.wait_for(std::chrono::seconds(8)) == std::future_status::ready);
    // Read before waiting for the peer, so that Python's exit does not count.
    const qint64 took = clock.elapsed();
    QCOMPARE(running.get(), 0);
    QVERIFY(peer.waitForFinished(5000));
    QCOMPARE(peer.readAllStandardOutput().trimmed(), QByteArray("10"));
    QCOMPARE(saves, 1);
    QCOMPARE(DataLogThread::powerDownFlag.load(), 1);
    // Both pipes made by the sequence, for their owner alone.
    QCOMPARE(log.messages(QtWarningMsg, QStringLiteral("is not exist")).size(), 2);
    QCOMPARE(modeOf(PowerDownLink::panelPipe()), 0600);
    QCOMPARE(modeOf(PowerDownLink::controllerPipe()), 0600);
    QCOMPARE(log.messages(QtWarningMsg, QStringLiteral("HMI PTP IS ") + finish).size(), 1);
    // With a bound of 2000 ms, a bounded row must take 1950 to 3499 ms. Two steps running out one
    // after the other would need about 4000 and fail.
    if (bounded)
        QVERIFY2(took >= PowerDownLink::kWaitMs - 50 && took < PowerDownLink::kWaitMs + 1500, qPrintable(QString::number(took)));
    else
        QVERIFY2(took < PowerDownLink::kWaitMs, qPrintable(QString::number(took)));
}

void tst_PowerDownLink::refusesWhatIsNoPipeOfItsOwn()
{
    // A folder where the pipe belongs: refused, nothing opened.
    QVERIFY(m_root->makeDir(QStringLiteral("/dev/HMI_PTP")));
    int saves = 0;
    PowerDownLink::Hooks hooks;
    hooks.saveRetained = [&saves] { ++saves; };
    QCOMPARE(PowerDownLink::run(hooks), -1);
    QCOMPARE(saves, 0);
    // The flag is raised even when the sequence is refused, while the retained data is not saved.
    QCOMPARE(DataLogThread::powerDownFlag.load(), 1);
    // A pipe open to everyone is made the owner's before it is used.
    QVERIFY(QDir(m_root->filePath(QStringLiteral("/dev/HMI_PTP"))).removeRecursively());
    // The umask may narrow 0666, for example 022 gives 0644, but the mode still differs from the
    // 0600 expected below.
    QCOMPARE(::mkfifo(QFile::encodeName(PowerDownLink::panelPipe()).constData(), 0666), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(PowerDownLink::controllerPipe()).constData(), 0666), 0);
    QCOMPARE(PowerDownLink::run(hooks), 0);   // no controller: bounded, then done
    QCOMPARE(modeOf(PowerDownLink::panelPipe()), 0600);
    QCOMPARE(modeOf(PowerDownLink::controllerPipe()), 0600);
}

QTEST_GUILESS_MAIN(tst_PowerDownLink)
#include "tst_PowerDownLink.moc"
