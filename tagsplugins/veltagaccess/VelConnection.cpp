/*
 * Runs a ScannerSession synchronously in the caller's thread: an operation hands the session work,
 * then drive pumps it with poll until the awaited event, a failure or the time limit. connect has
 * to succeed before names can be read or written, as submit is refused without a connection. read
 * records each name's type and size, or its refusal, in m_names; write encodes values by those
 * types, and readRequest sizes requests from them. Nothing here locks, so calls on one object must
 * not overlap.
 */
#include "VelConnection.h"

#include "CipPath.h"
#include "VelTagAccess.h"

#include <QtEndian>

#include <atomic>
#include <poll.h>

namespace {

constexpr quint8 kReadTag = 0x4C;
constexpr quint8 kWriteTag = 0x4D;
constexpr quint16 kStringType = 0xD0;
constexpr quint16 kBoolType = 0xC1;
// A name whose type is not known yet is taken for a string of this many characters.
constexpr int kUnknownSize = 84;
constexpr quint32 kOriginatorSerial = 0x564C5441;

bool isString(quint16 type)
{
    return type == 0xD0 || type == 0xD5 || type == 0xD9;
}

int typeSize(quint16 type)
{
    switch (type) {
    case 0xC1: case 0xC2: case 0xC6: case 0xD1: return 1;
    case 0xC3: case 0xC7: case 0xD2: return 2;
    case 0xC4: case 0xC8: case 0xCA: case 0xD3: return 4;
    case 0xC5: case 0xC9: case 0xCB: case 0xD4: return 8;
    default: return 0;
    }
}

// Both values must match: general status 0xFF with another extended status counts as an ordinary
// refusal of one item.
bool isMalformed(const EtIPDataTableResponse &r)
{
    return r.generalStatus == ScannerSession::MalformedStatus && r.extendedStatus == ScannerSession::MalformedExtended;
}

} // namespace

VelConnection::VelConnection(const QByteArray &host, quint16 port, int timeoutMs)
    : m_session(host, port, timeoutMs)
    , m_timeoutMs(timeoutMs)
{
}

// The serial counter is shared by all instances and atomic, so connections opened on different
// threads draw different numbers. A link lost before the connection is up becomes
// VelConnectFailed; other codes pass unchanged.
int VelConnection::connect()
{
    static std::atomic<quint16> serials{1};
    EtIPConnectionConfig config;
    config.instance = 1;
    config.targetAddress = m_session.host();
    config.openTimeoutMs = m_timeoutMs;
    m_session.bind(config, serials++, 0x0030, kOriginatorSerial);
    const int code = drive(EtIPEventConnected, 3 * m_timeoutMs);
    return code == VelLinkLost ? VelConnectFailed : code;
}

void VelConnection::disconnect()
{
    m_session.close();
    drive(0, 1000);
}

int VelConnection::codeOf(int event)
{
    switch (event) {
    case EtIPEventLinkLost: return VelLinkLost;
    case EtIPEventSessionRefused: return VelSessionRefused;
    case EtIPEventTimedOut: return VelTimedOut;
    default: return VelNotAController;
    }
}

// Passing 0 as wanted means waiting for the session to finish. The first pass calls handle without
// socket events, so the session can act on a preceding bind, submit or close before poll waits.
int VelConnection::drive(int wanted, int timeoutMs)
{
    const qint64 end = ScannerSession::monotonicMs() + timeoutMs;
    short revents = 0;
    for (;;) {
        QVector<ScannerSession::Event> events;
        qint64 now = ScannerSession::monotonicMs();
        m_session.handle(revents, now, events);
        for (const ScannerSession::Event &e : qAsConst(events)) {
            if (e.event == wanted)
                return VelOk;
            if (e.event != EtIPEventReply)
                return codeOf(e.event);
        }
        // Tested after the events, so a reported cause wins over the plain VelLinkLost.
        if (m_session.isFinished())
            return wanted == 0 ? VelOk : VelLinkLost;
        now = ScannerSession::monotonicMs();
        if (now >= end)
            return VelTimedOut;
        // The wait ends at the session's own deadline if that comes first: with 2000 ms left and a
        // deadline 300 ms away, poll gets 300. A deadline already past gives 0, so handle runs at
        // once.
        qint64 wait = end - now;
        if (m_session.deadline() >= 0)
            wait = qMin(wait, qMax<qint64>(0, m_session.deadline() - now));
        pollfd p{m_session.fd(), m_session.pollEvents(), 0};
        revents = 0;
        if (p.fd >= 0 && ::poll(&p, 1, int(wait)) > 0)
            revents = p.revents;
    }
}

// One m_timeoutMs covers the whole job, however many messages it is split into. A malformed item
// fails the job, while an item the target refused stays in replies for the caller to judge.
int VelConnection::run(const ScannerSession::Job &job, QVector<EtIPDataTableResponse> *replies)
{
    if (m_session.submit(job) != EtIPOk)
        return m_session.isFinished() ? VelLinkLost : VelNotAController;
    const int code = drive(EtIPEventReply, m_timeoutMs);
    if (code != VelOk)
        return code;
    *replies = m_session.lastResponses;
    for (const EtIPDataTableResponse &r : qAsConst(*replies)) {
        if (isMalformed(r))
            return VelNotAController;
    }
    return VelOk;
}

EtIPDataTableRequest VelConnection::readRequest(const QByteArray &name) const
{
    const NameInfo known = m_names.value(name);
    EtIPDataTableRequest r;
    r.service = kReadTag;
    CipPath::symbolic(name, &r.path);
    r.elementCount = 1;
    r.cipType = quint8(known.resolved ? known.type : kStringType);
    r.valueSize = known.resolved && !isString(known.type) ? known.size : qMax(kUnknownSize, known.size);
    return r;
}

// Counts how many names from first fit one request and its reply. An unknown name takes 4 + 2 + 84
// + 2 + 2 = 94 reply bytes, so a 504-byte reply holds five (6 + 470 = 476). The first name is
// counted even if it is too big, so a caller looping over names still advances.
int VelConnection::capacity(const QVector<QByteArray> &names, int first) const
{
    int request = 8;
    int reply = 6;
    int n = 0;
    for (int i = first; i < names.size(); ++i) {
        const EtIPDataTableRequest r = readRequest(names.at(i));
        const int req = 2 + r.path.size() + 2 + 2;
        const int rep = 4 + 2 + r.valueSize + (isString(r.cipType) ? 2 : 0) + 2;
        if (n > 0 && (request + req > m_session.requestSize() || reply + rep > m_session.replySize()))
            break;
        request += req;
        reply += rep;
        ++n;
    }
    return n;
}

// On VelOk, replies has one entry per name in the same order, refusals included. If the job fails,
// replies and m_names stay untouched.
int VelConnection::read(const QVector<QByteArray> &names, QVector<EtIPDataTableResponse> *replies)
{
    ScannerSession::Job job;
    job.kind = ScannerSession::Job::Group;
    QVector<int> sent;
    for (int i = 0; i < names.size(); ++i) {
        const EtIPDataTableRequest r = readRequest(names.at(i));
        if (r.path.isEmpty())
            continue; // a name that does not encode is refused without asking
        job.items.append(r);
        sent.append(i);
    }
    QVector<EtIPDataTableResponse> got;
    if (!job.items.isEmpty()) {
        const int code = run(job, &got);
        if (code != VelOk)
            return code;
    }
    // Every slot starts as refused with status 0x04; sent then maps each answer back to its name's
    // index, so names that were not sent keep the refusal.
    EtIPDataTableResponse refused;
    refused.generalStatus = 0x04;
    replies->fill(refused, names.size());
    for (int k = 0; k < sent.size() && k < got.size(); ++k)
        (*replies)[sent.at(k)] = got.at(k);
    for (int i = 0; i < names.size(); ++i) {
        const EtIPDataTableResponse &r = replies->at(i);
        // Indexing creates the entry, so a refused name is remembered too and resolve does not ask
        // for it again; another read can still change it.
        NameInfo &info = m_names[names.at(i)];
        if (r.generalStatus != 0) {
            info.resolved = false;
            info.status = r.generalStatus;
            continue;
        }
        info.resolved = true;
        info.status = 0;
        info.type = r.cipType;
        // A string value starts with a two-byte length word, which is not part of the stored size.
        info.size = isString(r.cipType) ? qMax(0, r.value.size() - 2) : r.value.size();
    }
    return VelOk;
}

int VelConnection::resolve(const QVector<QByteArray> &names)
{
    QVector<QByteArray> unknown;
    for (const QByteArray &name : names) {
        if (!m_names.contains(name) && !unknown.contains(name))
            unknown.append(name);
    }
    if (unknown.isEmpty())
        return VelOk;
    QVector<EtIPDataTableResponse> replies;
    return read(unknown, &replies);
}

// Needs a value for each name. Resolved names are written even when others are refused, so
// VelNoAccess can mean that part of the values was written.
int VelConnection::write(const QVector<QByteArray> &names, const QVector<QByteArray> &values)
{
    const int code = resolve(names);
    if (code != VelOk)
        return code;
    ScannerSession::Job job;
    job.kind = ScannerSession::Job::Group;
    bool refused = false;
    for (int i = 0; i < names.size(); ++i) {
        const NameInfo info = m_names.value(names.at(i));
        if (!info.resolved) {
            refused = true;
            continue;
        }
        EtIPDataTableRequest r;
        r.service = kWriteTag;
        CipPath::symbolic(names.at(i), &r.path);
        r.cipType = quint8(info.type);
        r.elementCount = 1;
        const QByteArray &given = values.at(i);
        if (isString(info.type)) {
            // Text ends at the first NUL, and its length goes in front as a little-endian word:
            // "AB" becomes 02 00 41 42.
            const QByteArray text = given.left(int(qstrnlen(given.constData(), uint(given.size()))));
            char word[2];
            qToLittleEndian<quint16>(quint16(text.size()), word);
            r.value = QByteArray(word, 2) + text;
        } else {
            // A single BOOL travels as a 16-bit word.
            const int size = info.type == kBoolType ? 2 : qMax(1, typeSize(info.type));
            // Values are cut or zero-filled at the end to the type's size: for the four-byte type
            // 0xC4, 01 02 becomes 01 02 00 00.
            r.value = given.left(size);
            r.value.append(QByteArray(size - r.value.size(), '\0'));
        }
        r.valueSize = r.value.size();
        job.items.append(r);
    }
    if (job.items.isEmpty())
        return VelNoAccess;
    QVector<EtIPDataTableResponse> replies;
    const int result = run(job, &replies);
    if (result != VelOk)
        return result;
    for (const EtIPDataTableResponse &r : qAsConst(replies))
        refused = refused || r.generalStatus != 0;
    return refused ? VelNoAccess : VelOk;
}
