#ifndef MODBUSTESTSERVER_H
#define MODBUSTESTSERVER_H

#include "PeerProcess.h"

#include <QScopedPointer>
#include <QVector>

// The libmodbus slave of the tests (modbus_test_server), driven through its
// control lines. Unless presets say otherwise, input register i holds
// 0x1000 + i, discrete input i is on when i is a multiple of 3, and coils and
// holding registers start at zero; every area has 65536 entries.
class ModbusTestServer
{
public:
    enum Area { Coils, DiscreteInputs, HoldingRegisters, InputRegisters };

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
    void stop();
    bool isRunning() const;
    quint16 tcpPort() const { return m_tcpPort; }

    // Muted, the server reads every request and drops it, as a controller
    // that went away; the call returns once the server has switched.
    bool mute();
    bool unmute();

    // Empty on failure; bits are 0 or 1.
    QVector<quint16> values(Area area, int address, int count);
    bool setValues(Area area, int address, const QVector<quint16>& values);
    bool stats(Stats* out);

    QString errorString() const { return m_error; }

private:
    Q_DISABLE_COPY(ModbusTestServer)

    bool start(const QStringList& arguments);
    bool expectOk(const QString& line);
    static QString areaName(Area area);

    QScopedPointer<PeerProcess> m_peer;
    quint16 m_tcpPort = 0;
    QString m_error;
};

#endif // MODBUSTESTSERVER_H
