// The NT Link line probe on a pseudo-terminal with the controller's side
// played by tests/support/omron_test_double.py (an NT Link master that
// polls unit codes): linking up, requests sent in this unit's turn, and
// what a foreign frame, a next code, a silent master or an oversized
// request do.
#include "ComPhyDevice.h"
#include "NtlinkLine.h"
#include "NtlinkProbeWorker.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "PtyPair.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Generous: the suite runs beside builds, and each wait ends on its condition.
constexpr int WaitMs = 20000;
// The port's time-out, which the probe takes when it is made: how long an
// answer may take after the request went out. The controller answers within
// some 130 ms of its poll or not at all; the 50 ms of a quiet machine are
// missed on a busy one, and a late answer then looks like a refused one.
constexpr int PortTimeoutMs = 2000;

// A line fed by the test, whose read after the next write can be held up,
// as a driver stuck in the kernel would be.
class HeldLine : public NtlinkLine
{
public:
    void feed(const QByteArray &bytes)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pending += bytes;
        m_arrived.notify_all();
    }
    // After the next write, the next read waits `ms`, then `answer` comes.
    void holdAfterWrite(int ms, const QByteArray &answer)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_holdMs = ms;
        m_heldAnswer = answer;
    }
    bool isOpen() override { return true; }
    int read(void *buffer, int size, int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_holding) {
            m_holding = false;
            const int ms = m_holdMs;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            lock.lock();
            m_pending += m_heldAnswer;
        }
        m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_pending.isEmpty(); });
        const int n = std::min(size, int(m_pending.size()));
        std::memcpy(buffer, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    int write(const void *, int size) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_holding = m_holdMs > 0;
        return size;
    }
    void flush() override {}

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    QByteArray m_pending;
    QByteArray m_heldAnswer;
    int m_holdMs = 0;
    bool m_holding = false;
};

} // namespace

class tst_NtlinkProbeWorker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void linksUpAndReadsInItsTurn_data();
    void linksUpAndReadsInItsTurn();
    void writesReachTheController();
    void lineFaults_data();
    void lineFaults();
    void silentMasterWakesTheCaller();
    void oversizedRequestIsRefusedUntouched();
    void closeStopsTheProbeAndOpenRestartsIt();
    void stationChangedAtRunTimeIsAnswered();
    void callerThatGaveUpIsNeverWrittenTo();

private:
    bool startMaster(const QString &code);
    bool exchange(const QByteArray &request, int expected, QByteArray *answer);

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<PeerProcess> m_master;
    std::unique_ptr<ComPhyDevice> m_port;
};

void tst_NtlinkProbeWorker::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_pty = std::make_unique<PtyPair>();
    QVERIFY2(m_pty->start(), qPrintable(m_pty->errorString()));
    QVERIFY(m_root->link(QStringLiteral("/dev/ttyS1"), m_pty->first()));
}

void tst_NtlinkProbeWorker::cleanup()
{
    // The probe goes with its port, before the line.
    m_port.reset();
    if (m_master)
        m_master->writeLine(QStringLiteral("quit"));
    m_master.reset();
    m_pty.reset();
    m_root.reset();
}

bool tst_NtlinkProbeWorker::startMaster(const QString &code)
{
    m_master = std::make_unique<PeerProcess>(
        QStringLiteral("/usr/bin/python3"),
        QStringList{ QStringLiteral(PANEL_OMRON_DOUBLE), QStringLiteral("ntlink"), m_pty->second(),
                     QStringLiteral("10"), code });
    if (!m_master->start()) {
        qWarning("master: %s", qPrintable(m_master->errorString()));
        return false;
    }
    m_port = std::make_unique<ComPhyDevice>(1);
    m_port->setProperty("baudRate", 115200);
    m_port->setProperty("timeout", PortTimeoutMs);
    return m_port->open();
}

bool tst_NtlinkProbeWorker::exchange(const QByteArray &request, int expected, QByteArray *answer)
{
    QByteArray buffer(expected, '\0');
    int n = expected;
    const int ok = m_port->writeAndRead(request.constData(), request.size(), buffer.data(), &n, 1);
    if (answer)
        *answer = buffer.left(n);
    return ok != 0 && n == expected;
}

void tst_NtlinkProbeWorker::linksUpAndReadsInItsTurn_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("code");

    QTest::newRow("unit 2 polled with D2") << 2 << QStringLiteral("D2");
    QTest::newRow("unit 9 polled with FA") << 9 << QStringLiteral("FA");
}

void tst_NtlinkProbeWorker::linksUpAndReadsInItsTurn()
{
    QFETCH(int, unit);
    QFETCH(QString, code);

    QVERIFY(startMaster(code));
    QCOMPARE(m_master->request(QStringLiteral("set 0 65568 1234ABCD0001")), QStringLiteral("ok"));
    QCOMPARE(m_port->startNtlinkProbe(unit), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_port->ntlinkProbe()->linkEstablished(), WaitMs);
    // The poll is answered with 0xE0, then the connect request links up. On
    // a busy machine a link sequence may run out and start over with 0xE0, or
    // the controller's answer to the connect request may come after the
    // probe's time-out, which then sends it again at the next poll.
    const QString log = m_master->request(QStringLiteral("log"));
    QVERIFY2(QRegularExpression(QStringLiteral("^ok e0 (e0 |connect )*connect$")).match(log).hasMatch(), qPrintable(log));

    // The first turn may pass while the machine is busy: the probe links up again.
    QByteArray answer;
    QTRY_VERIFY_WITH_TIMEOUT(exchange(hex("C3 00 06 01 00 20 06 00 F0"), 11, &answer), WaitMs);
    QCOMPARE(answer.mid(0, 9).toHex(' '), hex("43 00 08 12 34 AB CD 00 01").toHex(' '));
}

void tst_NtlinkProbeWorker::writesReachTheController()
{
    QVERIFY(startMaster(QStringLiteral("D2")));
    m_port->startNtlinkProbe(2);
    QTRY_VERIFY_WITH_TIMEOUT(m_port->ntlinkProbe()->linkEstablished(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(exchange(hex("C4 00 07 01 00 20 80 05 01 71"), 5, nullptr), WaitMs);
    QCOMPARE(m_master->request(QStringLiteral("get 0 65568 1")), QStringLiteral("ok 0020"));
    // A refused write comes back as the controller's short refusal.
    QCOMPARE(m_master->request(QStringLiteral("fault refuse 5")), QStringLiteral("ok"));
    QByteArray answer;
    QTRY_VERIFY_WITH_TIMEOUT(exchange(hex("C5 00 07 01 00 21 00 07 00 F5"), 5, &answer)
                                 && quint8(answer.at(0)) == quint8(0xC7),
                             WaitMs);
}

void tst_NtlinkProbeWorker::lineFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("sumBroken");

    // A frame of another exchange is skipped whole, even when it holds the poll code.
    QTest::newRow("stray frames") << QStringLiteral("stray 3") << true << false;
    QTest::newRow("next unit's code") << QStringLiteral("nextcode 1") << false << false;
    QTest::newRow("bad sum passed on") << QStringLiteral("badsum 1") << true << true;
}

void tst_NtlinkProbeWorker::lineFaults()
{
    QFETCH(QString, fault);
    QFETCH(bool, answered);
    QFETCH(bool, sumBroken);

    QVERIFY(startMaster(QStringLiteral("D2")));
    m_port->startNtlinkProbe(2);
    QTRY_VERIFY_WITH_TIMEOUT(m_port->ntlinkProbe()->linkEstablished(), WaitMs);
    const QByteArray request = hex("C3 00 06 01 00 20 02 00 EC");
    if (answered) {
        // The controller waits 30 ms for a request after its poll: a busy
        // machine may miss that turn, and then nothing was answered and the
        // fault still waits. The request is sent again with the fault armed
        // anew, but a request the controller answered must come back.
        QElapsedTimer clock;
        clock.start();
        QByteArray answer;
        for (;;) {
            QCOMPARE(m_master->request(QStringLiteral("fault ") + fault), QStringLiteral("ok"));
            const QString heard = m_master->request(QStringLiteral("requests"));
            if (exchange(request, 7, &answer))
                break;
            QVERIFY2(m_master->request(QStringLiteral("requests")) == heard, "an answered request was not passed on");
            QVERIFY2(clock.elapsed() < WaitMs, "the controller never took the request in its turn");
        }
        quint16 sum = 0;
        for (int i = 0; i < 5; ++i)
            sum = quint16(sum + quint8(answer.at(i)));
        const quint16 sent = quint16(quint8(answer.at(5)) << 8 | quint8(answer.at(6)));
        QCOMPARE(answer.left(5).toHex(' '), hex("43 00 04 00 00").toHex(' '));
        QCOMPARE(sent != sum, sumBroken);
    } else {
        QCOMPARE(m_master->request(QStringLiteral("fault ") + fault), QStringLiteral("ok"));
        QVERIFY(!exchange(request, 7, nullptr));
        const QString path = m_root->filePath(QStringLiteral("/home/velantra/default/logs/NtlinkProbeWorkerLog.txt"));
        const auto logged = [&path] {
            QFile log(path);
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("Nextcode");
        };
        QTRY_VERIFY_WITH_TIMEOUT(logged(), WaitMs);
    }
    // The probe links up again by itself and the next request goes through.
    QTRY_VERIFY_WITH_TIMEOUT(exchange(request, 7, nullptr), WaitMs);
}

void tst_NtlinkProbeWorker::silentMasterWakesTheCaller()
{
    QVERIFY(startMaster(QStringLiteral("D2")));
    m_port->startNtlinkProbe(2);
    QTRY_VERIFY_WITH_TIMEOUT(m_port->ntlinkProbe()->linkEstablished(), WaitMs);
    QCOMPARE(m_master->request(QStringLiteral("fault nopoll 300")), QStringLiteral("ok"));
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!exchange(hex("C3 00 06 01 00 20 02 00 EC"), 7, nullptr));
    // Given up after a second without a poll, before the caller's own limit.
    QVERIFY2(waited.elapsed() >= NtlinkProbeWorker::GiveUpMs - 100 && waited.elapsed() < PortTimeoutMs + 1500,
             qPrintable(QString::number(waited.elapsed())));
}

void tst_NtlinkProbeWorker::oversizedRequestIsRefusedUntouched()
{
    QVERIFY(startMaster(QStringLiteral("D2")));
    m_port->startNtlinkProbe(2);
    QTRY_VERIFY_WITH_TIMEOUT(m_port->ntlinkProbe()->linkEstablished(), WaitMs);
    const QString before = m_master->request(QStringLiteral("requests"));
    QByteArray answer(16, 'x');
    int n = 5;
    const QByteArray big(1025, char(0xC5));
    QCOMPARE(m_port->writeAndRead(big.constData(), big.size(), answer.data(), &n, 1), 0);
    QCOMPARE(n, 0);
    QCOMPARE(answer, QByteArray(16, 'x'));
    QTest::qWait(100);
    QCOMPARE(m_master->request(QStringLiteral("requests")), before);
}

void tst_NtlinkProbeWorker::closeStopsTheProbeAndOpenRestartsIt()
{
    QVERIFY(startMaster(QStringLiteral("D2")));
    m_port->startNtlinkProbe(2);
    QTRY_VERIFY_WITH_TIMEOUT(m_port->ntlinkProbe()->linkEstablished(), WaitMs);
    m_port->close();
    QVERIFY(!m_port->ntlinkProbe()->isRunning());
    QVERIFY(!m_port->ntlinkProbe()->linkEstablished());
    QVERIFY(!exchange(hex("C3 00 06 01 00 20 02 00 EC"), 7, nullptr));
    QVERIFY(m_port->open());
    m_port->startNtlinkProbe(2);
    QTRY_VERIFY_WITH_TIMEOUT(exchange(hex("C3 00 06 01 00 20 02 00 EC"), 7, nullptr), WaitMs);
}

// The connection's station changed from 0 to 3 while the panel runs: the
// next start of the probe answers unit 3's polls.
void tst_NtlinkProbeWorker::stationChangedAtRunTimeIsAnswered()
{
    QVERIFY(startMaster(QStringLiteral("D3")));
    QCOMPARE(m_port->startNtlinkProbe(0), 1);
    QCOMPARE(m_port->ntlinkProbe()->unit(), 0);
    QTest::qWait(300);
    QVERIFY(!m_port->ntlinkProbe()->linkEstablished());
    QCOMPARE(m_port->startNtlinkProbe(3), 1);
    QCOMPARE(m_port->ntlinkProbe()->unit(), 3);
    QCOMPARE(int(m_port->ntlinkProbe()->pollCode()), 0xD3);
    QTRY_VERIFY_WITH_TIMEOUT(m_port->ntlinkProbe()->linkEstablished(), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(exchange(hex("C3 00 06 01 00 20 02 00 EC"), 7, nullptr), WaitMs);
}

void tst_NtlinkProbeWorker::callerThatGaveUpIsNeverWrittenTo()
{
    HeldLine line;
    NtlinkProbeWorker probe(&line, 2, 50);
    // Polled twice: 0xE0, then the connect request and its reply.
    line.feed(hex("D2 D2 42 05 30 50 00 00 C7"));
    QCOMPARE(probe.start(), 1);
    QVERIFY(probe.linkEstablished());

    // The answer is held up in the line past the caller's limit (50 + 1500 ms).
    line.holdAfterWrite(2500, hex("43 00 08 12 34 AB CD 00 01") + hex("01 D4"));
    auto answer = std::make_unique<QByteArray>(11, 'x');
    int n = 11;
    bool ok = true;
    std::thread caller([&] { ok = probe.writeAndRead(hex("C3 00 06 01 00 20 06 00 F0").constData(), 9,
                                                     answer->data(), &n, 1); });
    QTest::qWait(100);
    line.feed(hex("D2"));
    caller.join();
    QVERIFY(!ok);
    QCOMPARE(n, 0);
    // The caller's buffer goes; the late answer lands in the request alone.
    const QByteArray untouched = *answer;
    answer.reset();
    QTest::qWait(1500);
    QCOMPARE(untouched, QByteArray(11, 'x'));
}

QTEST_GUILESS_MAIN(tst_NtlinkProbeWorker)
#include "tst_NtlinkProbeWorker.moc"
