/*
 * Answers connection queries from one of two sources, chosen by the data version of the file:
 * versions 0 and 1 from the older records kept here, the named-driver version from the registry.
 * load() has to run first, because it sets the version on which the port, name and driver queries
 * branch; until then they find nothing. The older records sit in two hashes, enabled and disabled,
 * and m_fileOrder decides the order in which lists come out.
 */
#include "ServiceConnections.h"

#include "ConnectFileReader.h"
#include "ConnectionEntry.h"
#include "PRO_RuntimeServer.h"
#include "RuntimeUDRegistry.h"

#include <QFile>

namespace {

constexpr quint16 SerialSlaveType = 32;
constexpr quint16 TcpSlaveType = 33;

bool isSlaveType(quint16 commType)
{
    return commType == SerialSlaveType || commType == TcpSlaveType;
}

} // namespace

ServiceConnections::ServiceConnections(RuntimeUDRegistry &registry, PRO_RuntimeServer *server)
    : m_registry(registry), m_server(server)
{
}

bool ServiceConnections::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("PanelRuntimeService initConnection %d: %s: %s", __LINE__, qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return false;
    }
    // The reader gets the whole content in memory, so the file can be closed before parsing
    // starts.
    ConnectFileReader reader(file.readAll());
    file.close();
    // Without a readable header the version stays as it was, and no records are taken over.
    if (!reader.readHeader())
        return false;
    m_version = reader.dataVersion();
    const bool whole = reader.loadInto(m_registry, m_server);
    // Runs even when loading stopped early, so the older records read up to that point still
    // answer queries.
    keepOldRecords(reader.oldRecords());
    return whole;
}

void ServiceConnections::keepOldRecords(const QVector<UD::OldConnectCfg> &records)
{
    for (const UD::OldConnectCfg &cfg : records) {
        if (!cfg.enabled) {
            m_disabled.insert(cfg.id, cfg);
        } else {
            // The reader hands device connections to the registry; the panel's
            // own slaves are the register server's.
            if (isSlaveType(cfg.commType) && m_server)
                m_server->configureSlaveFromOldRecord(cfg);
            m_disabled.remove(cfg.id);
            m_enabled.insert(cfg.id, cfg);
        }
        // An id that comes again moves to its last position and is listed once: ids 5, 7, 5 give
        // the order 7, 5.
        m_fileOrder.removeAll(cfg.id);
        m_fileOrder.append(cfg.id);
    }
}

QList<int> ServiceConnections::connectionsOfPort(int port) const
{
    QList<int> ids;
    if (isOldVersion()) {
        for (int id : m_fileOrder) {
            const UD::OldConnectCfg cfg = connectionInfo(id);
            if (int(cfg.port) == port)
                ids.append(id);
        }
    } else if (m_version == ConnectFileReader::NamedDriverVersion) {
        for (const ConnectionEntry *entry : m_registry.entriesOfPortKind(port))
            ids.append(entry->id());
    }
    return ids;
}

int ServiceConnections::connectionPort(int id) const
{
    // The enabled record is asked first, then the disabled one; -1 means that the id is unknown.
    if (isOldVersion()) {
        if (m_enabled.contains(id))
            return int(m_enabled.value(id).port);
        return m_disabled.contains(id) ? int(m_disabled.value(id).port) : -1;
    }
    return m_version == ConnectFileReader::NamedDriverVersion ? m_registry.portKind(id) : -1;
}

int ServiceConnections::connectionIdByName(const QString &name) const
{
    if (isOldVersion()) {
        int found = -1;
        // The loop runs on after a match, so of several records with the same name the last in
        // file order wins.
        for (int id : m_fileOrder) {
            if (connectionInfo(id).name == name)
                found = id;
        }
        return found;
    }
    return m_version == ConnectFileReader::NamedDriverVersion ? m_registry.connectionIdByName(name) : -1;
}

UD::OldConnectCfg ServiceConnections::connectionInfo(int id) const
{
    if (m_enabled.contains(id))
        return m_enabled.value(id);
    // QHash::value gives a default-constructed record for an unknown id, so callers can't tell
    // that case by an error.
    return m_disabled.value(id);
}

int ServiceConnections::connectionDriverType(int id) const
{
    // Older records carry no driver type here, so their versions give NoDriverType for any id.
    return m_version == ConnectFileReader::NamedDriverVersion ? m_registry.oldCommType(id) : NoDriverType;
}

QVector<UD::OldConnectCfg> ServiceConnections::disabledRecords() const
{
    QVector<UD::OldConnectCfg> records;
    for (int id : m_fileOrder) {
        if (m_disabled.contains(id) && !m_disabled.value(id).enabled)
            records.append(m_disabled.value(id));
    }
    return records;
}

void ServiceConnections::raiseDisabledAlarms(const AlarmSink &sink) const
{
    if (!sink)
        return;
    // The content joins name and station behind a fixed prefix: "PLC_A" at station 3 gives
    // "__#ARG#__PLC_A##3".
    for (const UD::OldConnectCfg &cfg : disabledRecords())
        sink(DisabledConnectionAlarm, cfg.name,
             QStringLiteral("__#ARG#__%1##%2").arg(cfg.name).arg(int(cfg.station)));
}
