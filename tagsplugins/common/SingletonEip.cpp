/*
 * Runs one EtherNet/IP scanner for all engines of the process. Opening a connection hands out an
 * instance number and files the engine and a response semaphore under it; scanner events come back
 * through one static callback that finds the engine by that number. A caller that expects a reply
 * clears old permits with resetResponse(), sends, then blocks in waitResponse() until a permit is
 * released. m_lock is a plain, non-recursive QMutex held during the callback, so code reached from
 * there must not call the methods that lock it.
 */
#include "SingletonEip.h"

#include "CEipCommon.h"
#include "EipLog.h"
#include "EipStack.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkInterface>

#include <pthread.h>

namespace {

constexpr quint8 kForwardClose = 0x4E;
constexpr int kConnectionManager = 6;

// Turns the result of EtIPOpenConnection into log text. Only 200, 207 and 2 have their own
// wording; any other code is printed as a number.
QString openFailure(int result)
{
    switch (result) {
    case 200: return QStringLiteral("Open Connection failed: Out of memory");
    case 207: return QStringLiteral("Open Connection failed: Connection count limit reached");
    case 2: return QStringLiteral("Open Connection failed: Invalid network path specified");
    default: return QStringLiteral("Open Connection failed: Unknown error %1").arg(result);
    }
}

QString targetOf(const QString &address, int port)
{
    return port > 0 && port != 44818 ? QStringLiteral("%1:%2").arg(address).arg(port) : address;
}

} // namespace

// Destroyed at process exit: the scanner closes its connections and its thread ends.
struct SingletonEipHolder
{
    SingletonEip object;
};

SingletonEip *SingletonEip::instance()
{
    // A function-local static is built on the first call, and C++ makes other threads wait until
    // that is done. The scanner therefore starts with the first use, not at program load.
    static SingletonEipHolder holder;
    return &holder.object;
}

SingletonEip::SingletonEip()
{
    init();
}

SingletonEip::~SingletonEip()
{
    // The thread is joined before m_lock is taken: a callback on that thread may be waiting for
    // the lock, and a join under it would then never return. The tables are cleared only after the
    // join, because the callback reads them.
    if (m_running) {
        EtIPScannerStop();
        if (m_mainTask.joinable())
            m_mainTask.join();
    }
    QMutexLocker lock(&m_lock);
    m_semaphores.clear();
    m_engines.clear();
}

int SingletonEip::init()
{
    // Registered before the scanner starts, so that no event can come up without a receiver.
    EtIPRegisterEventCallBack(&SingletonEip::callbackFuction);
    if (EtIPScannerStart() != EtIPOk)
        return -1;
    try {
        m_mainTask = std::thread([] {
            // Linux limits a thread name to 15 characters; a longer one makes this call fail and
            // leaves the name unchanged.
            pthread_setname_np(pthread_self(), "EipScanner");
            while (!EtIPTerminated())
                clientMainTask();
            EtIPSetReallyTerminated();
        });
    } catch (const std::system_error &) {
        return -1;
    }
    // Set before the address check: a panel without an address still has a running scanner, which
    // the destructor must stop. The missing claim can be made later through claimHostAddress().
    m_running = true;
    if (hostAddressFor(QString()).isEmpty()) {
        qDebug().noquote() << QStringLiteral("EipTagsCommon SingletonEip::init, this:%1x").arg(quintptr(this));
        EipLog::info(QStringLiteral("SingletonEip::init ret:-1, this:%1").arg(quintptr(this)));
        return -1;
    }
    qDebug() << "Claims the ownership of all available host IP addresses. ";
    EtIPClaimAllHostIPAddress();
    m_hostClaimed = true;
    return 0;
}

QString SingletonEip::hostAddressFor(const QString &target)
{
    const QHostAddress to(target.section(QLatin1Char(':'), 0, 0));
    if (to.isLoopback())
        return QStringLiteral("127.0.0.1");
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        if (i.name() == QLatin1String("lo"))
            continue;
        for (const QNetworkAddressEntry &entry : i.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
        }
    }
    return QString();
}

int SingletonEip::claimHostAddress(const QString &target)
{
    QMutexLocker lock(&m_lock);
    // Once a claim for a non-loopback target has held, later calls end here. After a loopback
    // claim the flag stays false, so the next target is checked against the interfaces again.
    if (m_hostClaimed)
        return 0;
    if (hostAddressFor(target).isEmpty())
        return -1;
    EtIPClaimAllHostIPAddress();
    // A loopback target needs no interface: the claim holds for it alone.
    if (!QHostAddress(target.section(QLatin1Char(':'), 0, 0)).isLoopback())
        m_hostClaimed = true;
    return 0;
}

bool SingletonEip::isHostClaimed() const
{
    QMutexLocker lock(&m_lock);
    return m_hostClaimed;
}

QByteArray SingletonEip::staleCloseData(const QString &hostAddress, int instance)
{
    const QStringList octets = hostAddress.split(QLatin1Char('.'));
    quint16 serial = 0x7A1A;
    if (octets.size() == 4)
        serial = quint16((octets.at(2).toUInt() & 0xFF) << 8 | (octets.at(3).toUInt() & 0xFF));
    // Each connection of the process gets an identity of its own, so that one engine's
    // stale close never ends another's connection.
    serial = quint16(serial + qMax(0, instance - 1));
    QByteArray data = QByteArray::fromHex("05f7");
    // The serial goes low byte first, so 0x0164 is sent as 64 01.
    data.append(char(serial & 0xFF));
    data.append(char(serial >> 8));
    data.append(QByteArray::fromHex("30005a01a8c0030001002002" "2401"));
    return data;
}

void SingletonEip::sendStaleClose(const QString &target, int instance)
{
    EtIPUnconnectedRequest request;
    request.targetAddress = target.toLocal8Bit();
    request.service = kForwardClose;
    request.classId = kConnectionManager;
    request.instance = 1;
    request.data = staleCloseData(hostAddressFor(target), instance);
    // The outcome is not looked at: there may be nothing to close, and the open that follows has a
    // result of its own.
    EtIPSendUnconnectedRequest(&request);
}

int SingletonEip::openConnection(EtIPConnectionConfig config, ethernetip::CEipCommon *engine, const QString &address,
                                 int port)
{
    // Held through the open, so a callback from another thread about the new instance waits until
    // its engine is in the table and is not dropped as unknown.
    QMutexLocker lock(&m_lock);
    const QString target = targetOf(address, port);
    // The number is only tried here and becomes taken at the end. A refused open leaves the
    // counter alone, so the next attempt uses the same instance and the same stale-close serial.
    const int next = m_connectionCounter + 1;
    sendStaleClose(target, next);
    config.instance = next;
    config.targetAddress = target.toLocal8Bit();
    const int result = EtIPOpenConnection(&config);
    qDebug().noquote() << "EtIPOpenConnection IP:" << address << "ret:" << result;
    if (result != EtIPOk) {
        const QString reason = openFailure(result);
        qDebug().noquote() << QStringLiteral("CEipCommon::originaareClass3Connection %1\n")
                                  .arg(result == 200 || result == 207 || result == 2
                                           ? reason
                                           : QStringLiteral("Open Connection failed: Unknown error - %1").arg(result));
        EipLog::plain(reason);
        return -1;
    }
    m_connectionCounter = next;
    if (m_engines.find(next) == m_engines.end()) {
        m_engines[next] = engine;
        if (m_semaphores.find(next) == m_semaphores.end())
            m_semaphores[next] = std::make_unique<QSemaphore>(0);
    }
    return next;
}

int SingletonEip::reopenConnection(EtIPConnectionConfig config, const QString &address, int port, int instance)
{
    QMutexLocker lock(&m_lock);
    // The old connection is closed first because the new one takes the same instance number. The
    // engine and semaphore entries stay as they are, so callers keep using that number even when
    // this open is refused and can try again.
    EtIPCloseConnection(instance);
    const QString target = targetOf(address, port);
    config.instance = instance;
    config.targetAddress = target.toLocal8Bit();
    sendStaleClose(target, instance);
    return EtIPOpenConnection(&config) == EtIPOk ? 0 : -2;
}

void SingletonEip::closeConnection(int instance)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_engines.find(instance);
    if (it == m_engines.end())
        return;
    EtIPCloseConnection(instance);
    // Only the engine entry goes, and later events for the instance are then ignored. The
    // semaphore stays until the destructor, so a pointer that responseSemaphore() gave to a
    // waiting thread remains valid.
    m_engines.erase(it);
}

ethernetip::CEipCommon *SingletonEip::engineOf(int instance)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_engines.find(instance);
    return it == m_engines.end() ? nullptr : it->second;
}

QSemaphore *SingletonEip::responseSemaphore(int instance)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_semaphores.find(instance);
    return it == m_semaphores.end() ? nullptr : it->second.get();
}

int SingletonEip::resetResponse(int instance)
{
    QSemaphore *semaphore = responseSemaphore(instance);
    if (!semaphore)
        return -1;
    // Takes all permits present, so a late reply to an earlier request cannot end the next wait.
    // Call it before sending, since afterwards it could swallow the wanted reply. With no permits
    // it acquires 0 and returns at once.
    semaphore->tryAcquire(semaphore->available());
    return 0;
}

int SingletonEip::waitResponse(int instance, int timeoutMs)
{
    QSemaphore *semaphore = responseSemaphore(instance);
    if (!semaphore)
        return -1;
    // m_lock is already free here, as responseSemaphore() releases it on return; a wait under the
    // lock would keep the callback from ever delivering the reply. A negative timeout waits
    // without limit, as QSemaphore defines it.
    return semaphore->tryAcquire(1, timeoutMs) ? 0 : -2;
}

int SingletonEip::dispatchResponse(int instance)
{
    // No lock is taken because the callback already holds it. class3Response() therefore runs
    // under m_lock and has to release its permit through releaseResponseHeld().
    const auto it = m_engines.find(instance);
    if (it == m_engines.end())
        return -1;
    it->second->class3Response();
    return 0;
}

void SingletonEip::releaseResponseHeld(int instance)
{
    const auto it = m_semaphores.find(instance);
    if (it != m_semaphores.end())
        it->second->release(1);
}

int SingletonEip::connectionCount() const
{
    QMutexLocker lock(&m_lock);
    // Counts successful opens and is also the last instance number given out; closing a connection
    // does not lower it.
    return m_connectionCounter;
}

int SingletonEip::systemCodeOf(int event)
{
    switch (event) {
    case EtIPEventConnected: return 212;
    case EtIPEventLinkLost: return 213;
    case EtIPEventSessionRefused: return 214;
    case EtIPEventTimedOut: return 215;
    case EtIPEventProtocolError: return 216;
    case EtIPEventOpenRefused: return 6;
    default: return 0;
    }
}

void SingletonEip::callbackFuction(int event, int instance)
{
    // Instance numbers start at 1, so an event with 0 or less belongs to no connection and is
    // dropped.
    SingletonEip *self = instance > 0 ? SingletonEip::instance() : nullptr;
    if (!self)
        return;
    QMutexLocker lock(&self->m_lock);
    const auto it = self->m_engines.find(instance);
    if (it == self->m_engines.end())
        return;
    ethernetip::CEipCommon *engine = it->second;
    switch (event) {
    case EtIPEventConnected:
    case EtIPEventLinkLost:
    case EtIPEventSessionRefused:
    case EtIPEventTimedOut:
    case EtIPEventProtocolError:
        // Of these five events only EtIPEventConnected marks the engine as open; the other four
        // mark it closed, each with its own system code.
        engine->setConnectOpened(event == EtIPEventConnected);
        engine->setSystemErrorCode(systemCodeOf(event));
        EipLog::error(QStringLiteral("callbackFuction Connection with instance %1, nEvent: %2").arg(instance).arg(event));
        break;
    case EtIPEventOpenRefused: {
        engine->setConnectOpened(false);
        engine->setSystemErrorCode(systemCodeOf(event));
        EtIPConnectionErrorInfo info;
        EtIPGetConnectionErrorInfo(instance, &info);
        EipLog::plain(QStringLiteral("callbackFuction Connection with instance %1 NM_CONN_CONFIG_FAILED_ERROR_RESPONSE")
                          .arg(instance));
        break;
    }
    case EtIPEventReply:
        self->dispatchResponse(instance);
        break;
    default:
        EipLog::plain(QStringLiteral("callbackFuction Connection event=%1, connection=%2").arg(event).arg(instance));
        break;
    }
}
