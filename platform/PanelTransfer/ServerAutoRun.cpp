/*
 * Serves PC links over the driver that was set last: one session after another on a serial port,
 * one thread per client on TCP, single discovery answers on UDP. prepare() opens the driver and
 * has to succeed before serve(), whose loops run until stopRequested(). Passwords, callbacks and
 * limits go to the one PcLinkSettings instance, so they are common to all servers in the process.
 * The serving thread follows its TCP sessions through TcpSession records, which tell it which have
 * ended and which may be closed when the server is full.
 */
#include "ServerAutoRun.h"

#include "ClientRemoteCall.h"
#include "FdWaiter.h"
#include "HMIMetaInfo.h"
#include "NetServerDriver.h"
#include "PanelDebug.h"
#include "PcLinkActivity.h"
#include "PcLinkSession.h"
#include "PcLinkSettings.h"
#include "PcLinkSocket.h"
#include "UtilsHelper.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::atomic<bool> ServerAutoRun::loadruntime{ false };

namespace {

// Longest wait, in the loops and on each link, before a stop request is looked at again.
constexpr int kPcLinkPollMs = 200;
// How often a full server looks whether a session has ended.
constexpr int kRoomPollMs = 50;

} // namespace

ServerAutoRun::ServerAutoRun(QObject *parent, int bufferSize) : QObject(parent), m_bufferSize(bufferSize) {}

ServerAutoRun::~ServerAutoRun()
{
    // Stops while the members still exist, as the serving thread and the session threads use them.
    stop();
}

void ServerAutoRun::setDriver(BaseDriver *driver)
{
    m_serial = driver;
    // At most one of the two drivers is set; serve() and prepare() choose by which pointer is not
    // null.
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

// Only the model and the versions are kept; the three unnamed strings are ignored.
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
    // Decided before the stored text is looked at, so a built-in password is refused whatever its
    // form or length.
    if (builtIn) {
        PANEL_WARNING << "transfer password of user" << int(user)
                      << "is a built-in one: that user is refused until it is changed at the panel";
        PcLinkSettings::instance().setVerifier(user, PcLinkVerifier::builtIn());
        return;
    }
    // A Refused verifier is handed on too, rather than leaving the user's earlier one in place.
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

void ServerAutoRun::setFuncConfirmAccess(AccessQuestion ask)
{
    PcLinkSettings::instance().setConfirmAccess(std::move(ask));
}

void ServerAutoRun::setFuncAccessRefused(AccessRefusal told)
{
    PcLinkSettings::instance().setAccessRefused(std::move(told));
}

void ServerAutoRun::setQuestionBounds(const QuestionBounds &bounds)
{
    PcLinkSettings::instance().questions().setBounds(bounds);
}

void ServerAutoRun::setUpdateResult(unsigned short result)
{
    PcLinkSettings::instance().setResult(result);
}

bool ServerAutoRun::isDowloadFileOk(quint32 *crc)
{
    return PcLinkSettings::instance().download(crc);
}

// Built at the first call, which C++ makes thread-safe, and kept until the process ends; callers
// must not delete it.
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
        // A closed serial port is no failure, because serveSerial() goes on trying to open it. A
        // network port must open here, since its loops fetch the descriptor only once.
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

// Runs in the calling thread and returns after a stop, or at once when no driver is set.
void ServerAutoRun::serve()
{
    if (m_serial)
        serveSerial();
    else if (m_net && m_net->protocol() == NetGlobal::UDP)
        serveUdp();
    else if (m_net)
        serveTcp();
}

// Nothing is left to do: serveTcp() has waited for its session threads before it returns.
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
        // Made anew for each round, so no session state passes from one connection to the next.
        PcLinkSession session(m_serial, false, QLatin1String(kSerialPeer), parent(), [this] { return stopRequested(); },
                              m_bufferSize);
        session.run();
        // Closed so that the next round opens the port afresh; after a stop it is left open.
        if (!stopRequested())
            m_serial->close();
    }
}

// One client's session and the thread that runs it.
struct ServerAutoRun::TcpSession
{
    PcLinkActivity activity;
    // Set by the session's thread as its last step and polled by serveTcp(), hence atomic.
    std::atomic<bool> ended{ false };
    std::unique_ptr<QThread> thread;
};

void ServerAutoRun::serveTcp()
{
    const int listenFd = m_net->fd();
    // Touched by the serving thread only. Each session thread holds a pointer to its record, so a
    // record may be freed only after its thread was waited for.
    std::vector<std::unique_ptr<TcpSession>> sessions;
    while (!stopRequested()) {
        // Ended sessions go first, so that roomForClient() counts only those still running.
        sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                      [](const std::unique_ptr<TcpSession> &s) {
                                          if (!s->ended.load())
                                              return false;
                                          // The flag is set shortly before the thread function
                                          // returns, and a QThread must not be destroyed while it
                                          // runs.
                                          s->thread->wait();
                                          return true;
                                      }),
                       sessions.end());
        // Comes before the room check, so that a session is asked to end only when a client is
        // really waiting.
        if (FdWaiter::waitReadable(listenFd, kPcLinkPollMs) != FdWaiter::Ready)
            continue;
        // A waiting client keeps the descriptor readable, so without the pause below this loop
        // would spin while the server is full.
        if (!roomForClient(sessions)) {
            // The client waits in the backlog until a session ends.
            UtilsHelper::sleep(kRoomPollMs);
            continue;
        }
        // The client may have left since the wait; the listening socket does not block, so the
        // call then fails and the loop goes on.
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0)
            startTcpSession(fd, sessions);
    }
    // Each session sees the stop within a poll of its link.
    for (const std::unique_ptr<TcpSession> &session : sessions)
        session->thread->wait();
}

// True only below the limit. A full server asks at most one session to end and still returns
// false, because the place is free only once serveTcp() has removed that session; the client is
// accepted in a later round.
bool ServerAutoRun::roomForClient(std::vector<std::unique_ptr<TcpSession>> &sessions)
{
    if (int(sessions.size()) < kMaxTcpSessions)
        return true;
    // A session nobody logged on to gives way first; a logged-on user's
    // only once the session's own idle bound has passed, as a PC tool
    // reading the screen or packing an archive may pause well beyond a
    // stranger's patience.
    const qint64 loggedOnBound = PcLinkSettings::instance().idleMs();
    TcpSession *chosen = nullptr;
    qint64 chosenIdle = -1;
    bool chosenLoggedOn = true;
    for (const std::unique_ptr<TcpSession> &session : sessions) {
        // One asked already makes the room: it ends at its next wait.
        if (session->activity.endAsked())
            return false;
        const qint64 idle = session->activity.idleMs();
        const bool loggedOn = session->activity.loggedOn();
        // Idle time is measured against the session's own bound, so a session that is still within
        // it is never chosen, even if no other can be.
        if (idle < (loggedOn ? loggedOnBound : qint64(kCrowdedIdleMs)))
            continue;
        // Not being logged on outweighs idle time; within the same group the longest idle wins. If
        // sessions idle for 900 s (logged on), 40 s and 70 s (both not) are all past their bounds,
        // the one of 70 s is chosen.
        if (!chosen || (chosenLoggedOn && !loggedOn) || (chosenLoggedOn == loggedOn && idle > chosenIdle)) {
            chosen = session.get();
            chosenIdle = idle;
            chosenLoggedOn = loggedOn;
        }
    }
    if (chosen) {
        PANEL_WARNING << "PC link: all" << kMaxTcpSessions << "sessions taken; one"
                      << (chosenLoggedOn ? "of a logged-on user" : "nobody logged on to") << "that served no one for"
                      << chosenIdle / 1000 << "s is closed for a waiting client";
        chosen->activity.askToEnd();
    }
    return false;
}

void ServerAutoRun::startTcpSession(int fd, std::vector<std::unique_ptr<TcpSession>> &sessions)
{
    auto session = std::make_unique<TcpSession>();
    // The record stays at the same address when its unique_ptr moves into the vector or the vector
    // grows, so the thread can keep this pointer.
    TcpSession *s = session.get();
    s->thread.reset(QThread::create([this, fd, s] {
        // Declared before the session so that it is destroyed after it: the session holds its
        // address, and so does the peerGone callback.
        PcLinkSocket socket(fd);
        socket.setTimeout(kPcLinkPollMs);
        const QString peer = socket.peerAddress();
        PANEL_DEBUG << "PC link: session of" << peer << "on port" << m_net->localPort();
        PcLinkSession link(&socket, true, peer, parent(), [this] { return stopRequested(); }, m_bufferSize);
        link.setActivity(&s->activity);
        link.setPeerGone([&socket] { return socket.peerGone(); });
        link.run();
        PANEL_DEBUG << "PC link: session of" << peer << "ended";
        // The thread must not use the record after this, as serveTcp() may remove it once the
        // thread has finished.
        s->ended.store(true);
    }));
    s->thread->start();
    // start() returns no error. A very short session may have finished already, so only a thread
    // that neither runs nor has finished failed to start; its function never ran, and the
    // descriptor is closed here.
    if (!s->thread->isRunning() && !s->thread->isFinished()) {
        PANEL_WARNING << "PC link: no thread for a new session; the client is closed";
        ::close(fd);
        return;
    }
    sessions.push_back(std::move(session));
}

void ServerAutoRun::serveUdp()
{
    // Discovery: a DISCOVER frame gets the panel's model, versions and type.
    const int fd = m_net->fd();
    // Holds the longest frame; recvfrom drops whatever a datagram has beyond that.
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
        // A new codec for each datagram, so that a broken frame from one sender cannot mix with
        // the next sender's bytes.
        PcLinkFrameCodec codec;
        codec.append(buffer.constData(), int(n));
        PcLinkFrameCodec::Frame frame;
        // Anything but a whole DISCOVER frame is dropped without an answer.
        if (codec.next(&frame) != PcLinkFrameCodec::Whole || frame.type != PcLinkFrameCodec::Discover)
            continue;
        // Read again for each request, so a changed model or version shows in the next answer.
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
