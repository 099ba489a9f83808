#include "ServerAutoRun.h"

#include "ClientRemoteCall.h"
#include "FdWaiter.h"
#include "HMIMetaInfo.h"
#include "NetServerDriver.h"
#include "PanelDebug.h"
#include "PcLinkSession.h"
#include "PcLinkSettings.h"
#include "PcLinkSocket.h"
#include "UtilsHelper.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::atomic<bool> ServerAutoRun::loadruntime{ false };

namespace {

constexpr int kPcLinkPollMs = 200;

} // namespace

ServerAutoRun::ServerAutoRun(QObject *parent, int bufferSize) : QObject(parent), m_bufferSize(bufferSize) {}

ServerAutoRun::~ServerAutoRun()
{
    stop();
}

void ServerAutoRun::setDriver(BaseDriver *driver)
{
    m_serial = driver;
    m_net = nullptr;
}

void ServerAutoRun::setDriver(NetServerDriver *driver)
{
    m_net = driver;
    m_serial = nullptr;
}

unsigned short ServerAutoRun::localPort() const
{
    return m_net ? m_net->localPort() : 0;
}

void ServerAutoRun::setPath(int kind, const QString &folder)
{
    PcLinkSettings::instance().setPath(kind, folder);
}

QString ServerAutoRun::path(int kind)
{
    return PcLinkSettings::instance().path(kind);
}

void ServerAutoRun::setDevInfo(const QString &, const QString &model, const QString &, const QString &,
                               const tagVersionsInfo &versions)
{
    PcLinkSettings::instance().setDevInfo(model, versions);
}

void ServerAutoRun::setPassword(eUser user, const QString &stored)
{
    setPassword(user, stored, false);
}

void ServerAutoRun::setPassword(eUser user, const QString &stored, bool builtIn)
{
    if (builtIn) {
        PANEL_WARNING << "transfer password of user" << int(user)
                      << "is a built-in one: that user is refused until it is changed at the panel";
        PcLinkSettings::instance().setVerifier(user, PcLinkVerifier::builtIn());
        return;
    }
    const PcLinkVerifier verifier = PcLinkVerifier::fromStored(stored);
    if (verifier.state() == PcLinkVerifier::Refused)
        PANEL_WARNING << "transfer password of user" << int(user) << "is over"
                      << PcLinkVerifier::kMaxClearLength << "characters: that user is refused";
    PcLinkSettings::instance().setVerifier(user, verifier);
}

void ServerAutoRun::setDisableUpLoad(bool disabled)
{
    PcLinkSettings::instance().setUploadDisabled(disabled);
}

void ServerAutoRun::setFuncCheckFile(std::function<bool()> check)
{
    PcLinkSettings::instance().setCheckFile(std::move(check));
}

void ServerAutoRun::setFuncUpLoadSettingCheck(std::function<bool(bool)> check)
{
    PcLinkSettings::instance().setUploadSettingCheck(std::move(check));
}

void ServerAutoRun::setFuncUploadCheck(std::function<bool()> check)
{
    PcLinkSettings::instance().setUploadCheck(std::move(check));
}

void ServerAutoRun::setFuncstopRuntime(std::function<void()> stop)
{
    PcLinkSettings::instance().setStopRuntime(std::move(stop));
}

void ServerAutoRun::setFuncstartRuntime(std::function<void()> start)
{
    PcLinkSettings::instance().setStartRuntime(std::move(start));
}

void ServerAutoRun::setFuncConfirmDownload(std::function<bool(const QString &)> confirm)
{
    PcLinkSettings::instance().setConfirmDownload(std::move(confirm));
}

void ServerAutoRun::setUpdateResult(unsigned short result)
{
    PcLinkSettings::instance().setResult(result);
}

bool ServerAutoRun::isDowloadFileOk(quint32 *crc)
{
    return PcLinkSettings::instance().download(crc);
}

ClientRemoteCall *ServerAutoRun::getClientRuntime()
{
    // Stateless between calls: safe to share between the threads that ask.
    static ClientRemoteCall client;
    return &client;
}

void ServerAutoRun::setFuncLendPort(std::function<int(int, bool)> lend)
{
    PcLinkSettings::instance().setLendPort(std::move(lend));
}

void ServerAutoRun::setTimeouts(int idleMs, int updateMs, int tunnelIdleMs)
{
    PcLinkSettings::instance().setTimeouts(idleMs, updateMs, tunnelIdleMs);
}

bool ServerAutoRun::prepare()
{
    // A received archive that meets the file-size limit is a failed write
    // of that transfer (EFBIG), not the end of the process.
    ::signal(SIGXFSZ, SIG_IGN);
    if (m_serial) {
        if (!m_serial->isOpen() && !m_serial->open())
            PANEL_WARNING << "PC link: serial port not open; the server waits for it";
        return true;
    }
    if (!m_net)
        return false;
    if (!m_net->isOpen() && !m_net->open()) {
        PANEL_WARNING << "PC link: cannot open port" << m_net->port();
        return false;
    }
    return true;
}

void ServerAutoRun::serve()
{
    if (m_serial)
        serveSerial();
    else if (m_net && m_net->protocol() == NetGlobal::UDP)
        serveUdp();
    else if (m_net)
        serveTcp();
}

void ServerAutoRun::finish() {}

void ServerAutoRun::serveSerial()
{
    m_serial->setTimeout(kPcLinkPollMs);
    while (!stopRequested()) {
        if (!m_serial->isOpen() && !m_serial->open()) {
            // Tried again each second; a stop is seen within a poll.
            for (int waited = 0; waited < 1000 && !stopRequested(); waited += kPcLinkPollMs)
                UtilsHelper::sleep(kPcLinkPollMs);
            continue;
        }
        PcLinkSession session(m_serial, false, QStringLiteral("serial"), parent(), [this] { return stopRequested(); },
                              m_bufferSize);
        session.run();
        if (!stopRequested())
            m_serial->close();
    }
}

void ServerAutoRun::serveTcp()
{
    const int listenFd = m_net->fd();
    while (!stopRequested()) {
        if (FdWaiter::waitReadable(listenFd, kPcLinkPollMs) != FdWaiter::Ready)
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;
        PcLinkSocket socket(fd);
        socket.setTimeout(kPcLinkPollMs);
        const QString peer = socket.peerAddress();
        PANEL_DEBUG << "PC link: session of" << peer << "on port" << m_net->localPort();
        PcLinkSession session(&socket, true, peer, parent(), [this] { return stopRequested(); }, m_bufferSize);
        session.run();
        PANEL_DEBUG << "PC link: session of" << peer << "ended";
    }
}

void ServerAutoRun::serveUdp()
{
    // Discovery: a DISCOVER frame gets the panel's model, versions and type.
    const int fd = m_net->fd();
    QByteArray buffer(PcLinkFrameCodec::kMaxFrameBytes, Qt::Uninitialized);
    while (!stopRequested()) {
        if (FdWaiter::waitReadable(fd, kPcLinkPollMs) != FdWaiter::Ready)
            continue;
        sockaddr_in from {};
        socklen_t fromLength = sizeof(from);
        const ssize_t n = ::recvfrom(fd, buffer.data(), size_t(buffer.size()), 0, reinterpret_cast<sockaddr *>(&from),
                                     &fromLength);
        if (n <= 0)
            continue;
        PcLinkFrameCodec codec;
        codec.append(buffer.constData(), int(n));
        PcLinkFrameCodec::Frame frame;
        if (codec.next(&frame) != PcLinkFrameCodec::Whole || frame.type != PcLinkFrameCodec::Discover)
            continue;
        PcLinkSettings &settings = PcLinkSettings::instance();
        const tagVersionsInfo versions = settings.versions();
        const QJsonObject answer{
            { QStringLiteral("model"), settings.model() },
            { QStringLiteral("versions"), QJsonArray{ versions.autostart, versions.runtime, versions.system } },
            { QStringLiteral("deviceType"), HMIMetaInfo::deviceType() },
        };
        const QByteArray reply = PcLinkFrameCodec::encode(PcLinkFrameCodec::HelloAnswer,
                                                          QJsonDocument(answer).toJson(QJsonDocument::Compact));
        ::sendto(fd, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr *>(&from), fromLength);
    }
}
