/*
 * Exchanges text commands and answers with the Wi-Fi supplicant over a pair of Unix datagram
 * sockets. Construction connects nothing: request() opens the socket when needed, throws away
 * stale datagrams, sends, and waits for the first datagram that is not an event. A failed send or
 * receive closes the socket, so the next request connects afresh, while a time-out leaves it open.
 * Answers carry no mark of the command they belong to, so one object must serve one request at a
 * time.
 */
#include "WpaControl.h"

#include "UtilsHelper.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QAtomicInt g_socketCounter;

// The path must be shorter than sun_path, so that the last byte cleared by memset() still ends it:
// with 108 bytes, 107 fit. Longer paths are refused rather than cut, since a cut path would name
// another socket.
bool fillAddress(const QByteArray &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

} // namespace

WpaControl::WpaControl(const QString &interface)
    : m_interface(interface)
{
}

WpaControl::~WpaControl()
{
    close();
}

bool WpaControl::open()
{
    if (m_fd >= 0)
        return true;
    // The name becomes the last part of the socket path, so a slash would lead to another folder.
    if (m_interface.contains(QLatin1Char('/')) || m_interface.isEmpty())
        return false;
    sockaddr_un local;
    sockaddr_un remote;
    const QString tmp = UtilsHelper::boardPath(QStringLiteral("/tmp"));
    QDir().mkpath(tmp);
    // Process id and counter keep the names of live sockets apart: the second attempt in process
    // 412 uses wpa_ctrl_412-2. Reopening takes a new number too.
    m_localPath = QFile::encodeName(QStringLiteral("%1/wpa_ctrl_%2-%3")
                                        .arg(tmp)
                                        .arg(::getpid())
                                        .arg(g_socketCounter.fetchAndAddRelaxed(1) + 1));
    const QByteArray remotePath = UtilsHelper::boardPathLocal8Bit(QStringLiteral("/var/run/wpa_supplicant/") + m_interface);
    if (!fillAddress(m_localPath, &local) || !fillAddress(remotePath, &remote))
        return false;
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    ::unlink(m_localPath.constData());   // a socket left by an earlier process of this id
    // Without a bound path the supplicant would have no address to answer to. Connecting lets
    // send() go without an address and limits what arrives to that peer.
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::connect(m_fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        close();
        return false;
    }
    return true;
}

void WpaControl::close()
{
    // Makes repeated calls harmless, including the destructor's after a failed open().
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_localPath.constData());
    }
}

QByteArray WpaControl::request(const QByteArray &command, int timeoutMs)
{
    if (!open())
        return QByteArray();
    // Answers to an earlier request that came too late are not this one's.
    char buffer[4096];
    while (::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that could end
    // the process.
    if (::send(m_fd, command.constData(), size_t(command.size()), MSG_NOSIGNAL) != command.size()) {
        close();   // the supplicant went away: look for it again next time
        return QByteArray();
    }
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        // Worked out anew each round, so events cannot stretch the limit: after one at 300 ms of
        // 1000, the next wait is at most 700.
        const int left = timeoutMs - int(elapsed.elapsed());
        if (left <= 0)
            return QByteArray();
        pollfd waiter = { m_fd, POLLIN, 0 };
        const int ready = ::poll(&waiter, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        // The socket stays open after a time-out; the late answer is dropped by the draining loop
        // of the next request.
        if (ready <= 0)
            return QByteArray();
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            close();
            return QByteArray();
        }
        // "<level>" opens an event line, never an answer.
        if (n > 0 && buffer[0] == '<')
            continue;
        return QByteArray(buffer, int(n));
    }
}

bool WpaControl::requestOk(const QByteArray &command)
{
    // Only the start is compared, because the answer may end in a line break. False also covers a
    // time-out, after which the command may still have taken effect.
    return request(command).startsWith("OK");
}

QByteArray WpaControl::decodeText(const QByteArray &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // A lone backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 >= text.size()) {
            bytes.append(c);
            continue;
        }
        const char next = text.at(++i);
        switch (next) {
        case 'n': bytes.append('\n'); break;
        case 'r': bytes.append('\r'); break;
        case 't': bytes.append('\t'); break;
        case 'e': bytes.append('\033'); break;
        case 'x': {
            bool ok = false;
            // Here i stands on the 'x', and both digits must exist. "\xc3" becomes the single byte
            // 0xC3; the cut-off "\x4" stays as text, its 4 copied by the next round.
            const int value = text.mid(i + 1, 2).toInt(&ok, 16);
            if (ok && i + 2 < text.size()) {
                bytes.append(char(value));
                i += 2;
            } else {
                bytes.append("\\x");
            }
            break;
        }
        default:   // \\ and \" and anything else: the character itself
            bytes.append(next);
            break;
        }
    }
    return bytes;
}
