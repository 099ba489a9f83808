/*
 * Turns the description's "connections" object into the bytes of the connection resource. write
 * hands the object to build, which puts down a header and picks the record format by data version:
 * records with a kind in front for version 2, the old fixed-field records for 0 and 1. All of it
 * goes through one QDataStream over one byte array, so the order of the writes is the file layout.
 * The array reaches the bundle only after the whole build succeeded.
 */
#include "ConnectFileWriter.h"

#include "ConnectionRecord.h"
#include "JsonValues.h"
#include "OldConnectCfg.h"
#include "PhysicalDeviceRecord.h"
#include "ResourceBundle.h"
#include "StreamVersion.h"

#include <QDataStream>

namespace {

// Also the version assumed when the description names none, so older formats have to be asked for
// explicitly.
constexpr int NamedDriverVersion = 2;

// Only the properties can make this fail. A missing id becomes 0, a missing text an empty byte
// array, and a connection is online at start unless the description says otherwise.
bool toConnectionRecord(const QJsonObject &object, ConnectionRecord &record, QString *error)
{
    record.id = object.value(QLatin1String("id")).toInt();
    record.onlineAtStart = object.value(QLatin1String("onlineAtStart")).toBool(true);
    record.name = object.value(QLatin1String("name")).toString().toUtf8();
    record.port = object.value(QLatin1String("port")).toString().toUtf8();
    record.driver = object.value(QLatin1String("driver")).toString().toUtf8();
    // Base64 in the description, because JSON text cannot carry arbitrary bytes.
    record.deviceTree = QByteArray::fromBase64(object.value(QLatin1String("deviceTree")).toString().toLatin1());
    return JsonValues::toProperties(object.value(QLatin1String("properties")), record.properties, error);
}

bool toPhysicalRecord(const QJsonObject &object, PhysicalDeviceRecord &record, QString *error)
{
    record.port = object.value(QLatin1String("port")).toString().toUtf8();
    record.type = object.value(QLatin1String("type")).toString(QStringLiteral("SerialPort")).toUtf8();
    return JsonValues::toProperties(object.value(QLatin1String("properties")), record.properties, error);
}

// The fallback stands in for a missing key or a value that is not a number. The cast keeps the low
// 8 bits: 300 is stored as 44.
quint8 byteOf(const QJsonObject &object, const char *key, int fallback)
{
    return quint8(object.value(QLatin1String(key)).toInt(fallback));
}

// Same as byteOf with 16 bits: 65536 is stored as 0.
quint16 wordOf(const QJsonObject &object, const char *key, int fallback)
{
    return quint16(object.value(QLatin1String(key)).toInt(fallback));
}

} // namespace

bool ConnectFileWriter::write(const QJsonObject &description, const QString &, ResourceBundle &bundle,
                              QString *error)
{
    const QJsonValue connections = description.value(QLatin1String("connections"));
    // Without the key no resource is added. An empty object is different: it still yields a file,
    // made of the header alone.
    if (connections.isUndefined())
        return true;
    QByteArray bytes;
    if (!build(connections.toObject(), bytes, error))
        return false;
    bundle.add(QString::fromLatin1(ResourceName), bytes);
    return true;
}

bool ConnectFileWriter::build(const QJsonObject &connections, QByteArray &out, QString *error)
{
    out.clear();
    QDataStream stream(&out, QIODevice::WriteOnly);
    // Has to come before the first write, since the stream version decides how Qt types are
    // encoded.
    setProjectStreamVersion(stream);
    const int version = connections.value(QLatin1String("version")).toInt(NamedDriverVersion);
    const QJsonArray records = connections.value(QLatin1String("records")).toArray();
    const bool headerless = connections.value(QLatin1String("headerless")).toBool(false);
    // Leaving out the version fails here as well, because the default of 2 is then compared; a
    // headerless description must say 0.
    if (headerless && version != 0)
        return failWith(error, QStringLiteral("only data version 0 files can be headerless"));
    // The header is a zero followed by the version. A headerless file has a nonzero connection id
    // in the place of that zero.
    if (!headerless)
        stream << qint32(0) << qint32(version);
    if (version == NamedDriverVersion)
        return writeNamedRecords(records, stream, error);
    if (version == 0 || version == 1)
        return writeOldRecords(records, headerless, stream, error);
    return failWith(error, QStringLiteral("unknown connection data version %1").arg(version));
}

// Records keep the order of the list and both kinds may be mixed, so each one is preceded by its
// kind. A record without "kind" counts as a connection. On failure the earlier records are already
// in the stream, and write drops the bytes.
bool ConnectFileWriter::writeNamedRecords(const QJsonArray &records, QDataStream &out, QString *error)
{
    for (const QJsonValue &value : records) {
        const QJsonObject object = value.toObject();
        const QString kind = object.value(QLatin1String("kind")).toString(QStringLiteral("connection"));
        if (kind == QLatin1String("physical")) {
            PhysicalDeviceRecord record;
            if (!toPhysicalRecord(object, record, error))
                return false;
            out << PhysicalDeviceRecord::Kind << record;
        } else if (kind == QLatin1String("connection")) {
            ConnectionRecord record;
            if (!toConnectionRecord(object, record, error))
                return false;
            out << ConnectionRecord::Kind << record;
        } else {
            return failWith(error, QStringLiteral("unknown record kind \"%1\"").arg(kind));
        }
    }
    return true;
}

// Only the first record of a headerless file is treated apart: its id and fields are written one
// after the other here, while later records go through the stream operator. With no records a
// headerless file is empty.
bool ConnectFileWriter::writeOldRecords(const QJsonArray &records, bool headerless, QDataStream &out,
                                        QString *error)
{
    bool first = true;
    for (const QJsonValue &value : records) {
        UD::OldConnectCfg cfg;
        if (!toOldRecord(value.toObject(), cfg, error))
            return false;
        if (first && headerless) {
            // An id of 0 here would look like the zero that opens a header.
            if (cfg.id == 0)
                return failWith(error, QStringLiteral("a headerless file cannot start with connection id 0"));
            out << cfg.id;
            cfg.writeFields(out);
        } else {
            out << cfg;
        }
        first = false;
    }
    return true;
}

bool ConnectFileWriter::toOldRecord(const QJsonObject &o, UD::OldConnectCfg &cfg, QString *error)
{
    cfg.id = o.value(QLatin1String("id")).toInt();
    cfg.name = o.value(QLatin1String("name")).toString();
    cfg.onlineAtStart = o.value(QLatin1String("onlineAtStart")).toBool(true);
    if (!JsonValues::toOldPort(o.value(QLatin1String("port")), cfg.port, error))
        return false;
    // Asked only after the port is filled in, since the default depends on the kind of link: 502
    // for Ethernet, 9600 otherwise.
    const int defaultBaud = cfg.isEthernet() ? 502 : 9600;
    // One field holds either value. "baud" is taken first, then "tcpPort", then the default: a
    // record with only "tcpPort": 1502 stores 1502, and one with both stores the baud value.
    cfg.baudOrTcpPort = quint32(o.value(QLatin1String("baud")).toInt(o.value(QLatin1String("tcpPort")).toInt(defaultBaud)));
    cfg.parity = byteOf(o, "parity", 0);
    cfg.dataBits = byteOf(o, "dataBits", 8);
    cfg.stopBits = byteOf(o, "stopBits", 1);
    cfg.commType = wordOf(o, "commType", 1);
    cfg.station = byteOf(o, "station", 1);
    cfg.lineMode = byteOf(o, "lineMode", 1);
    cfg.interval = wordOf(o, "interval", 5);
    cfg.timeout = quint32(o.value(QLatin1String("timeout")).toInt(1000));
    cfg.commDelay = wordOf(o, "commDelay", 0);
    cfg.responseDelay = wordOf(o, "responseDelay", 0);
    cfg.readCount = wordOf(o, "readCount", 64);
    cfg.writeCount = wordOf(o, "writeCount", 64);
    cfg.text1 = o.value(QLatin1String("text1")).toString();
    cfg.text2 = o.value(QLatin1String("text2")).toString();
    cfg.text3 = o.value(QLatin1String("text3")).toString();
    cfg.text4 = o.value(QLatin1String("text4")).toString();
    return true;
}
