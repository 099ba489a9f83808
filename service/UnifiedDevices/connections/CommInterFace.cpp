/*
 * Gives the service one entry point to its connections, addressed by id, name or tag. Calls look
 * up the CommConnection in the registry and pass the work on; page and index events go to
 * CommDriver instead, and port settings come from the shared physical device. Reads and writes
 * return 0 once the connection has accepted the request. A request that the connection turns down
 * is noted in the tag itself by refuseRead() or refuseWrite(), whereas wrong arguments only give a
 * return code.
 */
#include "CommInterFace.h"

#include "ComPortInfo.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "CommunicationDevice.h"
#include "ConnRecord.h"
#include "OldConnectCfg.h"
#include "PhysicalDevice.h"
#include "ReadInfo.h"
#include "RuntimeUDRegistry.h"
#include "RuntimeUnifiedDevices.h"
#include "SerialSettings.h"
#include "TagAreaInfo.h"
#include "TagNode.h"
#include "UnifiedDevices.h"
#include "WriteInfo.h"

#include <QDebug>

namespace {

constexpr int ModeOnline = 0;
constexpr int ModeOffline = 1;
constexpr int ModeToggle = 2;
constexpr int SerialDeviceType = 1;
constexpr int FirstComPort = 1;
constexpr int LastComPort = 3;

// Counts both the error and the offline state as not writable.
bool refusesWrites(const CommConnection *connection)
{
    const int state = connection->connectionState();
    return state == UDRuntime::AbstractConnection::StateError || state == UDRuntime::AbstractConnection::StateOffline;
}

QByteArray comPortName(int port)
{
    return QByteArrayLiteral("COM") + QByteArray::number(port);
}

// Compares by name; a connection without a transport is on no port.
bool isOnPort(const CommConnection *connection, const QByteArray &port)
{
    const UDRuntime::PhysicalDevice *link = connection->transport();
    return link && link->shortName() == port;
}

// Judges by the device's type, not by its transport, so a connection without a device is never
// serial here.
bool isSerialProtocol(const CommConnection *connection)
{
    return connection->device() && connection->device()->deviceType() == SerialDeviceType;
}

} // namespace

// The registry pointer is used without a check by the methods below, so it must not be null.
CommInterFace::CommInterFace(RuntimeUDRegistry *registry)
    : m_registry(registry)
{
}

int CommInterFace::connectionId(const QString &name)
{
    return m_registry->connectionId(name);
}

void CommInterFace::setStationNumber(int id, int station)
{
    CommConnection *connection = m_registry->connection(id);
    if (!connection || !connection->device())
        return;
    // The polling thread reads the station between exchanges: change it there.
    UDRuntime::CommunicationDevice *device = connection->device();
    // Cut to a signed 16-bit value, so 65535 becomes -1.
    const int value = qint16(station);
    auto apply = [device, value] { device->setProperty("stationNum", value); };
    // Without a driver, or when the driver doesn't take the job, the change is made directly on
    // the calling thread.
    if (!connection->driver() || !connection->driver()->execute(apply))
        apply();
}

// Returns the connection's state value, or -1 when the name leads to no connection.
int CommInterFace::connectionMode(const QString &name)
{
    const CommConnection *connection = m_registry->connection(m_registry->connectionId(name));
    return connection ? connection->connectionState() : -1;
}

void CommInterFace::setIpAddress(int id, const QString &ip)
{
    if (CommConnection *connection = m_registry->connection(id))
        connection->setIpAddress(ip);
}

QString CommInterFace::ipAddress(int id)
{
    const CommConnection *connection = m_registry->connection(id);
    return connection ? connection->ipAddress() : QString();
}

void CommInterFace::setComParameters(int id, int baud, int dataBits, int parity, int stopBits)
{
    if (CommConnection *connection = m_registry->connection(id)) {
        ComParameters parameters;
        parameters.baudRate = baud;
        parameters.parity = quint8(parity);
        parameters.dataBits = quint8(dataBits);
        parameters.stopBits = quint8(stopBits);
        connection->setComParameters(parameters);
        return;
    }
    // The id belongs to no device connection, so the registry is asked to apply the settings to a
    // serial slave port. The old record serves only as a carrier here: the fields not set below
    // keep their defaults.
    UD::OldConnectCfg cfg;
    cfg.baudOrTcpPort = quint32(baud);
    cfg.dataBits = quint8(dataBits);
    cfg.parity = quint8(parity);
    cfg.stopBits = quint8(stopBits);
    m_registry->serialSlavePort(id, cfg);
}

bool CommInterFace::tagPhysicalInfo(int id, const UDRuntime::TagNode *node, TagAreaInfo *out, bool read)
{
    const CommConnection *connection = m_registry->connection(id);
    if (!connection || !connection->device() || !node || !out)
        return false;
    // The direction is passed on because the device resolves the tag for a given command. On
    // failure the output stays untouched.
    AddrTypeInfo info;
    if (!connection->device()->tagPhysicalInfo(node, read ? CmdOP_Read : CmdOP_Write, info))
        return false;
    out->hmiStart = info.hmiStart;
    out->elementCount = info.elementCount;
    out->unitSize = quint8(info.unitSize);
    return true;
}

int CommInterFace::readTag(UDRuntime::TagNode *node, const ReadInfo &info)
{
    if (!node)
        return -1;
    CommConnection *connection = connectionOf(node);
    if (connection && connection->readTag(node, info))
        return 0;
    // Reached both when the tag has no connection and when the connection declines; the tag shows
    // the refusal in either case.
    refuseRead(node);
    return -1;
}

int CommInterFace::readTags(int id, const QList<UDRuntime::TagNode *> &tags, const ReadInfo &info)
{
    if (tags.isEmpty())
        return -1;
    // The whole list is checked before anything is requested or marked, so one null tag or one tag
    // of another connection rejects the batch and leaves every read error as it was.
    for (const UDRuntime::TagNode *tag : tags) {
        if (!tag || tag->connectionId != id)
            return -1;
    }
    CommConnection *connection = m_registry->connection(id);
    if (connection && connection->readTags(tags, info))
        return 0;
    for (UDRuntime::TagNode *tag : tags)
        refuseRead(tag);
    return -1;
}

int CommInterFace::postIndexChange(int indexTagId, int value)
{
    // The change is posted through the registry and no outcome comes back, hence the constant 0.
    CommDriver::postIndexChange(m_registry, indexTagId, value);
    return 0;
}

int CommInterFace::activateTags(int pageId, QVector<UDRuntime::TagNode *> *tags, bool active, bool removeGroup)
{
    CommDriver::postGroupEvent(m_registry, pageId, active, true, tags, removeGroup);
    return 0;
}

void CommInterFace::deactivateTags(int pageId, bool removeGroup)
{
    // Posts the same event as activateTags() with active false, but with no tag list.
    CommDriver::postGroupEvent(m_registry, pageId, false, true, nullptr, removeGroup);
}

void CommInterFace::resetConnectionErrors()
{
    m_registry->resetPortErrorCounts();
    for (CommConnection *connection : m_registry->connectionList())
        connection->resetErrors();
}

// Returns 0 when accepted, 2 for a missing tag or data, -1 for a tag without a connection, and
// WriteRefused when the tag has been marked with a write error.
int CommInterFace::writeTag(UDRuntime::TagNode *node, const char *data, int len, const WriteInfo &info)
{
    if (!node || !data)
        return 2;
    CommConnection *connection = connectionOf(node);
    if (!connection)
        return -1;
    // Only guarded tags are stopped by the connection state at this point; for others the
    // connection itself decides whether it takes the write.
    if (node->writeGuarded && refusesWrites(connection)) {
        refuseWrite(node);
        return WriteRefused;
    }
    if (connection->writeTag(node, data, len, info))
        return 0;
    refuseWrite(node);
    return WriteRefused;
}

int CommInterFace::writeTags(int id, const QList<UDRuntime::TagNode *> &tags, const WriteInfo &info)
{
    if (tags.isEmpty())
        return 2;
    CommConnection *connection = m_registry->connection(id);
    // Stricter than writeTag(): an error or offline state turns the batch away whether or not its
    // tags are guarded, and no tag is marked.
    if (!connection || refusesWrites(connection))
        return -1;
    for (const UDRuntime::TagNode *tag : tags) {
        if (!tag || tag->connectionId != id)
            return -1;
    }
    if (connection->writeTags(tags, info))
        return 0;
    for (UDRuntime::TagNode *tag : tags)
        refuseWrite(tag);
    return WriteRefused;
}

int CommInterFace::writeTagBit(UDRuntime::TagNode *node, int bit, int count, const char *data, int len,
                               WriteInfo *info)
{
    if (!node)
        return 2;
    // Works on a copy, so a null info is allowed and gets default settings.
    WriteInfo request = info ? *info : WriteInfo();
    request.op = CmdOP_WriteBit;
    // The caller's structure is updated too and shows the bit operation after the call, even if
    // the write is refused.
    if (info)
        info->op = CmdOP_WriteBit;
    CommConnection *connection = connectionOf(node);
    if (connection && connection->writeTagBit(node, bit, count, data, len, request))
        return 0;
    refuseWrite(node);
    return WriteRefused;
}

int CommInterFace::tagWriteState(const UDRuntime::TagNode *node)
{
    // A null tag gives 0, the same as a tag whose error code is 0.
    return node ? node->writeError.load().code : 0;
}

bool CommInterFace::connectionRecord(int id, ConnRecord *out)
{
    const CommConnection *connection = m_registry->connection(id);
    if (!connection || !out)
        return false;
    // One status copy fills the whole record, so its fields come from the same query.
    const ConnStatus status = connection->status();
    out->errorKind = status.errorKind;
    out->errorCode = status.errorCode;
    // Low half station, high half error count: station 3 with 2 errors gives 0x00020003. The step
    // through quint16 keeps a negative station such as -1 at 0xFFFF, where sign extension would
    // overwrite the error count.
    out->stationAndErrorCount = quint32(quint16(status.stationNum)) | (quint32(quint16(status.errorCount)) << 16);
    out->errorSeq = status.errorSeq;
    // Packed the same way: the changed mark in the low half, the state above it, so 1 and state 2
    // give 0x00020001.
    out->changedAndState = quint32(quint16(status.changed)) | (quint32(status.state) << 16);
    return true;
}

// Mode 0 goes online, 1 and negative values go offline, and 2 or more toggles: a stopped
// connection is started and a running one stopped.
void CommInterFace::setConnectionMode(int id, int mode)
{
    CommConnection *connection = m_registry->connection(id);
    if (!connection)
        return;
    if (mode == ModeOnline)
        connection->setOnline(true);
    else if (mode == ModeOffline || mode < 0)
        connection->setOnline(false);
    else if (mode >= ModeToggle)
        connection->setOnline(connection->isStopped());
}

bool CommInterFace::comPortConfig(int port, ComPortInfo *out)
{
    if (!out || port < FirstComPort || port > LastComPort)
        return false;
    UDRuntime::PhysicalDevice *device = m_registry->sharedPhysicalDevice(comPortName(port));
    if (!device)
        return false;
    // Zeroed first, so a field that the conversion doesn't set is reported as 0 and not as stack
    // content.
    UartDriver::tagConfigInfo cfg{};
    UDRuntime::devToUartCfg(device, cfg);
    out->mode = quint8(cfg.mode);
    out->dataBits = quint8(cfg.dataBits);
    // Every value but 2 is reported as 1, which keeps the field within its two documented values.
    out->stopBits = cfg.stopBits == 2 ? 2 : 1;
    out->parity = quint8(cfg.parity);
    out->baudRate = cfg.baudRate;
    return true;
}

// Applies to each connection on the port, whatever its protocol. Returns 1 even if none matches,
// so the result says nothing about the port's existence.
int CommInterFace::setComPortOffline(int port, int offline)
{
    const QByteArray name = comPortName(port);
    for (CommConnection *connection : m_registry->connectionList()) {
        if (isOnPort(connection, name))
            connection->suspendPort(offline != 0);
    }
    return 1;
}

int CommInterFace::stopOrStartConnections(int portChar, int start)
{
    // The port arrives as a character code, not as a number: 50, the character '2', gives "COM2".
    const QByteArray port = QByteArrayLiteral("COM") + char(portChar);
    const QVector<CommConnection *> &connections = m_registry->connectionList();
    if (start == 0) {
        // Stopping takes two passes: first the serial connections of all ports go offline, then
        // those on the given port are suspended. No serial connection is thus left online when the
        // port is suspended.
        for (CommConnection *connection : connections) {
            if (!isSerialProtocol(connection))
                continue;
            connection->setOnline(false);
            qDebug() << "offline";
        }
        for (CommConnection *connection : connections) {
            if (!isSerialProtocol(connection) || !isOnPort(connection, port))
                continue;
            connection->suspendPort(true);
            qDebug() << "close";
        }
        return 1;
    }
    // Starting mirrors the order above: the port is resumed before the serial connections, again
    // on all ports, go online.
    for (CommConnection *connection : connections) {
        if (!isSerialProtocol(connection) || !isOnPort(connection, port))
            continue;
        connection->suspendPort(false);
        qDebug() << "open";
    }
    for (CommConnection *connection : connections) {
        if (!isSerialProtocol(connection))
            continue;
        connection->setOnline(true);
        qDebug() << "online";
    }
    return 1;
}

void CommInterFace::startAllConnections()
{
    m_registry->startAllConnections();
}

void CommInterFace::stopAllConnections()
{
    m_registry->stopAllConnections();
}

int CommInterFace::cancelUpdateReads(int id)
{
    CommConnection *connection = m_registry->connection(id);
    // An unknown id gives 0 here, whereas the free-protocol calls below give -1 for it.
    return connection ? connection->cancelUpdateReads() : 0;
}

int CommInterFace::freeProtocolWrite(int id, const char *data, int len)
{
    CommConnection *connection = m_registry->connection(id);
    return connection ? connection->freeWrite(data, len) : -1;
}

int CommInterFace::freeProtocolRead(int id, char *buffer, int maxLen, int expected)
{
    CommConnection *connection = m_registry->connection(id);
    return connection ? connection->freeRead(buffer, maxLen, expected) : -1;
}

// The tag must not be null; callers check it before they come here. The result is null when the
// registry has no connection for the tag's id.
CommConnection *CommInterFace::connectionOf(const UDRuntime::TagNode *node) const
{
    return m_registry->connection(node->connectionId);
}

void CommInterFace::refuseWrite(UDRuntime::TagNode *node) const
{
    // Stored before the update below goes out, so whoever handles the update already finds the
    // error in the tag.
    node->writeError = UDRuntime::Error(1, UDRuntime::Error::NotSent);
    // dynamic_cast also gives null for a null pointer or another manager type; the error is then
    // kept in the tag and no update is sent.
    if (auto *manager = dynamic_cast<UDRuntime::UnifiedDevices *>(UD::UnifiedDevices::ud()))
        manager->tagUpdated(CmdOP_Write, node);
}

// Unlike refuseWrite(), it sends no update: the refusal shows only to those who look at the tag's
// read error.
void CommInterFace::refuseRead(UDRuntime::TagNode *node) const
{
    // A refused read belongs in the read error; it also ends the pending mark
    // that a refused request may have left there.
    node->readError = UDRuntime::Error(1, UDRuntime::Error::Refused);
}
