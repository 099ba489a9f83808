/*
 * Works off the device callback's results one at a time, as connection reports or tag results. A
 * connection report updates the pre-read list, the status registers and the system alarms, and a
 * connection that is up then releases the reads held for it. A tag result raises an alarm when its
 * failure is new for that tag and goes on to the reader. Reads that succeed before their
 * connection counts as connected are remembered by tag id in m_heldReads, which links the two
 * paths.
 */
#include "DeviceResultHandler.h"

#include "CommConnection.h"
#include "CompatibleCommInterFace.h"
#include "DeviceResult.h"
#include "HMIMetaInfo.h"
#include "LogType.h"
#include "PhysicalDevice.h"
#include "PreReadList.h"
#include "RegAddr.h"
#include "TagNode.h"
#include "TagReader.h"
#include "TagServiceHooks.h"
#include "TagValueConverter.h"
#include "UnifiedDevices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QSet>

namespace {

constexpr int ConnectedState = 3;
constexpr int OfflineState = 4;
constexpr int TcpLogType = 100;
constexpr const char *TranslationContext = "PanelRuntimeService";
constexpr const char *TagsAccessDriver = "CX400TagsAccess";

QString tr(const char *text)
{
    return QCoreApplication::translate(TranslationContext, text);
}

QString hex(int code)
{
    // The unsigned cast shows a negative code as its 32-bit pattern, so -1 becomes "ffffffff".
    return QString::number(quint32(code), 16);
}

bool isSerial(const UDRuntime::PhysicalDevice *transport)
{
    return transport && transport->shortName().startsWith("COM");
}

QString ipOf(const UDRuntime::PhysicalDevice *transport)
{
    return transport && transport->hasProperty("ip") ? transport->propertyValue("ip").toString() : QString();
}

} // namespace

DeviceResultHandler::DeviceResultHandler(TagServiceHooks &hooks, TagReader &reader)
    : m_hooks(hooks)
    , m_reader(reader)
    , m_publisher(hooks)
{
}

void DeviceResultHandler::handle(const DeviceResult &result)
{
    if (result.info.kind == TagUpdateInfo::ConnectionStatus)
        handleConnection(result);
    else
        handleTagResult(result);
}

// ---- connection reports --------------------------------------------------------------

void DeviceResultHandler::handleConnection(const DeviceResult &result)
{
    const int connectionId = result.info.id;
    // Looked up again even if it existed at the time of the report, since it may be gone by now.
    const CommConnection *connection = result.connectionExists ? m_hooks.connection(connectionId) : nullptr;
    if (!connection) {
        qDebug().noquote() << "PanelRuntimeService" << "commCallBack" << __LINE__
                           << QStringLiteral("can't find ConnectionId=%1").arg(connectionId);
        return;
    }
    const ConnStatus &status = result.status;
    const bool connected = status.state == ConnectedState;
    // The tags of such a connection are taken off the list so that the pre-read can end without
    // them. An offline connection keeps its tags listed.
    if (!connected && status.state != OfflineState)
        dropPreReadTagsOf(connectionId);
    // For this code the alarm takes the place of publishing: neither the status block nor the
    // fault mask is written.
    if (status.errorCode == AlarmTableMismatch) {
        const QString text = tr("%1, station %2, Variable table does not mathch,please re-import.")
                                 .arg(connection->name(), QString::number(status.stationNum));
        m_hooks.handleSystemAlarm(AlarmTableMismatch, connection->name(), text);
    } else {
        m_publisher.publish(connectionId, *connection, status);
    }
    // The mismatch code is not zero, so such a report can raise this alarm as well as the one
    // above.
    if ((status.changed != 0 || status.errorCode != 0) && m_hooks.hasAlarmManager())
        raiseConnectionAlarm(*connection, status);
    if (connected) {
        handOverHeldReads(connectionId);
        m_hooks.preReadAllPages();
    }
}

void DeviceResultHandler::noteReadBeforeConnected(const UDRuntime::TagNode &node, const TagUpdateInfo &info)
{
    // A write result tells nothing about the value read, so it neither holds a tag nor releases
    // one.
    if (info.kind == TagUpdateInfo::WriteResult)
        return;
    const CommConnection *connection = m_hooks.connection(node.connectionId);
    if (!connection)
        return;
    const bool success = info.errorKind == 0 && info.errorCode == 0;
    if (success && connection->connectionState() != ConnectedState) {
        // Only the id is kept, not the value, and repeated reads of a tag count once.
        m_heldReads[node.connectionId].insert(info.id);
        return;
    }
    // A later read of the tag, taken or failed, replaces the held one.
    const auto held = m_heldReads.find(node.connectionId);
    if (held != m_heldReads.end())
        held->remove(info.id);
}

// The reader takes the node's bytes as they are now and checks the tag's read
// error and the connection again: a value spoilt meanwhile is still refused.
void DeviceResultHandler::handOverHeldReads(int connectionId)
{
    // Reported up but down again by now: kept for the next report.
    const CommConnection *connection = m_hooks.connection(connectionId);
    if (!connection || connection->connectionState() != ConnectedState)
        return;
    // Taken out of the map before the loop, so a read held while the reader runs goes into a new
    // set and not into the one being walked.
    const QSet<int> held = m_heldReads.take(connectionId);
    for (int tagId : held) {
        const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        // The tag table may have changed since the read was held, so the node must still carry
        // this id and belong to this connection.
        if (node && node->id == tagId && node->connectionId == connectionId)
            m_reader.tagReadSuccess(tagId);
    }
}

void DeviceResultHandler::raiseConnectionAlarm(const CommConnection &connection, const ConnStatus &status)
{
    const UDRuntime::PhysicalDevice *transport = connection.transport();
    const QString name = connection.name();
    const QString station = QString::number(status.stationNum);
    const QString ip = ipOf(transport);
    if (status.state == OfflineState) {
        // Parts of the message are set apart by ##. For a serial connection "Line1" at station 2
        // the untranslated text is "__#ARG#__Line1##2". In the pieces below, arg() fills the
        // lowest-numbered mark, so one starting at %2 works by itself.
        QString text = QStringLiteral("__#ARG#__%1").arg(name);
        if (isSerial(transport))
            text += tr("##%2").arg(station);
        else if (!ip.isEmpty())
            text += tr(", ip:%2##%3").arg(ip, station);
        else
            text += tr(".");
        m_hooks.handleSystemAlarm(AlarmOffline, name, text);
        return;
    }
    const bool connected = status.state == ConnectedState;
    const QString ipPart = !isSerial(transport) && !ip.isEmpty() ? tr(", ip:%1").arg(ip) : QString();
    // One call fills all three marks in a single pass, so a name that contains "%2" is not filled
    // in itself.
    QString text = QStringLiteral("__#ARG#__%1%2##%3").arg(name, ipPart, station);
    // The code is added in hex and only for error kind 1: code 255 appends "__#ERROR#__ff".
    if (status.errorCode != 0 && status.errorKind == 1)
        text += QStringLiteral("__#ERROR#__%1").arg(hex(status.errorCode));
    m_hooks.handleSystemAlarm(connected ? AlarmConnected : AlarmNotConnected, name, text);
}

// ---- pre-read ------------------------------------------------------------------------------

void DeviceResultHandler::dropPreReadTagsOf(int connectionId)
{
    PreReadList &list = m_hooks.preReadList();
    // The lock stays held through finishPreRead, here and in takePreReadTag, so the list cannot be
    // refilled between the empty test and the report.
    QMutexLocker lock(&list.mutex());
    list.removeIf([this, connectionId](int tagId) {
        const UDRuntime::TagNode *node = m_hooks.tagNode(tagId);
        // An id without a node stays listed, as its connection cannot be told.
        return node && node->connectionId == connectionId;
    });
    if (list.isEmpty())
        finishPreRead();
}

bool DeviceResultHandler::takePreReadTag(int tagId)
{
    PreReadList &list = m_hooks.preReadList();
    QMutexLocker lock(&list.mutex());
    if (!list.contains(tagId))
        return false;
    // Connections already handled, so each one is updated once however many of its tags are
    // listed.
    QSet<int> marked;
    const QList<int> ids = list.ids();
    for (int listed : ids) {
        const UDRuntime::TagNode *node = m_hooks.tagNode(listed);
        if (!node || marked.contains(node->connectionId))
            continue;
        marked.insert(node->connectionId);
        if (CommConnection *connection = m_hooks.connection(node->connectionId))
            connection->setPreReadConnected(connection->connectionState() == ConnectedState);
    }
    // Removed after the walk, so that this tag's own connection is updated too, even when it is
    // the last one listed.
    list.remove(tagId);
    if (list.isEmpty())
        finishPreRead();
    return true;
}

void DeviceResultHandler::finishPreRead()
{
    // The polling is stopped before the end is reported.
    if (CompatibleCommInterFace *comm = m_hooks.commInterFace())
        comm->deactivateTags(PreReadGroup, false);
    PreReadList::reportFinished(m_hooks);
}

// ---- tag results ---------------------------------------------------------------------------

void DeviceResultHandler::handleTagResult(const DeviceResult &result)
{
    const TagUpdateInfo &info = result.info;
    const UDRuntime::TagNode *node = m_hooks.tagNode(info.id);
    if (!node || node->id < 0)
        return;
    if (HMIMetaInfo::tcpLog())
        logExchange(*node);
    // Has to come before the early return below, so that a failed read also drops the tag's held
    // entry.
    noteReadBeforeConnected(*node, info);
    const bool success = info.errorKind == 0 && info.errorCode == 0;
    int alarm = -1;
    if (info.kind == TagUpdateInfo::WriteResult) {
        if (!success)
            alarm = AlarmWriteFailed;
    } else if (!(info.kind == TagUpdateInfo::CyclicRead && info.errorKind == 1)) {
        // A cyclic read with error kind 1 does not get here: it raises no alarm and leaves
        // m_lastAlarm as it was, but it still goes to the reader at the end.
        if (handleTagsAccessResult(result))
            return;
        if (!success)
            alarm = AlarmReadFailed;
    }
    // A repeated failure is reported once: three failed reads in a row raise one alarm, a failed
    // write after them raises another, and a success makes the next failure new again.
    if (alarm > 0 && m_lastAlarm.value(info.id, -1) != alarm) {
        const QString text = QStringLiteral("__#ARG#__%1.%2##%3")
                                 .arg(m_hooks.connectionName(node->connectionId), node->name, hex(info.errorCode));
        m_hooks.handleSystemAlarm(alarm, QString(), text);
    }
    if (alarm > 0)
        m_lastAlarm.insert(info.id, alarm);
    else if (success)
        m_lastAlarm.remove(info.id);
    // Called after failures and writes too, despite its name; the reader checks the tag's read
    // error itself.
    m_reader.tagReadSuccess(info.id);
}

// A failed read of an indexed tag of a controller tags-access connection shows
// the tag offline at once; true when the result needs nothing more.
bool DeviceResultHandler::handleTagsAccessResult(const DeviceResult &result)
{
    const TagUpdateInfo &info = result.info;
    UDRuntime::TagNode *node = m_hooks.tagNode(info.id);
    // The caller has already checked that this id has a node.
    const CommConnection *connection = m_hooks.connection(node->connectionId);
    if (!connection || !node->indexed || !connection->driverName().contains(TagsAccessDriver))
        return false;
    // Runs for good results as well, with error kind 0; those then return false and take the
    // normal path.
    m_reader.tagReadErrorToItem(info.errorKind, info.id);
    if (info.errorKind == 0 && info.errorCode == 0)
        return false;
    // Not connected, beside its value: the last value stays the device's,
    // and the next good read brings it back as live.
    node->connected = false;
    m_hooks.handleTagLimit(info.id, 3, TagValueConverter::offlineText(), node->readDataCopy());
    // Ends the handling of this result, so the failure raises no read alarm and does not reach the
    // reader.
    return true;
}

void DeviceResultHandler::logExchange(const UDRuntime::TagNode &node)
{
    UD::UnifiedDevices *manager = UD::UnifiedDevices::ud();
    if (!manager)
        return;
    // Tag id, connection id, then the write and read bytes in hex, joined by the separator text:
    // tag 12 on connection 3 starts "12Type_Tag3Type_Tag".
    const QStringList parts{ QString::number(node.id), QString::number(node.connectionId),
                             QString::fromLatin1(node.writeDataCopy().toHex(' ')),
                             QString::fromLatin1(node.readDataCopy().toHex(' ')) };
    manager->log(static_cast<UD::LogType>(TcpLogType), parts.join(QStringLiteral("Type_Tag")));
}
