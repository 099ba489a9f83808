/*
 * Converts older connection records to and from their fixed binary layout and derives readable
 * port and address text from the port number. The stream operators deal with the id and its longer
 * form for 0, then leave the remaining fields to readFields and writeFields. Reading does not
 * check for errors here; the caller has to look at the stream status afterwards.
 */
#include "OldConnectCfg.h"

namespace UD {

QByteArray OldConnectCfg::portName() const
{
    // Port 2 gives "COM2"; any value above 3 is an address and gives "Ethernet".
    return isEthernet() ? QByteArrayLiteral("Ethernet") : QByteArray("COM") + QByteArray::number(port);
}

QString OldConnectCfg::ipAddress() const
{
    return QString::asprintf("%d.%d.%d.%d", int((port >> 24) & 0xFF), int((port >> 16) & 0xFF),
                             int((port >> 8) & 0xFF), int(port & 0xFF));
}

void OldConnectCfg::readFields(QDataStream &in)
{
    in >> name >> onlineAtStart >> port >> baudOrTcpPort >> parity >> dataBits >> stopBits >> spare1 >> commType
       >> station >> lineMode >> spare2 >> spare3 >> spare4 >> interval >> timeout >> commDelay >> responseDelay
       >> readCount >> writeCount >> spare5 >> spare6 >> spare7 >> text1 >> spare8 >> spare9 >> spare10 >> spare11
       >> spare12 >> text2 >> text3 >> flag1 >> spare13 >> text4;
}

void OldConnectCfg::writeFields(QDataStream &out) const
{
    // Same order as readFields, and each member's type sets its width in the file, so changing
    // either breaks existing projects. The enabled flag is left out on purpose, as it is not part
    // of the record.
    out << name << onlineAtStart << port << baudOrTcpPort << parity << dataBits << stopBits << spare1 << commType
        << station << lineMode << spare2 << spare3 << spare4 << interval << timeout << commDelay << responseDelay
        << readCount << writeCount << spare5 << spare6 << spare7 << text1 << spare8 << spare9 << spare10 << spare11
        << spare12 << text2 << text3 << flag1 << spare13 << text4;
}

bool OldConnectCfg::operator==(const OldConnectCfg &o) const
{
    // Compares enabled as well, so an enabled record that is written and read into a fresh object
    // does not compare equal.
    return id == o.id && name == o.name && enabled == o.enabled && onlineAtStart == o.onlineAtStart
        && port == o.port && baudOrTcpPort == o.baudOrTcpPort && parity == o.parity && dataBits == o.dataBits
        && stopBits == o.stopBits && spare1 == o.spare1 && commType == o.commType && station == o.station
        && lineMode == o.lineMode && spare2 == o.spare2 && spare3 == o.spare3 && spare4 == o.spare4
        && interval == o.interval && timeout == o.timeout && commDelay == o.commDelay
        && responseDelay == o.responseDelay && readCount == o.readCount && writeCount == o.writeCount
        && spare5 == o.spare5 && spare6 == o.spare6 && spare7 == o.spare7 && text1 == o.text1
        && spare8 == o.spare8 && spare9 == o.spare9 && spare10 == o.spare10 && spare11 == o.spare11
        && spare12 == o.spare12 && text2 == o.text2 && text3 == o.text3 && flag1 == o.flag1
        && spare13 == o.spare13 && text4 == o.text4;
}

QDataStream &operator<<(QDataStream &out, const OldConnectCfg &cfg)
{
    if (cfg.id != 0)
        out << cfg.id;
    else
        out << qint32(0) << qint32(0) << cfg.id;
    cfg.writeFields(out);
    return out;
}

QDataStream &operator>>(QDataStream &in, OldConnectCfg &cfg)
{
    qint32 id = 0;
    in >> id;
    // The values 0, 9, 7 give id 7; the 9 is dropped and would be written back as 0.
    if (id == 0) {
        qint32 reserved = 0;
        in >> reserved >> id;
    }
    cfg.id = id;
    cfg.readFields(in);
    return in;
}

} // namespace UD
