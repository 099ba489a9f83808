#ifndef MODBUSTESTSERVER_H
#define MODBUSTESTSERVER_H

#include "PeerProcess.h"

#include <QScopedPointer>
#include <QVector>

// The libmodbus slave of the tests (modbus_test_server), or the pymodbus one
// (pymodbus_test_server.py), driven through their common control lines.
// Unless presets say otherwise, input register i holds 0x1000 + i, discrete
// input i is on when i is a multiple of 3, and coils and holding registers
// start at zero; every area has 65536 entries.
class ModbusTestServer
{
public:
    enum Area { Coils, DiscreteInputs, HoldingRegisters, InputRegisters };
    enum Framing { Rtu, Ascii, Tcp };

    struct Stats
    {
        quint64 requests = 0;
        quint64 answered = 0;
        quint64 dropped = 0;
    };

    ModbusTestServer();
    ~ModbusTestServer();

    // A preset argument for start: values from address on.
    static QString preset(Area area, int address, const QVector<quint16>& values);

    bool startRtu(const QString& tty, int baud = 115200, char parity = 'N', int slave = 1,
                  const QStringList& presets = {});
    bool startTcp(int slave = 1, const QStringList& presets = {});
    // The pymodbus slave, run by /usr/bin/python3: ASCII besides RTU on a
    // tty, or TCP on 127.0.0.1 (tty ignored, a free port). Options as the
    // program takes them: "--station", "--set", "--refuse", "--dvp-counters".
    bool startPymodbus(Framing framing, const QString& tty, const QStringList& options = {});
    void stop();
    bool isRunning() const;
    quint16 tcpPort() const { return m_tcpPort; }

    // Muted, the server reads every request and drops it, as a controller
    // that went away; the call returns once the server has switched.
    bool mute();
    bool unmute();
    // The libmodbus slave answers every write with exception 4 (device
    // failure) while it refuses them; reads are served as before.
    bool refuseWrites(bool refuse);

    // Empty on failure; bits are 0 or 1.
    QVector<quint16> values(Area area, int address, int count);
    bool setValues(Area area, int address, const QVector<quint16>& values);
    // The 32-bit counters of the pymodbus slave's Delta DVP double
    // ("--dvp-counters"), by counter number (200..255).
    QVector<quint32> counters(int first, int count);
    bool setCounters(int first, const QVector<quint32>& values);
    bool stats(Stats* out);

    QString errorString() const { return m_error; }

private:
    Q_DISABLE_COPY(ModbusTestServer)

    bool start(const QString& program, const QStringList& arguments, int timeoutMs = 5000);
    bool takeTcpPort();
    bool expectOk(const QString& line);
    // The numbers of a "get" answer; empty on failure.
    QStringList getWords(const QString& area, int address, int count);
    static QString areaName(Area area);

    QScopedPointer<PeerProcess> m_peer;
    quint16 m_tcpPort = 0;
    QString m_error;
};

#endif // MODBUSTESTSERVER_H
