// The Modbus slave that the integration tests and benchmarks rely on, checked
// with an independent master (libmodbus) over the same kind of pty pair.
#include "ModbusTestServer.h"
#include "PtyPair.h"

#include <QtTest>

#include <modbus/modbus.h>

namespace {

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

modbus_t* openRtuMaster(const QString& tty)
{
    modbus_t* ctx = modbus_new_rtu(qPrintable(tty), 115200, 'N', 8, 1);
    if (!ctx)
        return nullptr;
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 0, 300000);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return nullptr;
    }
    return ctx;
}

} // namespace

class tst_ModbusTestPeer : public QObject
{
    Q_OBJECT

private slots:
    void rtuServesPresetsAndWrites();
    void mutedServerDropsRequests();
    void tcpServesOnAFreePort();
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
    QCOMPARE(regs[0], uint16_t(0x1005));
    uint8_t bits[4] = {};
    QCOMPARE(modbus_read_input_bits(master.data(), 2, 4, bits), 4);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(bits), 4), QByteArray("\0\1\0\0", 4));

    QCOMPARE(modbus_write_register(master.data(), 300, 0xBEEF), 1);
    QCOMPARE(modbus_write_bit(master.data(), 9, 1), 1);
    QCOMPARE(server.values(ModbusTestServer::HoldingRegisters, 300, 1), QVector<quint16>{0xBEEF});
    QCOMPARE(server.values(ModbusTestServer::Coils, 8, 3), (QVector<quint16>{0, 1, 0}));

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
    QCOMPARE(modbus_read_registers(master.data(), 0, 1, &reg), -1);
    QVERIFY(server.unmute());
    QCOMPARE(modbus_read_registers(master.data(), 0, 1, &reg), 1);

    ModbusTestServer::Stats stats;
    QVERIFY(server.stats(&stats));
    QCOMPARE(stats.requests, quint64(2));
    QCOMPARE(stats.dropped, quint64(1));
    QCOMPARE(stats.answered, quint64(1));
}

void tst_ModbusTestPeer::tcpServesOnAFreePort()
{
    ModbusTestServer server;
    QVERIFY2(server.startTcp(), qPrintable(server.errorString()));
    QVERIFY(server.tcpPort() != 0);
    Master master(modbus_new_tcp("127.0.0.1", server.tcpPort()));
    QVERIFY(master);
    QCOMPARE(modbus_connect(master.data()), 0);
    uint16_t regs[2] = {};
    QCOMPARE(modbus_read_input_registers(master.data(), 100, 2, regs), 2);
    QCOMPARE(regs[1], uint16_t(0x1065));
}

QTEST_GUILESS_MAIN(tst_ModbusTestPeer)
#include "tst_ModbusTestPeer.moc"
