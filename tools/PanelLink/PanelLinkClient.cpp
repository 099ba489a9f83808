/*
 * Carries out requests to a panel over a BaseDriver link, each as a typed frame, answered by a
 * frame that the codec puts together from the bytes read. The operations are built from send,
 * receive and result, which share the codec's unread bytes and m_error, the text of the last
 * failure or answer. Those returning a number give the panel's code, 0 for success, or -1 when the
 * exchange itself breaks down. File transfers are checked by size and CRC-32, and the tunnel joins
 * the link to one local TCP connection. Each exchange must be read to its end before the next
 * begins, because a leftover frame would be taken for the next answer.
 */
#include "PanelLinkClient.h"

#include "BaseDriver.h"
#include "PcLinkVerifier.h"
#include "ServerAutoRun.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSaveFile>
#include <QtCore/QThread>

#include <cstring>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// A descriptor closed when it goes out of scope.
class Fd
{
public:
    // -1 stands for no descriptor, so a default Fd owns nothing.
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    // A copy would close the same descriptor a second time, perhaps after the number had been
    // given to another file.
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    // Takes ownership of the new descriptor after closing the old one. Without an argument it just
    // closes, and calling it again then does nothing.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// A write may take only part of the data, so the rest is offered again: if 600 of 1000 bytes go
// out, the next round writes 400 from data + 600. A length of 0 succeeds without a write.
bool writeAll(int fd, const char *data, int length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= int(n);
    }
    return true;
}

} // namespace

PanelLinkClient::PanelLinkClient(BaseDriver *link) : m_link(link) {}

bool PanelLinkClient::send(quint8 type, const QByteArray &payload)
{
    const QByteArray frame = PcLinkFrameCodec::encode(type, payload);
    // An empty frame means the encoding failed. A short write counts as a failure too, since the
    // rest of the frame is not sent afterwards.
    if (frame.isEmpty() || m_link->write(frame.constData(), frame.size()) != frame.size()) {
        m_error = QStringLiteral("the link failed while sending");
        return false;
    }
    return true;
}

// The codec is asked before the link, because one read can bring several frames. Those after the
// first wait in m_codec for the next call.
bool PanelLinkClient::receive(PcLinkFrameCodec::Frame *frame, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    char buffer[16384];
    for (;;) {
        switch (m_codec.next(frame)) {
        case PcLinkFrameCodec::Whole:
            return true;
        case PcLinkFrameCodec::Error:
            m_error = m_codec.errorString();
            return false;
        case PcLinkFrameCodec::NeedMore:
            break;
        }
        // Reached only when no whole frame is buffered, so a frame already here is returned even
        // with the time used up. The limit covers the whole call but is checked between reads, so
        // a read under way can overrun it.
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("no answer from the panel");
            return false;
        }
        const int n = m_link->read(buffer, sizeof(buffer));
        // Only a negative count ends the wait. 0 means nothing arrived yet, and the loop goes on
        // until the deadline.
        if (n < 0) {
            m_error = QStringLiteral("the panel closed the link");
            return false;
        }
        m_codec.append(buffer, n);
    }
}

int PanelLinkClient::result(QJsonObject *answer, int timeoutMs)
{
    PcLinkFrameCodec::Frame frame;
    if (!receive(&frame, timeoutMs))
        return -1;
    if (frame.type != PcLinkFrameCodec::Result) {
        m_error = QStringLiteral("unexpected frame %1").arg(frame.type);
        return -1;
    }
    const QJsonObject object = QJsonDocument::fromJson(frame.payload).object();
    if (answer)
        *answer = object;
    // Set on success as well, so callers must judge by the returned code and not by whether
    // m_error is empty.
    m_error = object.value(QStringLiteral("text")).toString();
    // A payload that is not a JSON object, or has no numeric code, ends up as -1, just like a
    // broken link.
    return object.value(QStringLiteral("code")).toInt(-1);
}

bool PanelLinkClient::hello(QJsonObject *answer)
{
    PcLinkFrameCodec::Frame frame;
    if (!send(PcLinkFrameCodec::Hello, QByteArray()) || !receive(&frame, 10000))
        return false;
    if (frame.type != PcLinkFrameCodec::HelloAnswer) {
        m_error = QStringLiteral("not a panel link");
        return false;
    }
    // Kept because logon needs the users and the nonce from it.
    m_hello = QJsonDocument::fromJson(frame.payload).object();
    if (answer)
        *answer = m_hello;
    return true;
}

// Greets the panel anew each time, so the proof is computed from the nonce of the latest answer.
// The request carries the proof in hex, not the password.
int PanelLinkClient::logon(int user, const QString &password)
{
    if (!hello())
        return -1;
    // Stays empty when the panel lists no such user in state "set". The request goes out all the
    // same, and the panel's answer decides.
    QString proof;
    for (const QJsonValue &entry : m_hello.value(QStringLiteral("users")).toArray()) {
        const QJsonObject u = entry.toObject();
        if (u.value(QStringLiteral("user")).toInt() != user || u.value(QStringLiteral("state")).toString() != QLatin1String("set"))
            continue;
        const QByteArray salt = QByteArray::fromBase64(u.value(QStringLiteral("salt")).toString().toLatin1());
        const QByteArray nonce = QByteArray::fromHex(m_hello.value(QStringLiteral("nonce")).toString().toLatin1());
        proof = QString::fromLatin1(
            PcLinkVerifier::proof(password, salt, u.value(QStringLiteral("iterations")).toInt(), nonce).toHex());
    }
    const QJsonObject request{ { QStringLiteral("user"), user }, { QStringLiteral("proof"), proof } };
    if (!send(PcLinkFrameCodec::Auth, QJsonDocument(request).toJson(QJsonDocument::Compact)))
        return -1;
    // The panel may ask its operator first, after a question open before it.
    return result(nullptr, ServerAutoRun::kLogonAnswerMs);
}

int PanelLinkClient::logOff()
{
    if (!send(PcLinkFrameCodec::End, QByteArray()))
        return -1;
    return result(nullptr, 5000);
}

// Reads the file twice, first for the CRC and then to send it, because the Put request announces
// size and CRC before any data. The file must not change between the two passes.
int PanelLinkClient::download(const QString &file, const QString &kind, const std::function<void(int)> &progress)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        m_error = in.errorString();
        return -1;
    }
    quint32 crc = quint32(::crc32(0L, Z_NULL, 0));
    QByteArray block(PcLinkFrameCodec::kMaxPayloadBytes, Qt::Uninitialized);
    qint64 n;
    while ((n = in.read(block.data(), block.size())) > 0)
        crc = quint32(::crc32(crc, reinterpret_cast<const Bytef *>(block.constData()), uInt(n)));
    const qint64 size = in.size();
    in.seek(0);
    // JSON numbers are doubles, which hold a 32-bit CRC and sizes up to 2^53 exactly.
    const QJsonObject request{ { QStringLiteral("kind"), kind }, { QStringLiteral("size"), double(size) },
                               { QStringLiteral("crc"), double(crc) } };
    if (!send(PcLinkFrameCodec::Put, QJsonDocument(request).toJson(QJsonDocument::Compact)))
        return -1;
    const int ready = result();
    // No data is sent unless the panel accepted the announcement; its refusal code goes to the
    // caller as it is.
    if (ready != 0)
        return ready;
    qint64 sent = 0;
    // Paced: frames of about an eighth of a second each, each sent once its
    // bytes are due.
    const int frameBytes = m_rate > 0 ? int(qBound<qint64>(1024, m_rate / 8, block.size())) : block.size();
    QElapsedTimer clock;
    clock.start();
    while ((n = in.read(block.data(), frameBytes)) > 0) {
        if (m_rate > 0) {
            // Due times count from the start of sending, so a frame that took too long is caught
            // up by shorter waits later. With m_rate 16000 and 2000 bytes sent, the next frame is
            // due at 125 ms; at 100 ms on the clock it sleeps 25 ms. The first frame is due at 0
            // and goes at once.
            const qint64 dueMs = sent * 1000 / m_rate - clock.elapsed();
            if (dueMs > 0)
                QThread::msleep(unsigned(dueMs));
        }
        if (!send(PcLinkFrameCodec::Data, QByteArray::fromRawData(block.constData(), int(n))))
            return -1;
        sent += n;
        if (progress)
            progress(int(sent * 100 / size));
    }
    // The panel checks and installs before it answers.
    return result(nullptr, 15 * 60 * 1000);
}

int PanelLinkClient::upload(const QString &target)
{
    if (!send(PcLinkFrameCodec::Get, QByteArrayLiteral("{\"kind\":\"project\"}")))
        return -1;
    // The answer to the request also carries the size and CRC that receiveFile compares with what
    // arrives.
    QJsonObject head;
    const int code = result(&head, 5 * 60 * 1000);
    if (code != 0)
        return code;
    return receiveFile(head, target);
}

int PanelLinkClient::fetchList(const QString &what, QList<QPair<QString, qint64>> *files)
{
    if (!send(PcLinkFrameCodec::Fetch, QJsonDocument(QJsonObject{ { QStringLiteral("what"), what } }).toJson(QJsonDocument::Compact)))
        return -1;
    QJsonObject answer;
    const int code = result(&answer);
    if (code != 0)
        return code;
    // Cleared only after the panel agreed, so a failed call leaves the caller's list as it was.
    files->clear();
    const QJsonArray list = answer.value(QStringLiteral("files")).toArray();
    for (const QJsonValue &entry : list)
        files->append({ entry[QLatin1String("name")].toString(), qint64(entry[QLatin1String("size")].toDouble()) });
    return 0;
}

int PanelLinkClient::fetch(const QString &what, const QString &name, const QString &target)
{
    const QJsonObject request{ { QStringLiteral("what"), what }, { QStringLiteral("name"), name } };
    if (!send(PcLinkFrameCodec::Fetch, QJsonDocument(request).toJson(QJsonDocument::Compact)))
        return -1;
    QJsonObject head;
    const int code = result(&head);
    if (code != 0)
        return code;
    return receiveFile(head, target);
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so each early
// return leaves an existing target untouched.
int PanelLinkClient::receiveFile(const QJsonObject &head, const QString &target)
{
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        m_error = out.errorString();
        return -1;
    }
    quint32 crc = quint32(::crc32(0L, Z_NULL, 0));
    qint64 got = 0;
    PcLinkFrameCodec::Frame frame;
    for (;;) {
        // The minute applies to each frame, not to the whole file.
        if (!receive(&frame, 60000))
            return -1;
        if (frame.type == PcLinkFrameCodec::End)
            break;
        crc = quint32(::crc32(crc, reinterpret_cast<const Bytef *>(frame.payload.constData()), uInt(frame.payload.size())));
        got += frame.payload.size();
        out.write(frame.payload);
    }
    if (got != qint64(head.value(QStringLiteral("size")).toDouble()) || crc != quint32(head.value(QStringLiteral("crc")).toDouble())) {
        m_error = QStringLiteral("the received file does not match its size or CRC");
        // This code is set here and does not come from the panel; it tells a damaged transfer from
        // the -1 of a broken one.
        return 6;
    }
    if (!out.commit()) {
        m_error = out.errorString();
        return -1;
    }
    return 0;
}

int PanelLinkClient::setClock(const QDateTime &localTime)
{
    // The text carries whole seconds and no time zone.
    const QJsonObject request{ { QStringLiteral("time"), localTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) } };
    if (!send(PcLinkFrameCodec::Clock, QJsonDocument(request).toJson(QJsonDocument::Compact)))
        return -1;
    return result();
}

int PanelLinkClient::factoryTest()
{
    if (!send(PcLinkFrameCodec::Factory, QByteArray()))
        return -1;
    return result();
}

// The panel opens its port first, and only then does the local socket listen. After that one loop
// passes bytes both ways until either side ends.
int PanelLinkClient::tunnel(int port, int baud, quint16 listenPort, const std::function<void(quint16)> &listening)
{
    const QJsonObject request{ { QStringLiteral("port"), port }, { QStringLiteral("baud"), baud } };
    if (!send(PcLinkFrameCodec::Tunnel, QJsonDocument(request).toJson(QJsonDocument::Compact)))
        return -1;
    const int opened = result();
    if (opened != 0)
        return opened;
    Fd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int yes = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(listenPort);
    // Loopback only, so other machines cannot connect. With listenPort 0 the system picks a port,
    // and getsockname reads it back for the callback.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener.get() < 0 || ::bind(listener.get(), reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(listener.get(), 1) != 0
        || ::getsockname(listener.get(), reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        m_error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(listenPort).arg(QString::fromLocal8Bit(std::strerror(errno)));
        // The panel's side is already open here, so it is ended and its result read off before
        // returning.
        send(PcLinkFrameCodec::End, QByteArray());
        tunnelResult();
        return -1;
    }
    if (listening)
        listening(ntohs(address.sin_port));
    // Both ends are polled in turn with short waits.
    const int linkTimeout = m_link->timeout();
    // A long wait in the link's read would hold up the local side. The former timeout is put back
    // on each way out below.
    m_link->setTimeout(5);
    Fd connection;
    QByteArray buffer(16384, Qt::Uninitialized);
    int code = -1;
    for (;;) {
        PcLinkFrameCodec::Frame frame;
        PcLinkFrameCodec::Status status;
        // Takes out all buffered frames before reading more. A Result here means that the panel
        // ended the tunnel itself, and its code is returned.
        while ((status = m_codec.next(&frame)) == PcLinkFrameCodec::Whole) {
            if (frame.type == PcLinkFrameCodec::Result) {
                const QJsonObject answer = QJsonDocument::fromJson(frame.payload).object();
                m_error = answer.value(QStringLiteral("text")).toString();
                m_link->setTimeout(linkTimeout);
                return answer.value(QStringLiteral("code")).toInt(-1);
            }
            // Data that arrives while no local connection is open is dropped.
            if (frame.type == PcLinkFrameCodec::Data && connection.get() >= 0
                && !writeAll(connection.get(), frame.payload.constData(), frame.payload.size()))
                connection.reset();
        }
        if (status == PcLinkFrameCodec::Error) {
            m_error = m_codec.errorString();
            break;
        }
        const int n = m_link->read(buffer.data(), buffer.size());
        if (n < 0) {
            m_error = QStringLiteral("the panel closed the link");
            break;
        }
        m_codec.append(buffer.constData(), n);
        // One entry is enough: the listener is watched until a client connects, then the
        // connection.
        pollfd local{ connection.get() >= 0 ? connection.get() : listener.get(), POLLIN, 0 };
        if (::poll(&local, 1, 5) <= 0)
            continue;
        if (connection.get() < 0) {
            connection.reset(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            // Closing the listener limits the tunnel to a single client.
            listener.reset();
            continue;
        }
        const ssize_t got = ::read(connection.get(), buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // The local side is done: the tunnel closes.
            connection.reset();
            // End makes the panel close its port and answer, and tunnelResult waits for that
            // answer.
            code = send(PcLinkFrameCodec::End, QByteArray()) ? tunnelResult() : -1;
            break;
        }
        if (!send(PcLinkFrameCodec::Data, QByteArray::fromRawData(buffer.constData(), int(got))))
            break;
    }
    m_link->setTimeout(linkTimeout);
    return code;
}

// Data frames may still be on their way when End is sent, and result would reject them as
// unexpected, so they are skipped here. The ten seconds start again with each frame.
int PanelLinkClient::tunnelResult()
{
    PcLinkFrameCodec::Frame frame;
    do {
        if (!receive(&frame, 10000))
            return -1;
    } while (frame.type == PcLinkFrameCodec::Data);
    if (frame.type != PcLinkFrameCodec::Result) {
        m_error = QStringLiteral("unexpected frame %1").arg(frame.type);
        return -1;
    }
    const QJsonObject answer = QJsonDocument::fromJson(frame.payload).object();
    m_error = answer.value(QStringLiteral("text")).toString();
    return answer.value(QStringLiteral("code")).toInt(-1);
}
