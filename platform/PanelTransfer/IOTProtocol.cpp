#include "IOTProtocol.h"

#include "HMIMetaInfo.h"
#include "IOTFrameCodec.h"
#include "IOTImmediateHandler.h"
#include "PanelDebug.h"
#include "UdpServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QMetaMethod>

#include <memory>

namespace {

IOTProtocol *g_protocol = nullptr;
QMutex g_protocolLock;

} // namespace

IOTProtocol *IOTProtocol::instance()
{
    QMutexLocker locker(&g_protocolLock);
    if (!g_protocol) {
        g_protocol = new IOTProtocol;
        // Frames reach their receivers in the application's thread, whichever
        // thread made the codec first.
        if (QCoreApplication *application = QCoreApplication::instance())
            g_protocol->moveToThread(application->thread());
        if (HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType()))
            UdpServer::instance()->start();
    }
    return g_protocol;
}

IOTProtocol *IOTProtocol::existing()
{
    QMutexLocker locker(&g_protocolLock);
    return g_protocol;
}

void IOTProtocol::SetClean_s()
{
    QMutexLocker locker(&g_protocolLock);
    delete g_protocol;
    g_protocol = nullptr;
}

IOTProtocol::IOTProtocol()
{
    qRegisterMetaType<IOTPackage *>();
}

IOTProtocol::~IOTProtocol() = default;

int IOTProtocol::packCmd(unsigned short sequence, unsigned short command, QByteArray &payload, int request)
{
    return send(request ? IOTFrameCodec::kRequestFlag : 0, sequence, command, payload);
}

int IOTProtocol::packData(unsigned short sequence, unsigned short command, QByteArray &payload)
{
    return send(IOTFrameCodec::kDataFlag, sequence, command, payload);
}

bool IOTProtocol::hasLink() const
{
    return UdpServer::instance()->isBound();
}

qint64 IOTProtocol::msSinceModuleFrame() const
{
    return UdpServer::instance()->msSinceModuleFrame();
}

int IOTProtocol::send(quint8 flags, unsigned short sequence, unsigned short command, const QByteArray &payload)
{
    UdpServer *server = UdpServer::instance();
    if (!server->isBound()) {
        PANEL_DEBUG << "no IoT module link: command" << Qt::hex << command << "dropped";
        return -1;
    }
    // One buffer per sending thread: a frame costs no allocation once the
    // buffer has grown to the largest frame that thread sends.
    thread_local QByteArray frame;
    if (!IOTFrameCodec::encode(flags, quint16(sequence), quint16(command), payload.constData(), payload.size(),
                               &frame)) {
        PANEL_WARNING << "IoT link: command" << Qt::hex << command << "with" << Qt::dec << payload.size()
                      << "bytes does not fit one frame";
        return -1;
    }
    return server->send(frame.constData(), frame.size()) == frame.size() ? 0 : -1;
}

void IOTProtocol::updateWifiInfo(QString name, QString value)
{
    emit signal_Wifi_info(name, value);
}

void IOTProtocol::APN_data_set(QString name, QString value)
{
    emit signal_APNData(name, value);
}

void IOTProtocol::setImmediateHandler(IOTImmediateHandler *handler)
{
    QMutexLocker locker(&m_handlerLock);
    m_immediate = handler;
}

bool IOTProtocol::onlyReads(quint16 command)
{
    QMutexLocker locker(&m_handlerLock);
    return m_immediate && m_immediate->onlyReads(command);
}

void IOTProtocol::deliver(const IOTPackage &package)
{
    // Acquire: what the handlers of the earlier packages did is seen here.
    if (m_waiting.load(std::memory_order_acquire) == 0) {
        QMutexLocker locker(&m_handlerLock);
        if (m_immediate && m_immediate->answerAtOnce(package))
            return;
    }
    auto copy = std::make_unique<IOTPackage>();
    copy->command = package.command;
    copy->sequence = package.sequence;
    copy->flags = package.flags;
    copy->payload = QByteArray(package.payload.constData(), package.payload.size());
    // The queued call alone owns the package: should the codec go first, the
    // call is dropped and the package with it. (A holder shared with this
    // thread would be let go here, after the call ran there.)
    m_waiting.fetch_add(1, std::memory_order_relaxed);
    QMetaObject::invokeMethod(
        this,
        [this, held = std::move(copy)]() mutable {
            emitPackage(held.release());
            m_waiting.fetch_sub(1, std::memory_order_release);
        },
        Qt::QueuedConnection);
}

void IOTProtocol::emitPackage(IOTPackage *package)
{
    static const QMetaMethod filterCmd = QMetaMethod::fromSignal(&IOTProtocol::signal_filterCmd);
    if (!isSignalConnected(filterCmd)) {
        delete package;
        return;
    }
    emit signal_filterCmd(package);
}
