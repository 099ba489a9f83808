/*
 * Decodes the bytes of a project's connection file and feeds the records to the registry. The
 * header decides the version, and the version picks one of two loops: newer records are parsed by
 * the registry straight from the shared stream, older ones are decoded here, adjusted from
 * runtime.ini and then passed on. Both loops depend on the stream standing exactly at a record
 * start, so the first failure ends the load. Records handed over before that are not withdrawn.
 */
#include "ConnectFileReader.h"

#include "ConnectionRecord.h"
#include "HMIMetaInfo.h"
#include "LogType.h"
#include "RuntimeUDRegistry.h"
#include "StreamVersion.h"
#include "UnifiedDevices.h"

#include <QSettings>

namespace {

constexpr quint16 SerialSlaveType = 32;
constexpr quint16 TcpSlaveType = 33;
constexpr quint16 ModbusMasterType = 1;

} // namespace

ConnectFileReader::ConnectFileReader(const QByteArray &data)
    : m_data(data), m_stream(&m_data, QIODevice::ReadOnly)
{
    // Has to come before the first read, since the stream version decides how Qt decodes strings
    // and variants.
    setProjectStreamVersion(m_stream);
}

bool ConnectFileReader::readHeader()
{
    qint32 header = 0;
    m_stream >> header;
    if (m_stream.status() != QDataStream::Ok)
        return fail(QStringLiteral("header"));
    if (header != 0) {
        // The oldest files start straight with the first record's id.
        m_version = 0;
        // A leading 7, for example, means version 0 and a first record with id 7. Those four bytes
        // are now consumed, so the id is kept for readOldRecord.
        m_firstId = header;
        m_firstIdPending = true;
        return true;
    }
    m_stream >> m_version;
    if (m_stream.status() != QDataStream::Ok)
        return fail(QStringLiteral("data version"));
    return true;
}

bool ConnectFileReader::readOldRecord(UD::OldConnectCfg &cfg)
{
    // Counted before reading, so a failure message names the record being read, starting from 1.
    ++m_recordIndex;
    if (m_firstIdPending) {
        m_firstIdPending = false;
        cfg.id = m_firstId;
        // The id went with the header, so only the fields after it are left; reading a whole
        // record here would shift every field by four bytes.
        cfg.readFields(m_stream);
    } else {
        m_stream >> cfg;
    }
    return m_stream.status() == QDataStream::Ok || fail(QStringLiteral("record %1").arg(m_recordIndex));
}

bool ConnectFileReader::readKind(qint8 &kind)
{
    ++m_recordIndex;
    m_stream >> kind;
    return m_stream.status() == QDataStream::Ok || fail(QStringLiteral("record %1").arg(m_recordIndex));
}

bool ConnectFileReader::loadInto(RuntimeUDRegistry &registry, ModbusSlaveHost *slaves)
{
    // A version of -1 means the header is still unread; a caller that has already read it does not
    // consume it twice.
    if (m_version < 0 && !readHeader())
        return false;
    if (m_version == NamedDriverVersion)
        return loadNamedRecords(registry, slaves);
    if (m_version == 0 || m_version == 1)
        return loadOldRecords(registry);
    return fail(QStringLiteral("data version %1 (unknown)").arg(m_version));
}

bool ConnectFileReader::loadNamedRecords(RuntimeUDRegistry &registry, ModbusSlaveHost *slaves)
{
    while (!atEnd()) {
        qint8 kind = 0;
        if (!readKind(kind))
            return false;
        // Any kind other than ConnectionRecord::Kind is read as a physical device. The callee must
        // consume its record completely, because the next kind byte is expected right behind it.
        const bool read = kind == ConnectionRecord::Kind ? registry.readConnectionEntry(m_stream, slaves)
                                                         : registry.readPhysicalDevice(m_stream);
        if (!read)
            return fail(QStringLiteral("record %1").arg(m_recordIndex));
    }
    return true;
}

bool ConnectFileReader::loadOldRecords(RuntimeUDRegistry &registry)
{
    QSettings settings(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    // QSettings needs the codec set before the first value is accessed.
    settings.setIniCodec("UTF-8");
    while (!atEnd()) {
        UD::OldConnectCfg cfg;
        if (!readOldRecord(cfg))
            return false;
        // A missing key counts as enabled: the record with id 5 is left out only if
        // ConnectionsIdEnabled/5 is false.
        cfg.enabled = settings.value(QStringLiteral("ConnectionsIdEnabled/%1").arg(cfg.id), true).toBool();
        // Done before the slave test below, so a serial master switched to slave by its port's
        // key, such as connect/com1_slave for port 1, is not created as a polled connection.
        if (cfg.commType == ModbusMasterType && !cfg.isEthernet()
            && settings.value(QStringLiteral("connect/com%1_slave").arg(cfg.port), false).toBool())
            cfg.commType = SerialSlaveType;
        // The panel's own slaves are configured by the register server.
        if (cfg.enabled && cfg.commType != SerialSlaveType && cfg.commType != TcpSlaveType)
            registry.createFromOldConfig(cfg);
        // Disabled and slave records are kept too, with the type as changed above.
        m_oldRecords.append(cfg);
    }
    return true;
}

bool ConnectFileReader::fail(const QString &what)
{
    // Returns false in every case, so callers can report and leave in one expression.
    m_corrupt = true;
    const QString text = QStringLiteral("connect.dat: %1 cut short or corrupt at byte %2 of %3; later records ignored")
                             .arg(what)
                             .arg(m_stream.device() ? m_stream.device()->pos() : 0)
                             .arg(m_data.size());
    qWarning("%s", qUtf8Printable(text));
    UD::UnifiedDevices::ud()->log(UD::LogWarning, text);
    return false;
}
