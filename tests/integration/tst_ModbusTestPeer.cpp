// The Modbus slave that the integration tests and benchmarks rely on, checked
// with an independent master (libmodbus) over the same kind of pty pair.
#include "ModbusTestServer.h"
#include "PeerProcess.h"
#include "PtyPair.h"

#include <QtTest>

#include <modbus/modbus.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// QScopedPointer calls cleanup() when it goes out of scope, also with null, which it holds when
// openRtuMaster failed. The context is closed before it is freed because modbus_free does not
// close the line.
struct MasterDeleter
{
    static void cleanup(modbus_t* ctx)
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
};
using Master = QScopedPointer<modbus_t, MasterDeleter>;

// Returns a connected master that the caller owns, or null. A context that could not connect is
// freed here, so nothing is left to release after a failure.
modbus_t* openRtuMaster(const QString& tty)
{
    modbus_t* ctx = modbus_new_rtu(qPrintable(tty), 115200, 'N', 8, 1);
    if (!ctx)
        return nullptr;
    modbus_set_slave(ctx, 1);
    // Zero seconds plus 300000 microseconds: a request to the muted slave returns -1 after about
    // 0.3 s.
    modbus_set_response_timeout(ctx, 0, 300000);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return nullptr;
    }
    return ctx;
}

// Turns hex text that starts with the station and the function into a full RTU frame by appending
// the Modbus CRC-16. "020300000001" is 6 bytes and becomes 8.
QByteArray rtuFrame(const QByteArray& hexText)
{
    QByteArray adu = QByteArray::fromHex(hexText);
    quint16 crc = 0xFFFF;
    for (char c : qAsConst(adu)) {
        // The cast keeps a byte above 0x7F from being sign-extended, which would also flip the
        // upper half of the CRC.
        crc ^= quint8(c);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    // RTU sends the CRC low byte first, unlike the big-endian words in the frame.
    adu.append(char(crc & 0xFF));
    adu.append(char(crc >> 8));
    return adu;
}

// Reads n bytes from a raw terminal within two seconds.
QByteArray readBytes(int fd, int n)
{
    QByteArray got;
    QDeadlineTimer deadline(2000);
    // A terminal hands over data in pieces, so reading goes on until n bytes are there or time is
    // up. The result can be shorter than n, or longer when one read brings more, which is why the
    // caller checks the exact size.
    while (got.size() < n && !deadline.hasExpired()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(deadline.remainingTime())) <= 0)
            break;
        char buf[256];
        const ssize_t r = read(fd, buf, sizeof buf);
        if (r <= 0)
            break;
        got.append(buf, int(r));
    }
    return got;
}

} // namespace

// Each test opens its own slave, and the serial ones their own pty pair, so no contents or
// counters carry over from one test to another.
class tst_ModbusTestPeer : public QObject
{
    Q_OBJECT

private slots:
    void rtuServesPresetsAndWrites();
    void mutedServerDropsRequests();
    void tcpServesOnAFreePort();
    void rtuLinkFramesByLength_data();
    void rtuLinkFramesByLength();
};

void tst_ModbusTestPeer::rtuServesPresetsAndWrites()
{
    PtyPair pty;
    QVERIFY2(pty.start(), qPrintable(pty.errorString()));
    ModbusTestServer server;
    QVERIFY2(server.startRtu(pty.second(), 115200, 'N', 1,
                             {ModbusTestServer::preset(ModbusTestServer::HoldingRegisters, 10, {0x1234, 7})}),
             qPrintable(server.errorString()));
    Master master(openRtuMaster(pty.first()));
    QVERIFY(master);

    uint16_t regs[3] = {};
    QCOMPARE(modbus_read_registers(master.data(), 10, 3, regs), 3);
    QCOMPARE(regs[0], uint16_t(0x1234));
    QCOMPARE(regs[1], uint16_t(7));
    QCOMPARE(modbus_read_input_registers(master.data(), 5, 2, regs), 2);
    // Without a preset, input register 5 holds 0x1005; the panel's link test builds on this value.
    QCOMPARE(regs[0], uint16_t(0x1005));
    uint8_t bits[4] = {};
    QCOMPARE(modbus_read_input_bits(master.data(), 2, 4, bits), 4);
    // Inputs 2 to 5 are read and only input 3 is on. The explicit length is needed because the
    // expected bytes begin with a zero.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(bits), 4), QByteArray("\0\1\0\0", 4));

    QCOMPARE(modbus_write_register(master.data(), 300, 0xBEEF), 1);
    QCOMPARE(modbus_write_bit(master.data(), 9, 1), 1);
    // Looks at the slave through the test's own interface instead of the bus, so a mistake in a
    // Modbus read cannot hide one in the write.
    QCOMPARE(server.values(ModbusTestServer::HoldingRegisters, 300, 1), QVector<quint16>{0xBEEF});
    QCOMPARE(server.values(ModbusTestServer::Coils, 8, 3), (QVector<quint16>{0, 1, 0}));

    // The opposite direction: a value set from the test must show up in the next Modbus read.
    QVERIFY(server.setValues(ModbusTestServer::InputRegisters, 0, {42}));
    QCOMPARE(modbus_read_input_registers(master.data(), 0, 1, regs), 1);
    QCOMPARE(regs[0], uint16_t(42));
}

void tst_ModbusTestPeer::mutedServerDropsRequests()
{
    PtyPair pty;
    QVERIFY2(pty.start(), qPrintable(pty.errorString()));
    ModbusTestServer server;
    QVERIFY2(server.startRtu(pty.second()), qPrintable(server.errorString()));
    Master master(openRtuMaster(pty.first()));
    QVERIFY(master);
    uint16_t reg = 0;

    QVERIFY(server.mute());
    // -1 is libmodbus giving up after the response timeout; the slave still receives the request
    // and counts it.
    QCOMPARE(modbus_read_registers(master.data(), 0, 1, &reg), -1);
    QVERIFY(server.unmute());
    QCOMPARE(modbus_read_registers(master.data(), 0, 1, &reg), 1);

    ModbusTestServer::Stats stats;
    QVERIFY(server.stats(&stats));
    // Two requests in all, one dropped while muted and one answered afterwards.
    QCOMPARE(stats.requests, quint64(2));
    QCOMPARE(stats.dropped, quint64(1));
    QCOMPARE(stats.answered, quint64(1));
}

void tst_ModbusTestPeer::tcpServesOnAFreePort()
{
    ModbusTestServer server;
    QVERIFY2(server.startTcp(), qPrintable(server.errorString()));
    // No port is passed to startTcp, so the master has to ask for the one in use.
    QVERIFY(server.tcpPort() != 0);
    Master master(modbus_new_tcp("127.0.0.1", server.tcpPort()));
    QVERIFY(master);
    QCOMPARE(modbus_connect(master.data()), 0);
    uint16_t regs[2] = {};
    QCOMPARE(modbus_read_input_registers(master.data(), 100, 2, regs), 2);
    // The second register read is address 101, or 0x65, which gives 0x1065.
    QCOMPARE(regs[1], uint16_t(0x1065));
}

void tst_ModbusTestPeer::rtuLinkFramesByLength_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QByteArray>("define");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<int>("listAnswer");
    // One bit (coil 5) and two words (registers 10, 11) as list 1.
    QTest::newRow("one-byte counts") << QStringLiteral("0") << QByteArray("016000010102" "0005000a000b")
                                     << QByteArray("016100010102") << 13;
    // Both rows define the same list; only the width of the two counts differs. That adds two
    // bytes to the header of each list answer, so 13 becomes 15.
    QTest::newRow("two-byte counts") << QStringLiteral("2") << QByteArray("01600001000100020005000a000b")
                                     << QByteArray("0161000100010002") << 15;
}

// With the list codes on, the slave frames the line by each function's
// length: requests that follow one another without a pause are each answered,
// a frame for another station is skipped at its length.
void tst_ModbusTestPeer::rtuLinkFramesByLength()
{
    QFETCH(QString, header);
    QFETCH(QByteArray, define);
    QFETCH(QByteArray, read);
    QFETCH(int, listAnswer);
    PtyPair pty;
    QVERIFY2(pty.start(), qPrintable(pty.errorString()));
    PeerProcess server(PeerProcess::testProgram(QStringLiteral("modbus_test_server")),
                       {QStringLiteral("--rtu"), pty.second(), QStringLiteral("--link-header"), header,
                        QStringLiteral("--set"), QStringLiteral("hr:10=0x1234,0x5678"), QStringLiteral("--set"),
                        QStringLiteral("co:5=1")});
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    // Fills the words that the last request of the burst, function 0x23, reads back as 7 and 8.
    QCOMPARE(server.request(QStringLiteral("set b2hr 0 7 8")), QStringLiteral("ok"));
    const int fd = ::open(qPrintable(pty.first()), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    termios raw{};
    tcgetattr(fd, &raw);
    // Raw mode turns off echo, line editing and newline translation. The define frame contains
    // 0x0A as part of register address 10, which a terminal in its normal mode could expand on
    // output.
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);

    // Five frames in one write: define the list, read it, a read for station 2, a write of 1 and 2
    // to registers 20 and 21, and a read by function 0x23. A slave that framed by pauses would see
    // them as one.
    const QByteArray burst = rtuFrame(define) + rtuFrame(read) + rtuFrame("020300000001")
                             + rtuFrame("0110001400020400010002") + rtuFrame("012300000002");
    QCOMPARE(::write(fd, burst.constData(), size_t(burst.size())), ssize_t(burst.size()));
    // Two list answers, 8 bytes for the register write and 9 for function 0x23; with 13-byte list
    // answers that is 43. Station 2 gets no share.
    const QByteArray answers = readBytes(fd, 2 * listAnswer + 8 + 9);
    ::close(fd);
    QCOMPARE(answers.size(), 2 * listAnswer + 8 + 9);
    const QByteArray list = QByteArray::fromHex("0112345678"); // coil 5, then the two words
    QCOMPARE(answers.at(1), char(0x60));
    // The five data bytes sit just before the two CRC bytes, so they start 7 from the end of the
    // answer: offset 6 of 13, or 8 of 15.
    QCOMPARE(answers.mid(listAnswer - 7, 5), list);
    QCOMPARE(answers.at(listAnswer + 1), char(0x61));
    QCOMPARE(answers.mid(2 * listAnswer - 7, 5), list);
    QCOMPARE(answers.mid(2 * listAnswer, 8), rtuFrame("011000140002"));
    QCOMPARE(answers.mid(2 * listAnswer + 8), rtuFrame("01230400070008"));
    QCOMPARE(server.request(QStringLiteral("get hr 20 2")), QStringLiteral("ok 1 2"));
    // The request for station 2 is missing from the slave's list, and the functions after it are
    // there, so the skip ended at the right byte.
    QCOMPARE(server.request(QStringLiteral("requests")), QStringLiteral("ok 60 61 10 23"));
}

QTEST_GUILESS_MAIN(tst_ModbusTestPeer)
#include "tst_ModbusTestPeer.moc"
