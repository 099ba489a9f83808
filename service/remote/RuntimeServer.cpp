/*
 * Sorts incoming packets by kind and command and answers a status request on the spot. It passes
 * named calls to a table that the constructor fills, where each entry decodes its payload into a
 * record and runs one member function. A mount record updates the mount flags, queues logging and
 * alarms to the service and writes registers directly. A pass-through request switches a serial
 * port and sends back a two-byte status.
 */
#include "RuntimeServer.h"

#include "HMIService.h"
#include "PanelDebug.h"
#include "RegAddr.h"
#include "RemoteCallPacket.h"
#include "RemoteCaller.h"
#include "UtilsHelper.h"

#include <QtCore/QPointer>
#include <vector>

namespace {

constexpr int kAlarmSdCardRemoved = 100018;
constexpr int kAlarmSdCardInserted = 100017;
constexpr int kAlarmUDiskRemoved = 100021;
constexpr int kAlarmUDiskInserted = 100020;
constexpr quint16 kMounted = 1;
constexpr quint16 kRemoved = 2;

} // namespace

RuntimeServer::RuntimeServer(HMIService *service)
    : ServerHMI(kBufferSize), m_service(service)
{
    addCaller(new RemoteCaller<tagMountStatus>("mountStatus",
                                               [this](const tagMountStatus &s) { onMountStatus(s); }));
    addCaller(new RemoteCaller<PassthroughRequest>("passthroughRequest",
                                                   [this](const PassthroughRequest &r) { onPassthrough(r); }));
}

RuntimeServer::~RuntimeServer()
{
    // Stopping comes first because handleRequest looks callers up in the server's thread and must
    // not meet deleted ones.
    stop();
    qDeleteAll(m_calls);
}

void RuntimeServer::addCaller(AbstractCaller *caller)
{
    // The table owns the caller. Names have to differ: an insert under an equal key replaces the
    // pointer, and qDeleteAll would no longer reach the first caller.
    m_calls.insert(QString::fromLatin1(caller->name()), caller);
}

bool RuntimeServer::start()
{
    const quint16 port = RemoteCallPacket::runtimeServerPort();
    if (!ServerHMI::start(port)) {
        PANEL_WARNING << "runtime server not started on 127.0.0.1:" << port << errorString();
        return false;
    }
    PANEL_DEBUG << "runtime server on 127.0.0.1:" << serverPort();
    return true;
}

void RuntimeServer::handleRequest(const QByteArray &packet)
{
    // Needs at least two bytes: byte 0 is the kind, byte 1 the command. A packet of another kind
    // is dropped without an answer.
    if (quint8(packet.at(0)) != RemoteCallPacket::kKindRemoteCall)
        return;
    const quint8 command = quint8(packet.at(1));
    if (command == RemoteCallPacket::kCommandStatus) {
        const char zero[2] = { 0, 0 };
        sendCommonResponse(zero, 2);
        return;
    }
    if (command != RemoteCallPacket::kCommandNamedCall)
        return;
    QByteArray name;
    QByteArray payload;
    if (!RemoteCallPacket::parseNamedCall(packet, &name, &payload))
        return;
    // value() gives null for a name that is not in the table.
    if (AbstractCaller *caller = m_calls.value(QString::fromLatin1(name)))
        caller->call(payload);
}

QVector<int> RuntimeServer::mountAlarms(const tagMountStatus &s)
{
    // Word 1 is the SD card, word 0 the USB disk; values other than 1 and 2 raise nothing. With
    // w[0] = 1 and w[1] = 2 the result is 100018, 100020.
    QVector<int> alarms;
    if (s.w[1] == kRemoved)
        alarms << kAlarmSdCardRemoved;
    else if (s.w[1] == kMounted)
        alarms << kAlarmSdCardInserted;
    if (s.w[0] == kRemoved)
        alarms << kAlarmUDiskRemoved;
    else if (s.w[0] == kMounted)
        alarms << kAlarmUDiskInserted;
    return alarms;
}

void RuntimeServer::onMountStatus(const tagMountStatus &s)
{
    // Only 1 and 2 change a flag, so a record about one disk leaves the flag of the other as it
    // was.
    if (s.w[1] == kMounted || s.w[1] == kRemoved)
        UtilsHelper::setMountedSdCardStatus(s.w[1] == kMounted);
    if (s.w[0] == kMounted || s.w[0] == kRemoved)
        UtilsHelper::setMountedUdiskStatus(s.w[0] == kMounted);
    if (!m_service)
        return;
    const bool newDisk = s.w[0] == kMounted || s.w[1] == kMounted;
    // The GUI thread gets a copy of its own: an implicitly shared vector
    // freed here after the GUI thread's last use of it would be handed back
    // through Qt's reference count alone, which the race checker cannot see.
    const QVector<int> found = mountAlarms(s);
    const std::vector<int> alarms(found.cbegin(), found.cend());
    // The lambda runs later in the service's thread, so it tests a guarded pointer instead of
    // relying on the raw one.
    QPointer<HMIService> service(m_service);
    QMetaObject::invokeMethod(
        m_service,
        [service, newDisk, alarms] {
            if (!service)
                return;
            if (newDisk)
                service->initHisdata();
            for (int id : alarms)
                service->handleSystemAlarm(id, QString(), QStringLiteral("__#ARG#__"));
        },
        Qt::QueuedConnection);
    RegAddr words;
    words.area = 1;
    words.address = kMountWordsAddress;
    words.count = 4;
    // Words 3 to 6 go out low byte first, 0x1234 as 34 12. The loop's eight bytes have to match
    // words.count = 4.
    QByteArray bytes;
    for (int i = 3; i <= 6; ++i)
        bytes.append(char(s.w[i] & 0xFF)).append(char(s.w[i] >> 8));
    m_service->writeInternalRegisters(words, bytes.constData(), bytes.size(), true);
}

void RuntimeServer::onPassthrough(const PassthroughRequest &request)
{
    HMIService *service = m_service;
    const bool slaveRunning = service && service->isModbusSlaveOnPort(request.port());
    // The lambda runs only for ports 1 to 3 without a running slave. With no service it returns 0,
    // which becomes the refusal 4.
    const int status = passthroughAnswer(request, slaveRunning, [service, &request] {
        return service ? service->setComPortOffline(request.port(), request.lend() ? 1 : 0) : 0;
    });
    const char answer[2] = { char(status & 0xFF), char((status >> 8) & 0xFF) };
    sendCommonResponse(answer, 2);
}
