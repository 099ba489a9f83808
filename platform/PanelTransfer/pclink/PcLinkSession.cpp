/*
 * Serves one PC tool on one link as a loop of requests and answers: run() takes a frame from the
 * codec, handle() picks the method, and that method answers and says whether the loop goes on.
 * HELLO gives out a nonce, AUTH uses it up and sets m_user, and m_user then decides which requests
 * are served. File transfers hold a single transfer slot, and a tunnel holds a claim on its port.
 * Work for the application's thread is queued there while this thread waits for a bounded time.
 * The codec and the buffer m_chunk are shared by these paths, so they must stay on one thread.
 */
#include "PcLinkSession.h"

#include "BaseDriver.h"
#include "PanelDebug.h"
#include "PcLinkActivity.h"
#include "PcLinkQuestionGate.h"
#include "PcLinkSettings.h"
#include "ClientRemoteCall.h"
#include "FileSync.h"
#include "UartDriver.h"
#include "UtilsHelper.h"
#include "HMIMetaInfo.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QRandomGenerator>
#include <QtCore/QScopeGuard>
#include <QtCore/QWaitCondition>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <zlib.h>

namespace {

// Must stay a multiple of 4, because hello() fills the nonce as 32-bit words: 16 bytes are 4
// words.
constexpr int kNonceBytes = 16;
// The size of m_chunk, the one buffer used for reads from the link, from a tunnelled port and for
// the CRC pass over a file.
constexpr int kChunkBytes = 16384;
// How long a tunnel waits on either end before it looks at the other.
constexpr int kTunnelPollMs = 5;

// Only a JSON object sets `ok`; an array or broken text clears it. The returned object is then
// empty, so callers may read keys with their defaults first and test `ok` afterwards, as auth()
// and tunnel() do.
QJsonObject objectOf(const QByteArray &payload, bool *ok)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

// The largest archive a PUT may announce: beyond any panel's flash.
constexpr qint64 kMaxArchiveBytes = qint64(1) << 40;

// A JSON number that is whole and within [low, high]; nothing else (texts,
// fractions, missing keys, numbers out of range) gives a value.
bool wholeNumber(const QJsonValue &value, qint64 low, qint64 high, qint64 *out)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // The range is tested before the conversion, and in a form that also turns away NaN, for which
    // both comparisons are false. With the range 1 to 100, 12 passes, 12.5 fails on floor() and
    // 101 fails on the range. The limits used here lie far below 2^53, so a double holds them
    // exactly.
    if (!(d >= double(low) && d <= double(high)) || std::floor(d) != d)
        return false;
    *out = qint64(d);
    return true;
}

// Gives an empty string when no tmp folder is set. The emptiness is tested on the folder itself,
// before a file name is joined to it; otherwise the result would be a relative path that looks
// usable.
QString tmpFile(const QString &name)
{
    const QString folder = PcLinkSettings::instance().path(ServerAutoRun::PathTmp);
    return folder.isEmpty() ? QString() : UtilsHelper::boardPath(QDir(folder).filePath(name));
}

// The received archive, written beside its final name and renamed into place
// only once whole and checked: a transfer cut short leaves nothing behind.
class PartFile
{
public:
    // The part file lies in the same folder as the target, so the later rename() stays within one
    // file system, where it can replace the target in a single step.
    explicit PartFile(const QString &target) : m_target(target), m_part(target + QStringLiteral(".part")) {}
    ~PartFile()
    {
        // m_fd is still open only when the transfer ended before commit(); commit() sets it to -1
        // so that the descriptor is not closed a second time here.
        if (m_fd >= 0)
            ::close(m_fd);
        // Until commit() has renamed the file, leaving the scope by whichever return removes the
        // part file. After the rename there is nothing of that name left to remove.
        if (!m_done)
            ::unlink(QFile::encodeName(m_part).constData());
    }
    bool open()
    {
        // O_TRUNC clears what a run that was killed may have left under the same name, since the
        // destructor did not get to run then. O_CLOEXEC keeps the descriptor out of programs
        // started meanwhile.
        m_fd = ::open(QFile::encodeName(m_part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        return m_fd >= 0;
    }
    bool write(const QByteArray &bytes)
    {
        const char *p = bytes.constData();
        qint64 left = bytes.size();
        while (left > 0) {
            // write() may take fewer bytes than offered, so the loop goes on from where it
            // stopped: of 1000 bytes with 600 taken, the next call offers the remaining 400. A
            // signal that interrupts the call is no failure and the same bytes are offered again.
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write of 0 bytes sets no errno, so it is reported as a full disk rather than
                // with whatever error an earlier call left behind.
                m_error = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
                return false;
            }
            p += n;
            left -= n;
        }
        // The checksum runs on from piece to piece and takes in a piece only once all of it has
        // been written, so crc() covers the bytes handed to the file, in their order.
        m_crc = quint32(::crc32(m_crc, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
        return true;
    }
    // fsync, rename into place, fsync of the folder.
    bool commit()
    {
        // The data must be on the storage before the rename. In the other order a power cut could
        // leave the final name pointing at a file whose content was never written out.
        if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
            m_fd = -1;
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_fd = -1;
        // Replaces an older archive in one step: a reader of the target finds either the old file
        // or the whole new one. If it fails, m_done stays false and the destructor removes the
        // part file.
        if (::rename(QFile::encodeName(m_part).constData(), QFile::encodeName(m_target).constData()) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        // Set before the folder is synced, because from the rename on the file belongs to its
        // final name. The folder sync makes the rename itself last through a power cut.
        m_done = true;
        FileSync::syncFolder(QFileInfo(m_target).absolutePath());
        return true;
    }
    quint32 crc() const { return m_crc; }
    QString error() const { return m_error; }

private:
    QString m_target;
    QString m_part;
    int m_fd = -1;
    bool m_done = false;
    quint32 m_crc = quint32(::crc32(0L, Z_NULL, 0));
    QString m_error;
};

// Holds the one transfer slot for as long as it lives.
class TransferSlot
{
public:
    TransferSlot() : m_held(PcLinkSettings::instance().beginTransfer()) {}
    ~TransferSlot()
    {
        // A slot that was not granted belongs to another transfer, and ending it here would let a
        // third one in beside that transfer.
        if (m_held)
            PcLinkSettings::instance().endTransfer();
    }
    bool held() const { return m_held; }

private:
    bool m_held;
};

// Why a log-on was refused without a question, in the PC tool's words.
QString notAskedText(PcLinkQuestionGate::Turn turn, qint64 pauseLeftMs)
{
    switch (turn) {
    case PcLinkQuestionGate::Turn::PeerPaused:
        // Rounded up to whole seconds, so that a pause still running is not told as 0 s: 1 ms
        // gives 1, 1500 ms give 2 and 2000 ms give 2.
        return QStringLiteral("refused or unanswered there lately; asked again in %1 s").arg((pauseLeftMs + 999) / 1000);
    case PcLinkQuestionGate::Turn::PeerAsking:
        return QStringLiteral("a question for this address is open");
    case PcLinkQuestionGate::Turn::NoTurn:
        return QStringLiteral("other questions kept the panel busy");
    default:
        return QStringLiteral("the link stops or the PC tool left");
    }
}

} // namespace

// The frame limit is held between an empty frame (header and trailer only) and the codec's own
// maximum, so a link's setting can tighten the codec's limit but not widen it. An idle time and a
// session's right are not set here; they belong to run() and auth().
PcLinkSession::PcLinkSession(BaseDriver *link, bool network, const QString &peer, QObject *receiver,
                             std::function<bool()> stopping, int maxFrame)
    : m_link(link),
      m_network(network),
      m_peer(peer),
      m_receiver(receiver),
      m_stopping(std::move(stopping)),
      m_maxFrame(qBound(PcLinkFrameCodec::kHeaderBytes + PcLinkFrameCodec::kTrailerBytes, maxFrame,
                        PcLinkFrameCodec::kMaxFrameBytes)),
      m_chunk(kChunkBytes, Qt::Uninitialized)
{
}

// Runs until the link is lost, a stop is asked or a request returns Step::End. A network link ends
// with the first failed read, while a serial line outlives a frame error or an idle time: the
// right is dropped and the loop waits for a new HELLO.
void PcLinkSession::run()
{
    PcLinkFrameCodec::Frame frame;
    for (;;) {
        if (!readFrame(&frame, PcLinkSettings::instance().idleMs(), true)) {
            if (m_network || m_stopping() || !(m_frameError || m_idleExpired))
                return;
            // The serial line stays, but whoever holds it may have changed:
            // a right ends with its client's step out of line or silence.
            dropRight(m_frameError ? "a frame error" : "the line was idle");
            // After a frame error it is unknown where the next frame begins. Both the bytes held
            // by the codec and those waiting in the driver are thrown away, and the flags are
            // cleared, or the rest of the old stream would be read as new requests.
            m_codec.reset();
            m_frameError = false;
            m_idleExpired = false;
            m_link->flush(BaseDriver::FlushInput);
            continue;
        }
        if (m_activity)
            m_activity->requestCame();
        const Step step = handle(frame);
        // Told after the request is through, so that the logged-on state it reports already
        // includes what an AUTH, HELLO or END has just changed.
        if (m_activity)
            m_activity->requestDone(m_user >= 0);
        if (step == Step::End)
            return;
    }
}

// Clears the nonce along with the user, so a later AUTH is refused until a new HELLO has been
// answered. Logs only when somebody was logged on, which keeps an idle serial line from filling
// the log.
void PcLinkSession::dropRight(const char *why)
{
    if (m_user >= 0)
        PANEL_DEBUG << "PC link" << m_peer << "user" << m_user << "logged off:" << why;
    m_user = -1;
    m_nonce.clear();
}

// Waits for one whole frame and returns false on a frame error, silence, a stop or a lost link.
// m_frameError and m_idleExpired tell the first two apart from the rest, and run() relies on that.
// A negative idleMs waits without a time limit. With `endable` the wait also ends when the
// activity asks for it; put() does not ask for that, so its archive is not cut there.
bool PcLinkSession::readFrame(PcLinkFrameCodec::Frame *frame, int idleMs, bool endable)
{
    m_idleExpired = false;
    QDeadlineTimer idle(idleMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(idleMs));
    for (;;) {
        // The codec is asked before the link is read, because one read may have brought several
        // frames. Without this a frame already in the buffer would lie there until more bytes
        // came.
        switch (m_codec.next(frame)) {
        case PcLinkFrameCodec::Whole:
            // The limit counts the frame as it was on the wire, header and trailer included. The
            // codec knows only its own maximum, so a lower limit of this link is checked here.
            if (PcLinkFrameCodec::kHeaderBytes + frame->payload.size() + PcLinkFrameCodec::kTrailerBytes > m_maxFrame) {
                PANEL_WARNING << "PC link" << m_peer << "frame above the link's limit of" << m_maxFrame << "bytes";
                m_frameError = true;
                return false;
            }
            return true;
        case PcLinkFrameCodec::Error:
            PANEL_WARNING << "PC link" << m_peer << m_codec.errorString() << "- link closed";
            m_frameError = true;
            return false;
        case PcLinkFrameCodec::NeedMore:
            break;
        }
        if (idle.hasExpired()) {
            m_idleExpired = true;
            return false;
        }
        if (m_stopping() || (endable && m_activity && m_activity->endAsked()))
            return false;
        const int n = m_link->read(m_chunk.data(), m_chunk.size());
        if (n < 0)
            return false;
        if (n > 0) {
            m_codec.append(m_chunk.constData(), n);
            // Received bytes restart the idle time even when they do not complete a frame: a large
            // frame on a slow line may take longer than idleMs in all, as long as its bytes keep
            // coming.
            idle = idleMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(idleMs);
        }
    }
}

// Hands a request to its method, and each method checks the right it needs. Step::Go means that
// both ends are still in step, even after a refusal; Step::End means that the answer could not be
// sent or that the stream can no longer be followed.
PcLinkSession::Step PcLinkSession::handle(const PcLinkFrameCodec::Frame &frame)
{
    switch (frame.type) {
    case PcLinkFrameCodec::Hello:
        return hello();
    case PcLinkFrameCodec::Auth:
        return auth(frame.payload);
    case PcLinkFrameCodec::Put:
        return put(frame.payload);
    case PcLinkFrameCodec::Get:
        return get();
    case PcLinkFrameCodec::Fetch:
        return fetch(frame.payload);
    case PcLinkFrameCodec::Clock:
        return clock(frame.payload);
    case PcLinkFrameCodec::Factory:
        return factory();
    case PcLinkFrameCodec::UploadSetting:
        return uploadSetting(frame.payload);
    case PcLinkFrameCodec::Stop:
        return runtimeControl(false);
    case PcLinkFrameCodec::Start:
        return runtimeControl(true);
    case PcLinkFrameCodec::Tunnel:
        return tunnel(frame.payload);
    case PcLinkFrameCodec::End:
        // The tool is done: nothing it was given stays with the link.
        dropRight("END");
        return sendResult(Ok, QStringLiteral("logged off")) ? Step::Go : Step::End;
    default:
        return sendResult(Unsupported, QStringLiteral("unsupported request")) ? Step::Go : Step::End;
    }
}

// Starts a log-on afresh: the former right is gone and a new nonce replaces the old one, so a
// proof computed for an earlier HELLO no longer fits. The answer also lists the state of each
// user, from which the tool sees how AUTH can go.
PcLinkSession::Step PcLinkSession::hello()
{
    PcLinkSettings &settings = PcLinkSettings::instance();
    m_nonce.resize(kNonceBytes);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_nonce.data()), kNonceBytes / 4);
    m_user = -1;
    QJsonArray users;
    for (int user = 0; user < ServerAutoRun::UserCount; ++user) {
        const PcLinkVerifier v = settings.verifier(user);
        QJsonObject entry{ { QStringLiteral("user"), user } };
        entry.insert(QStringLiteral("state"), v.state() == PcLinkVerifier::Set       ? QStringLiteral("set")
                                              : v.state() == PcLinkVerifier::Empty   ? QStringLiteral("empty")
                                              : v.state() == PcLinkVerifier::BuiltIn ? QStringLiteral("builtin")
                                                                                     : QStringLiteral("refused"));
        // Salt and iteration count go out only for a password that is set, since that is the one
        // state in which auth() checks a proof.
        if (v.state() == PcLinkVerifier::Set) {
            entry.insert(QStringLiteral("salt"), QString::fromLatin1(v.salt().toBase64()));
            entry.insert(QStringLiteral("iterations"), v.iterations());
        }
        users.append(entry);
    }
    const tagVersionsInfo versions = settings.versions();
    const QJsonObject answer{
        { QStringLiteral("model"), settings.model() },
        { QStringLiteral("versions"), QJsonArray{ versions.autostart, versions.runtime, versions.system } },
        { QStringLiteral("deviceType"), HMIMetaInfo::deviceType() },
        { QStringLiteral("nonce"), QString::fromLatin1(m_nonce.toHex()) },
        { QStringLiteral("users"), users },
    };
    return sendFrame(PcLinkFrameCodec::HelloAnswer, QJsonDocument(answer).toJson(QJsonDocument::Compact)) ? Step::Go
                                                                                                         : Step::End;
}

// Uses up the nonce of the last HELLO and then decides by the state of the stored password: a set
// one is checked against the proof, an empty one puts the question to the operator, and the other
// two are refused. m_user stays -1 on each refusal, and the link stays open for another HELLO.
PcLinkSession::Step PcLinkSession::auth(const QByteArray &payload)
{
    bool ok = false;
    const QJsonObject request = objectOf(payload, &ok);
    const int user = request.value(QStringLiteral("user")).toInt(-1);
    if (!ok || user < 0 || user >= ServerAutoRun::UserCount || m_nonce.isEmpty())
        return sendResult(BadRequest, QStringLiteral("AUTH needs a HELLO and a user 0..3")) ? Step::Go : Step::End;
    // Cleared before the checks, so that the returns below leave nobody logged on; only the last
    // lines of the method set a user.
    m_user = -1;
    const PcLinkVerifier v = PcLinkSettings::instance().verifier(user);
    const QByteArray proof = QByteArray::fromHex(request.value(QStringLiteral("proof")).toString().toLatin1());
    const QByteArray nonce = m_nonce;
    // A proof answers one nonce only.
    m_nonce.clear();
    switch (v.state()) {
    case PcLinkVerifier::Refused:
        PANEL_WARNING << "PC link" << m_peer << "user" << user << "refused: its stored password is not usable";
        return sendResult(NotAuthorised, QStringLiteral("password not usable")) ? Step::Go : Step::End;
    case PcLinkVerifier::BuiltIn:
        // Every panel ships with it: it opens no panel from afar.
        PANEL_WARNING << "PC link" << m_peer << "user" << user
                      << "refused: still on its built-in password, to be changed at the panel first";
        return sendResult(NotAuthorised, QStringLiteral("built-in password: change it at the panel first")) ? Step::Go
                                                                                                         : Step::End;
    case PcLinkVerifier::Set:
        if (!v.check(nonce, proof)) {
            PANEL_WARNING << "PC link" << m_peer << "user" << user << "wrong password";
            return sendResult(NotAuthorised, QStringLiteral("wrong password")) ? Step::Go : Step::End;
        }
        break;
    case PcLinkVerifier::Empty:
        // Every panel comes without these passwords: the right is the
        // operator's to give, on every link, for as long as none is set.
        QString notAsked;
        // `notAsked` tells two refusals apart. With text in it no question was put, and the tool
        // learns why, for instance a pause with its seconds; when empty, the panel did not accept.
        if (!askedAtThePanel(user, &notAsked)) {
            if (!notAsked.isEmpty())
                return sendResult(OperatorRefused, QStringLiteral("not asked at the panel: ") + notAsked) ? Step::Go
                                                                                                      : Step::End;
            PANEL_WARNING << "PC link" << m_peer << "user" << user
                          << "has no password and was not accepted at the panel: refused";
            return sendResult(OperatorRefused, QStringLiteral("refused at the panel")) ? Step::Go : Step::End;
        }
        break;
    }
    m_user = user;
    return sendResult(Ok) ? Step::Go : Step::End;
}

// Blocks first for the peer's turn at the gate and then for the operator's answer. Without a
// handler for the question it returns false with `notAsked` left empty, which auth() reports as
// refused at the panel.
bool PcLinkSession::askedAtThePanel(int user, QString *notAsked)
{
    PcLinkSettings &settings = PcLinkSettings::instance();
    const ServerAutoRun::AccessQuestion ask = settings.confirmAccess();
    if (!ask)
        return false;
    PcLinkQuestionGate &gate = settings.questions();
    qint64 pauseLeftMs = 0;
    // The wait for a turn also ends when the peer has gone, so that no question is opened for a
    // tool that has already left.
    const PcLinkQuestionGate::Turn turn =
        gate.take(m_peer, [this] { return m_stopping() || (m_peerGone && m_peerGone()); }, &pauseLeftMs);
    if (turn != PcLinkQuestionGate::Turn::Ask) {
        *notAsked = notAskedText(turn, pauseLeftMs);
        tellNotAsked(user, *notAsked);
        return false;
    }
    bool accepted = false;
    // A granted turn must be given back, or the gate would keep the question open and hold up the
    // others. The guard does so on leaving the method and reads `accepted` at that moment; a
    // missing answer therefore counts as a refusal.
    const auto questionClosed = qScopeGuard([&] { gate.done(m_peer, accepted); });
    const QString peer = m_peer;
    // The handler, the peer's name and the user are captured by value, because the queued call may
    // still run after this wait has given up and the session is gone.
    accepted = askInGui([ask, peer, user](const std::function<void(bool)> &reply) { ask(peer, user, reply); },
                        gate.bounds().answerWaitMs, m_stopping);
    return accepted;
}

void PcLinkSession::tellNotAsked(int user, const QString &reason)
{
    // A peer that keeps trying is told every time, but logged in a line
    // now and then, with the count of the refusals since.
    PcLinkSettings &settings = PcLinkSettings::instance();
    // -1 means silence for now. 0 gives the bare reason, and 7 adds that seven more refusals went
    // by since the last line. The handler below is told at the same pace, since it is reached only
    // when a line was logged.
    const int untold = settings.questions().refusalToLog(m_peer);
    if (untold < 0)
        return;
    const QString said = untold == 0 ? reason : QStringLiteral("%1 (and %2 times since the last line)").arg(reason).arg(untold);
    PANEL_WARNING << "PC link" << m_peer << "user" << user << "not asked at the panel:" << said;
    const ServerAutoRun::AccessRefusal told = settings.accessRefused();
    QCoreApplication *app = QCoreApplication::instance();
    if (!told || !app)
        return;
    const QString peer = m_peer;
    // Queued and not waited for: the notice runs in the application's thread and does not delay
    // the answer to the tool. It carries copies only and needs nothing of this session.
    QMetaObject::invokeMethod(app, [told, peer, user, said] { told(peer, user, said); }, Qt::QueuedConnection);
}

bool PcLinkSession::mayDownload() const
{
    return m_user == ServerAutoRun::UserLocal || m_user == ServerAutoRun::UserDownload;
}

// Takes an archive in three stages: a checked announcement answered with Ok, DATA frames until
// `size` bytes have come, then CRC, rename and the wait for the update's result. A failure amid
// the data ends the session, since the DATA frames still on their way would be taken for requests.
// Once all bytes are in, a failure is only answered and the link goes on.
PcLinkSession::Step PcLinkSession::put(const QByteArray &payload)
{
    if (!mayDownload())
        return sendResult(NotAuthorised, QStringLiteral("PUT needs the download right")) ? Step::Go : Step::End;
    bool ok = false;
    const QJsonObject request = objectOf(payload, &ok);
    const QString kind = request.value(QStringLiteral("kind")).toString();
    // Both numbers are checked as JSON before either is converted: a double
    // out of an integer's range has no defined conversion.
    qint64 size = 0;
    qint64 crc = 0;
    if (!ok || (kind != QLatin1String("project") && kind != QLatin1String("firmware"))
        || !wholeNumber(request.value(QStringLiteral("size")), 1, kMaxArchiveBytes, &size)
        || !wholeNumber(request.value(QStringLiteral("crc")), 0, 0xFFFFFFFFLL, &crc))
        return sendResult(BadRequest, QStringLiteral("PUT needs kind, size and crc")) ? Step::Go : Step::End;
    // Declared before the PartFile and so destroyed after it: the part file is removed before
    // another transfer can get the slot and open a file of the same name. The slot is also held
    // during the wait for the update's result.
    const TransferSlot slot;
    if (!slot.held())
        return sendResult(Busy, QStringLiteral("another transfer is running")) ? Step::Go : Step::End;
    const QString target = tmpFile(kind + QStringLiteral(".zip"));
    if (target.isEmpty())
        return sendResult(WriteFailed, QStringLiteral("no tmp folder")) ? Step::Go : Step::End;

    // The old download is marked as gone before the new one begins, and the mark is set again only
    // after commit(). A transfer that breaks off in between thus leaves no valid download
    // announced.
    PcLinkSettings::instance().setDownload(false, 0);
    PartFile file(target);
    if (!file.open()) {
        PANEL_WARNING << "PC link cannot write" << target << std::strerror(errno);
        return sendResult(WriteFailed, QStringLiteral("cannot write the archive")) ? Step::Go : Step::End;
    }
    post(TransferEvent::DownloadBegin, 0);
    // This first Ok is the tool's go-ahead to send data; a second result follows when the archive
    // has been dealt with.
    if (!sendResult(Ok)) {
        post(TransferEvent::TransferEnd, 0);
        return Step::End;
    }
    qint64 received = 0;
    int percent = -1;
    PcLinkFrameCodec::Frame frame;
    const int idleMs = PcLinkSettings::instance().idleMs();
    while (received < size) {
        // The length is checked before the write, so the part file does not grow past the
        // announced size. With 100 bytes announced and 90 received, a frame of 20 is turned away
        // whole.
        if (!readFrame(&frame, idleMs) || frame.type != PcLinkFrameCodec::Data
            || received + frame.payload.size() > size) {
            PANEL_WARNING << "PC link" << m_peer << "transfer cut at" << received << "of" << size << "bytes";
            post(TransferEvent::TransferEnd, 0);
            if (!m_frameError && frame.type != PcLinkFrameCodec::Data)
                sendResult(BadRequest, QStringLiteral("DATA expected"));
            return Step::End;
        }
        if (!file.write(frame.payload)) {
            PANEL_WARNING << "PC link cannot write" << target << file.error();
            post(TransferEvent::TransferEnd, 0);
            sendResult(WriteFailed, file.error());
            return Step::End;
        }
        received += frame.payload.size();
        // Worked out in 64 bits, where even the largest allowed size times 100 fits. A step is
        // posted only when the whole percentage changes: 16384 of 50000 bytes give 32, and a frame
        // that stays within 32 posts nothing.
        const int now = int(received * 100 / size);
        if (now != percent) {
            percent = now;
            post(TransferEvent::Progress, percent);
        }
    }
    // Compared before commit(), so a damaged archive does not replace the one already under the
    // final name.
    if (qint64(file.crc()) != crc) {
        PANEL_WARNING << "PC link" << m_peer << "archive CRC mismatch";
        post(TransferEvent::TransferEnd, 0);
        return sendResult(TransferMismatch, QStringLiteral("CRC mismatch")) ? Step::Go : Step::End;
    }
    if (!file.commit()) {
        PANEL_WARNING << "PC link cannot store" << target << file.error();
        post(TransferEvent::TransferEnd, 0);
        return sendResult(WriteFailed, file.error()) ? Step::Go : Step::End;
    }
    PcLinkSettings &settings = PcLinkSettings::instance();
    settings.setDownload(true, quint32(crc));
    post(TransferEvent::DownloadEnd, 1);
    // Taken before the update is posted. In the other order a quick update could have its result
    // in before there is a ticket to wait with.
    const quint64 ticket = settings.resultTicket();
    post(TransferEvent::Update, kind == QLatin1String("project") ? 1 : 2);
    // A negative value means that no result came, by timeout or because of a stop. Any other value
    // is the update's own result and goes to the tool unchanged as the code.
    const int result = settings.waitResult(ticket, settings.updateMs(), m_stopping);
    if (result < 0)
        return sendResult(LinkLost, QStringLiteral("no update result")) ? Step::Go : Step::End;
    return sendResult(result) ? Step::Go : Step::End;
}

// Has the project packed in the application's thread and then sends the archive. The local user
// may always do this, the upload user only while uploading is not disabled, and that case has a
// code of its own so the tool can tell it from a missing right.
PcLinkSession::Step PcLinkSession::get()
{
    PcLinkSettings &settings = PcLinkSettings::instance();
    const bool allowed = m_user == ServerAutoRun::UserLocal
        || (m_user == ServerAutoRun::UserUpload && !settings.uploadDisabled());
    if (!allowed) {
        const int code = m_user == ServerAutoRun::UserUpload ? UploadDisabled : NotAuthorised;
        return sendResult(code, QStringLiteral("GET needs the upload right")) ? Step::Go : Step::End;
    }
    const TransferSlot slot;
    if (!slot.held())
        return sendResult(Busy, QStringLiteral("another transfer is running")) ? Step::Go : Step::End;
    const auto roomCheck = settings.uploadCheck();
    // This check is optional: without a handler the packing simply starts. The packing handler
    // below is required, and without it the request fails.
    if (roomCheck && !callInGui(roomCheck, 10000, m_stopping))
        return sendResult(Busy, QStringLiteral("not enough memory to pack the project")) ? Step::Go : Step::End;
    const auto prepare = settings.checkFile();
    // Packing a large project takes a while; the link waits for it.
    if (!prepare || !callInGui(prepare, 5 * 60 * 1000, m_stopping))
        return sendResult(WriteFailed, QStringLiteral("no upload archive")) ? Step::Go : Step::End;
    // The same file name that put() writes for a project. The transfer slot, held since before the
    // packing, keeps an upload and a download from using it at the same time.
    QFile file(tmpFile(QStringLiteral("project.zip")));
    if (!file.open(QIODevice::ReadOnly))
        return sendResult(WriteFailed, QStringLiteral("no upload archive")) ? Step::Go : Step::End;
    return sendFile(file);
}

// Without a "name" the answer is the folder's listing, sent in one result and without taking the
// transfer slot. With a name, that file is sent by sendFile() under the slot. The choice of "logs"
// or "history" picks the folder; a path from the tool is not accepted.
PcLinkSession::Step PcLinkSession::fetch(const QByteArray &payload)
{
    if (m_user != ServerAutoRun::UserLocal && m_user != ServerAutoRun::UserUploadHistory)
        return sendResult(NotAuthorised, QStringLiteral("FETCH needs the upload history right")) ? Step::Go : Step::End;
    bool ok = false;
    const QJsonObject request = objectOf(payload, &ok);
    const QString what = request.value(QStringLiteral("what")).toString();
    if (!ok || (what != QLatin1String("logs") && what != QLatin1String("history")))
        return sendResult(BadRequest, QStringLiteral("FETCH takes \"logs\" or \"history\"")) ? Step::Go : Step::End;
    const QString folder = PcLinkSettings::instance().path(what == QLatin1String("logs") ? ServerAutoRun::PathLogs
                                                                                           : ServerAutoRun::PathHistory);
    const QDir dir(UtilsHelper::boardPath(folder));
    if (!request.contains(QStringLiteral("name"))) {
        QJsonArray files;
        const auto entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo &entry : entries)
            files.append(QJsonObject{ { QStringLiteral("name"), entry.fileName() }, { QStringLiteral("size"), double(entry.size()) } });
        const QByteArray list = QJsonDocument(QJsonObject{ { QStringLiteral("files"), files } }).toJson(QJsonDocument::Compact);
        return sendResult(Ok, QString(), list) ? Step::Go : Step::End;
    }
    // One plain file of that folder: the name never leads out of it.
    const QString name = request.value(QStringLiteral("name")).toString();
    // Only describes the path; nothing is opened until the name has passed the checks below.
    // Symbolic links are refused here and left out of the listing too, because their target may
    // lie elsewhere.
    const QFileInfo info(dir.filePath(name));
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..")
        || name == QLatin1String(".") || !info.isFile() || info.isSymLink())
        return sendResult(NotFound, QStringLiteral("no such file")) ? Step::Go : Step::End;
    const TransferSlot slot;
    if (!slot.held())
        return sendResult(Busy, QStringLiteral("another transfer is running")) ? Step::Go : Step::End;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return sendResult(NotFound, QStringLiteral("cannot read the file")) ? Step::Go : Step::End;
    return sendFile(file);
}

// Reads the file twice: once for the CRC, which must stand in the result ahead of the data, and
// once to send it. The order on the link is a result with size and crc, the DATA frames, then an
// END frame. The caller opens the file and holds the transfer slot.
PcLinkSession::Step PcLinkSession::sendFile(QFile &file)
{
    quint32 crc = quint32(::crc32(0L, Z_NULL, 0));
    while (!file.atEnd()) {
        const qint64 n = file.read(m_chunk.data(), m_chunk.size());
        if (n <= 0)
            break;
        crc = quint32(::crc32(crc, reinterpret_cast<const Bytef *>(m_chunk.constData()), uInt(n)));
    }
    const qint64 size = file.size();
    file.seek(0);
    post(TransferEvent::UploadBegin, 0);
    const QByteArray head = QJsonDocument(QJsonObject{ { QStringLiteral("size"), double(size) },
                                                       { QStringLiteral("crc"), double(crc) } })
                                .toJson(QJsonDocument::Compact);
    if (!sendResult(Ok, QString(), head)) {
        post(TransferEvent::TransferEnd, 1);
        return Step::End;
    }
    qint64 sent = 0;
    int percent = -1;
    QByteArray piece;
    // An empty file skips this loop, so the division below never sees a size of 0, and the tool
    // gets the head followed at once by END. If a read or a send fails midway the session ends,
    // since the tool still expects the rest of the announced bytes.
    while (sent < size) {
        piece = file.read(PcLinkFrameCodec::kMaxPayloadBytes);
        if (piece.isEmpty() || !sendFrame(PcLinkFrameCodec::Data, piece) || m_stopping()) {
            post(TransferEvent::TransferEnd, 1);
            return Step::End;
        }
        sent += piece.size();
        const int now = int(sent * 100 / size);
        if (now != percent) {
            percent = now;
            post(TransferEvent::Progress, percent);
        }
    }
    post(TransferEvent::TransferEnd, 1);
    return sendFrame(PcLinkFrameCodec::End, QByteArray()) ? Step::Go : Step::End;
}

PcLinkSession::Step PcLinkSession::clock(const QByteArray &payload)
{
    if (!mayDownload())
        return sendResult(NotAuthorised, QStringLiteral("not authorised")) ? Step::Go : Step::End;
    bool ok = false;
    const QJsonObject request = objectOf(payload, &ok);
    // Read as the panel's local time, as the text names no zone. Text in another layout, or a day
    // the calendar does not have, gives an invalid value and is refused.
    const QDateTime when = QDateTime::fromString(request.value(QStringLiteral("time")).toString(),
                                                 QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!ok || !when.isValid())
        return sendResult(BadRequest, QStringLiteral("time as yyyy-MM-dd hh:mm:ss")) ? Step::Go : Step::End;
    // Only handed to the receiver: the Ok below says that the time was understood and passed on,
    // not that the clock has been set.
    TransferEvent::postClock(m_receiver, when);
    return sendResult(Ok) ? Step::Go : Step::End;
}

PcLinkSession::Step PcLinkSession::factory()
{
    if (!mayDownload())
        return sendResult(NotAuthorised, QStringLiteral("not authorised")) ? Step::Go : Step::End;
    // Posted without waiting, so the Ok that follows confirms the request and not the outcome of
    // the test.
    post(TransferEvent::FactoryTest, 0);
    return sendResult(Ok) ? Step::Go : Step::End;
}

// Open to any user who is logged on, unlike the clock, factory and runtime requests, which need
// the download right.
PcLinkSession::Step PcLinkSession::uploadSetting(const QByteArray &payload)
{
    if (m_user < 0)
        return sendResult(NotAuthorised, QStringLiteral("not authorised")) ? Step::Go : Step::End;
    bool ok = false;
    // A missing "substitute", or one that is no boolean, counts as true.
    const bool substitute = objectOf(payload, &ok).value(QStringLiteral("substitute")).toBool(true);
    const auto check = PcLinkSettings::instance().uploadSettingCheck();
    const bool done = check && callInGui([check, substitute] { return check(substitute); }, 60000, m_stopping);
    return sendResult(done ? Ok : WriteFailed) ? Step::Go : Step::End;
}

PcLinkSession::Step PcLinkSession::runtimeControl(bool start)
{
    if (!mayDownload())
        return sendResult(NotAuthorised, QStringLiteral("not authorised")) ? Step::Go : Step::End;
    const auto call = start ? PcLinkSettings::instance().startRuntime() : PcLinkSettings::instance().stopRuntime();
    // The handler returns nothing, so it is wrapped to report true once it has run. `done`
    // therefore means that the call came back within 60 s; without a handler, after the timeout or
    // on a stop the tool gets Busy.
    const bool done = call && callInGui([call] { call(); return true; }, 60000, m_stopping);
    return sendResult(done ? Ok : Busy) ? Step::Go : Step::End;
}

// Lends a serial port to the tool. The steps are claim, ask the runtime to let go, open, relay,
// and then the same in reverse. From the moment the port is lent there is no early return, so that
// a port that fails to open is also given back to the runtime.
PcLinkSession::Step PcLinkSession::tunnel(const QByteArray &payload)
{
    if (!mayDownload())
        return sendResult(NotAuthorised, QStringLiteral("TUNNEL needs the download right")) ? Step::Go : Step::End;
    bool ok = false;
    const QJsonObject request = objectOf(payload, &ok);
    const int port = request.value(QStringLiteral("port")).toInt(-1);
    UartDriver::tagConfigInfo cfg;
    cfg.timeout = kTunnelPollMs;
    // The values given to toInt() stand in for keys that are missing or not whole numbers. The
    // port has no usable default: it becomes -1 and is refused below.
    cfg.baudRate = request.value(QStringLiteral("baud")).toInt(9600);
    cfg.parity = request.value(QStringLiteral("parity")).toInt(0);
    cfg.dataBits = request.value(QStringLiteral("dataBits")).toInt(8);
    cfg.stopBits = request.value(QStringLiteral("stopBits")).toInt(0);
    cfg.mode = request.value(QStringLiteral("mode")).toInt(0);
    if (!ok || port < 1 || port > 3 || !UartDriver::isValidConfig(cfg))
        return sendResult(BadRequest, QStringLiteral("TUNNEL takes a port 1..3 and a valid line setting")) ? Step::Go
                                                                                                            : Step::End;
    PcLinkSettings &settings = PcLinkSettings::instance();
    // Claimed before the runtime is asked, so that two sessions cannot both borrow the same port
    // and then give it back under each other.
    if (!settings.claimPort(port))
        return sendResult(Busy, QStringLiteral("the port is tunnelled already")) ? Step::Go : Step::End;
    const auto lend = settings.lendPort();
    // Without an answer no runtime holds the port: the tunnel may use it. A
    // refusal (its Modbus slave serves there) leaves the port to the runtime.
    const int lent = lend ? lend(port, true) : ServerAutoRun::getClientRuntime()->passthroughRequest(port, true);
    PANEL_DEBUG << "PC link" << m_peer << "tunnel to COM" << port << "at" << cfg.baudRate << "baud; runtime answered" << lent;
    // The runtime has kept the port, so only the claim is undone here; there is nothing to hand
    // back to it.
    if (lent > 0) {
        settings.releasePort(port);
        PANEL_WARNING << "PC link tunnel: the runtime keeps COM" << port;
        return sendResult(Busy, QStringLiteral("the runtime keeps the port")) ? Step::Go : Step::End;
    }
    UartDriver uart(UartDriver::getPortName(quint8(port)));
    uart.config(&cfg);
    Step step = Step::Go;
    if (!uart.open()) {
        PANEL_WARNING << "PC link tunnel cannot open" << uart.portName() << std::strerror(errno);
        step = sendResult(PortUnavailable, QStringLiteral("cannot open the port")) ? Step::Go : Step::End;
    } else if (!sendResult(Ok)) {
        step = Step::End;
    } else {
        step = relay(&uart, settings.tunnelIdleMs());
    }
    // Closed before the runtime is told that it may have the port again, or both could hold it for
    // a moment. The claim goes last, so that a new tunnel cannot start before the handing back is
    // done.
    uart.close();
    if (lend)
        lend(port, false);
    else
        ServerAutoRun::getClientRuntime()->passthroughRequest(port, false);
    settings.releasePort(port);
    PANEL_DEBUG << "PC link" << m_peer << "tunnel to COM" << port << "closed; the port is given back";
    return step;
}

// Passes bytes both ways on one thread. Each round takes at most one frame from the link and one
// read from the port, so neither side can shut out the other for long. Each way out goes through
// `break`, because the link's former timeout must be restored at the end.
PcLinkSession::Step PcLinkSession::relay(BaseDriver *port, int idleMs)
{
    // Both ends are polled in turn with short waits; the link's own wait is
    // put back when the tunnel ends.
    const int linkTimeout = m_link->timeout();
    m_link->setTimeout(kTunnelPollMs);
    QDeadlineTimer idle(idleMs);
    PcLinkFrameCodec::Frame frame;
    Step step = Step::Go;
    for (;;) {
        if (m_stopping()) {
            step = Step::End;
            break;
        }
        const Poll poll = pollFrame(&frame);
        if (poll == Poll::Failed) {
            PANEL_WARNING << "PC link" << m_peer << "lost during a tunnel";
            step = Step::End;
            break;
        }
        if (poll == Poll::Frame) {
            // Within a tunnel END closes only the tunnel. The user stays logged on, whereas an END
            // outside a tunnel logs off in handle().
            if (frame.type == PcLinkFrameCodec::End) {
                step = sendResult(Ok, QStringLiteral("tunnel closed")) ? Step::Go : Step::End;
                break;
            }
            if (frame.type != PcLinkFrameCodec::Data) {
                step = sendResult(BadRequest, QStringLiteral("DATA or END expected; tunnel closed")) ? Step::Go
                                                                                                    : Step::End;
                break;
            }
            if (port->write(frame.payload.constData(), frame.payload.size()) != frame.payload.size()) {
                PANEL_WARNING << "PC link tunnel: the port took no data";
                step = sendResult(PortLost, QStringLiteral("the port failed; tunnel closed")) ? Step::Go : Step::End;
                break;
            }
            // Traffic in either direction restarts the idle time, so a device that only listens or
            // only talks does not count as idle.
            idle = QDeadlineTimer(idleMs);
        }
        // No more is read than one frame can carry, so the bytes from the port can go out as a
        // single DATA frame.
        const int n = port->read(m_chunk.data(), qMin(m_chunk.size(), PcLinkFrameCodec::kMaxPayloadBytes));
        if (n < 0) {
            PANEL_WARNING << "PC link tunnel: the port is gone";
            step = sendResult(PortLost, QStringLiteral("the port failed; tunnel closed")) ? Step::Go : Step::End;
            break;
        }
        if (n > 0) {
            // The payload points into m_chunk without a copy. That holds because the frame is
            // encoded and written before the next round reads into the buffer again.
            if (!sendFrame(PcLinkFrameCodec::Data, QByteArray::fromRawData(m_chunk.constData(), n))) {
                step = Step::End;
                break;
            }
            idle = QDeadlineTimer(idleMs);
        }
        if (idle.hasExpired()) {
            PANEL_DEBUG << "PC link" << m_peer << "tunnel idle for" << idleMs << "ms";
            step = sendResult(TunnelIdle, QStringLiteral("tunnel idle; closed")) ? Step::Go : Step::End;
            break;
        }
    }
    m_link->setTimeout(linkTimeout);
    return step;
}

// The short-wait counterpart of readFrame(): it reads the link at most once, so that relay() soon
// gets back to the port. It looks at the buffered bytes, reads if they hold no whole frame, and
// looks again. An incomplete frame stays in the codec for the next call.
PcLinkSession::Poll PcLinkSession::pollFrame(PcLinkFrameCodec::Frame *frame)
{
    for (int round = 0; round < 2; ++round) {
        switch (m_codec.next(frame)) {
        case PcLinkFrameCodec::Whole:
            return Poll::Frame;
        case PcLinkFrameCodec::Error:
            PANEL_WARNING << "PC link" << m_peer << m_codec.errorString() << "- link closed";
            m_frameError = true;
            return Poll::Failed;
        case PcLinkFrameCodec::NeedMore:
            break;
        }
        if (round == 1)
            break;
        const int n = m_link->read(m_chunk.data(), m_chunk.size());
        if (n < 0)
            return Poll::Failed;
        if (n == 0)
            return Poll::Nothing;
        m_codec.append(m_chunk.constData(), n);
    }
    return Poll::Nothing;
}

// True only when the whole frame was written. A short write leaves the other end in the middle of
// a frame, so callers treat it as a lost link. A frame that the codec does not encode comes back
// empty and counts as a failure as well.
bool PcLinkSession::sendFrame(quint8 type, const QByteArray &payload)
{
    const QByteArray frame = PcLinkFrameCodec::encode(type, payload);
    return !frame.isEmpty() && m_link->write(frame.constData(), frame.size()) == frame.size();
}

bool PcLinkSession::sendResult(int code, const QString &text, const QByteArray &extraJson)
{
    QJsonObject answer{ { QStringLiteral("code"), code } };
    if (!text.isEmpty())
        answer.insert(QStringLiteral("text"), text);
    if (!extraJson.isEmpty()) {
        // The extra keys are placed beside code and text, and a key of the same name would replace
        // those. The callers here pass only "files", or "size" and "crc".
        const QJsonObject extra = QJsonDocument::fromJson(extraJson).object();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            answer.insert(it.key(), it.value());
    }
    return sendFrame(PcLinkFrameCodec::Result, QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

void PcLinkSession::post(TransferEvent::eEventType type, int value)
{
    TransferEvent::post(m_receiver, nullptr, type, value);
}

// For handlers that give their result at once. Queuing, waiting and giving up are left to
// askInGui(), so false may mean that the call said no or that no answer came in time.
bool PcLinkSession::callInGui(const std::function<bool()> &call, int ms, const std::function<bool()> &stopping)
{
    if (!call)
        return false;
    return askInGui([call](const std::function<void(bool)> &reply) { reply(call()); }, ms, stopping);
}

// Queues `start` to the application's thread and blocks until the reply, the time limit or a stop.
// It must not be called from that same thread, which would then wait for work that only it can do.
// Giving up does not withdraw the call: it may still run later, so `start` must carry its own
// copies of what it needs.
bool PcLinkSession::askInGui(const std::function<void(const std::function<void(bool)> &reply)> &start, int ms,
                             const std::function<bool()> &stopping)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !start)
        return false;
    // Shared with the reply, which may come after this wait gave up.
    struct Answer {
        QMutex lock;
        QWaitCondition came;
        bool done = false;
        bool result = false;
    };
    auto answer = std::make_shared<Answer>();
    const std::function<void(bool)> reply = [answer](bool result) {
        QMutexLocker locker(&answer->lock);
        // Only the first reply counts. A handler that replies twice, for instance on a button and
        // again when its window closes, cannot change an answer already given.
        if (answer->done)
            return;
        answer->result = result;
        answer->done = true;
        answer->came.wakeAll();
    };
    QMetaObject::invokeMethod(app, [start, reply] { start(reply); }, Qt::QueuedConnection);
    const QDeadlineTimer deadline(ms);
    QMutexLocker locker(&answer->lock);
    while (!answer->done) {
        // Checked under the lock, on entry and after each wake-up, so an early wake-up without an
        // answer just leads to another wait. A reply that has arrived wins over a time limit that
        // has run out meanwhile.
        if (deadline.hasExpired() || (stopping && stopping()))
            return false;
        // A stop does not wake this condition, so the wait is cut into slices of at most 200 ms
        // after which `stopping` is asked again. With 50 ms left until the limit the slice is 50
        // ms. The lock is free during the wait, which lets the reply in.
        answer->came.wait(&answer->lock, QDeadlineTimer(qMin<qint64>(200, deadline.remainingTime())));
    }
    return answer->result;
}
