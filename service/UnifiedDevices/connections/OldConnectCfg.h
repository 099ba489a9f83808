#ifndef UD_OLDCONNECTCFG_H
#define UD_OLDCONNECTCFG_H

#include <QByteArray>
#include <QDataStream>
#include <QString>

namespace UD {

// One connection in the older fixed-layout project format. The fields that no
// runtime operation interprets are still carried, so that a record read from a
// project comes back unchanged from the connection queries.
struct OldConnectCfg
{
    qint32 id = 0;
    QString name;
    bool enabled = false;          // from runtime.ini, never from the file
    bool onlineAtStart = false;
    quint32 port = 0;              // 0..3 serial port number, above: IPv4 address, first octet high
    quint32 baudOrTcpPort = 0;
    quint8 parity = 0;             // 0 none, 1 odd, 2 even
    quint8 dataBits = 0;
    quint8 stopBits = 0;           // 1 or 2
    quint8 spare1 = 0;
    quint16 commType = 0;          // legacy connection type number
    quint8 station = 0;
    quint8 lineMode = 0;           // 2 RS-422, otherwise RS-485
    quint8 spare2 = 0;
    quint8 spare3 = 0;
    quint8 spare4 = 0;
    quint16 interval = 0;
    quint32 timeout = 0;
    quint16 commDelay = 0;
    quint16 responseDelay = 0;
    quint16 readCount = 0;
    quint16 writeCount = 0;
    quint32 spare5 = 0;
    quint16 spare6 = 0;
    quint16 spare7 = 0;
    QString text1;
    quint32 spare8 = 0;
    quint32 spare9 = 0;
    quint8 spare10 = 0;
    quint8 spare11 = 0;
    qint32 spare12 = 0;
    QString text2;
    QString text3;
    bool flag1 = false;
    quint32 spare13 = 0;
    QString text4;

    static constexpr quint32 LastSerialPort = 3;

    bool isEthernet() const { return port > LastSerialPort; }
    // "COM<n>" for a serial record, "Ethernet" otherwise.
    QByteArray portName() const;
    // Dotted IPv4 text of an Ethernet record.
    QString ipAddress() const;

    // Every field after the id, in file order.
    void readFields(QDataStream &in);
    void writeFields(QDataStream &out) const;

    bool operator==(const OldConnectCfg &other) const;
    bool operator!=(const OldConnectCfg &other) const { return !(*this == other); }
};

// A record starts with its id; an id of 0 is written as 0, a reserved int32 and
// the id, because a bare 0 would read as the start of that longer form.
QDataStream &operator<<(QDataStream &out, const OldConnectCfg &cfg);
QDataStream &operator>>(QDataStream &in, OldConnectCfg &cfg);

} // namespace UD

#endif
