/*
 * Reads and writes PLC memory over ISO-on-TCP, one request and one answer at a time. ConnectTo
 * opens the link under a single deadline: TCP connect, COTP connection, then the S7 setup that
 * fixes m_pduLength. Reads and writes are cut into pieces that fit this size; S7Pdu builds each
 * request in m_request and checks the answer in m_answer. Both buffers are reused from call to
 * call, so calls on one client must not overlap. After a link error the client stays disconnected
 * until ConnectTo is called again.
 */
#include "TS7Client.h"

#include "S7Errors.h"
#include "S7TcpTransport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint16_t LocalTsap = 0x0100;
// putItem sends the address as a bit number in three bytes, so this is the highest bit that can be
// named.
constexpr int MaxBitAddress = 0xFFFFFF;

// Errno bits mean that the stream is dead or out of step, malformed answers included, so callers
// close the link. A plain refusal such as PlcRefused has 0 there and leaves the connection usable.
bool isLinkError(int result)
{
    return S7Error::socketError(result) != 0;
}

} // namespace

TS7Client::TS7Client()
    : m_link(new S7TcpTransport)
{
    std::memset(m_pieces, 0, sizeof m_pieces);
}

TS7Client::~TS7Client() = default;

void TS7Client::setTransport(std::unique_ptr<S7Transport> transport)
{
    if (!transport)
        return;
    // The old link is closed and the state reset before the swap; port, timeouts and connection
    // type are kept for the next ConnectTo.
    Disconnect();
    m_link = std::move(transport);
}

int TS7Client::SetConnectionType(uint16_t connectionType)
{
    // The type becomes the high byte of the remote TSAP, so it must fit in 8 bits.
    if (connectionType < CONNTYPE_PG || connectionType > 0xFF)
        return S7Error::InvalidParams;
    m_connectionType = connectionType;
    return 0;
}

// Only stores the value: port and connect timeout count from the next ConnectTo, the other two
// from the next request.
int TS7Client::SetParam(int paramNumber, int value)
{
    switch (paramNumber) {
    case p_u16_RemotePort:
        if (value < 1 || value > 0xFFFF)
            return S7Error::InvalidParams;
        m_port = uint16_t(value);
        return 0;
    case p_i32_ConnectTimeout:
    case p_i32_SendTimeout:
    case p_i32_RecvTimeout:
        if (value < 1)
            return S7Error::InvalidParams;
        (paramNumber == p_i32_ConnectTimeout ? m_connectTimeout
         : paramNumber == p_i32_SendTimeout  ? m_sendTimeout
                                             : m_recvTimeout) = value;
        return 0;
    default:
        return S7Error::InvalidParams;
    }
}

S7Transport::Deadline TS7Client::deadlineIn(int milliseconds) const
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

// Closes the link and hands the error back, so that a caller can clean up and return in one
// statement.
int TS7Client::failLink(int error)
{
    m_link->close();
    m_connected = false;
    return error;
}

int TS7Client::Disconnect()
{
    m_link->close();
    m_connected = false;
    m_pduLength = 0;
    return 0;
}

// Drops an existing connection first, even when the arguments then turn out to be invalid.
int TS7Client::ConnectTo(const char *address, int rack, int slot)
{
    Disconnect();
    if (address == nullptr || rack < 0 || rack > 7 || slot < 0 || slot > 31)
        return S7Error::InvalidParams;
    // Rack and slot share the low byte, which the limits above just fill: 7 * 32 + 31 = 255. Type
    // 1, rack 1, slot 3 gives 0x0100 + 32 + 3 = 0x0123.
    const uint16_t remoteTsap = uint16_t((m_connectionType << 8) + rack * 32 + slot);
    return connectSlot(address, remoteTsap);
}

int TS7Client::connectSlot(const char *address, uint16_t remoteTsap)
{
    // One deadline for the TCP connect, the COTP connection and the setup.
    const S7Transport::Deadline deadline = deadlineIn(m_connectTimeout);
    if (const int r = m_link->connect(address, m_port, deadline))
        return failLink(S7Error::TcpConnect | (r & 0xFFFF));

    const int crLen = S7Pdu::connectionRequest(m_request, LocalTsap, remoteTsap);
    if (const int r = m_link->sendAll(m_request, size_t(crLen), deadline))
        return failLink(S7Error::TcpSend | (r & 0xFFFF));
    int frameLen = 0;
    if (const int r = m_link->recvExact(m_answer, S7Pdu::TpktHeader, deadline))
        return failLink(S7Error::TcpRecv | (r & 0xFFFF));
    // A bad header at this stage is reported as a failed ISO connection, keeping only the errno
    // part of the frame error.
    if (const int r = S7Pdu::checkTpkt(m_answer, FrameBufferSize, &frameLen))
        return failLink(S7Error::IsoConnect | S7Error::socketError(r));
    if (const int r = m_link->recvExact(m_answer + S7Pdu::TpktHeader, size_t(frameLen - S7Pdu::TpktHeader), deadline))
        return failLink(S7Error::TcpRecv | (r & 0xFFFF));
    if (const int r = S7Pdu::checkConnectionConfirm(m_answer, frameLen))
        return failLink(r);

    // The setup request carries reference 0 and its answer is checked against 0; the first read or
    // write then uses 1.
    m_ref = 0;
    m_pduLength = S7Pdu::RequestedPdu;
    int pduLen = 0;
    const int setupLen = S7Pdu::setupRequest(m_request, S7Pdu::RequestedPdu);
    if (const int r = m_link->sendAll(m_request, size_t(setupLen), deadline))
        return failLink(S7Error::TcpSend | (r & 0xFFFF));
    if (const int r = receivePdu(deadline, &pduLen))
        return failLink(r);
    if (const int r = S7Pdu::checkSetupAnswer(m_answer, pduLen, &m_pduLength))
        return failLink(r);
    // Set only after all three steps, since reads and writes rely on the negotiated m_pduLength.
    m_connected = true;
    return 0;
}

// Each frame's header goes into a local array and only its payload into m_answer, so the fragments
// join up without gaps and the S7 header starts at m_answer[0].
int TS7Client::receivePdu(S7Transport::Deadline deadline, int *pduLen)
{
    // A PDU may come in several data TPDUs; the last one carries EOT.
    int pos = 0;
    for (;;) {
        uint8_t header[S7Pdu::DataHeader];
        int frameLen = 0;
        if (const int r = m_link->recvExact(header, S7Pdu::TpktHeader, deadline))
            return S7Error::TcpRecv | (r & 0xFFFF);
        if (const int r = S7Pdu::checkTpkt(header, FrameBufferSize, &frameLen))
            return r;
        if (const int r = m_link->recvExact(header + S7Pdu::TpktHeader, S7Pdu::DataHeader - S7Pdu::TpktHeader, deadline))
            return S7Error::TcpRecv | (r & 0xFFFF);
        if (header[4] != 0x02 || header[5] != 0xF0)
            return S7Error::IsoFrame | EPROTO;
        // Not negative, because checkTpkt refuses frames shorter than DataHeader; an empty
        // fragment just leads to the next round.
        const int payload = frameLen - S7Pdu::DataHeader;
        if (pos + payload > FrameBufferSize)
            return S7Error::IsoFrame | EPROTO;
        if (const int r = m_link->recvExact(m_answer + pos, size_t(payload), deadline))
            return S7Error::TcpRecv | (r & 0xFFFF);
        pos += payload;
        if ((header[6] & 0x80) != 0)
            break;
    }
    *pduLen = pos;
    return 0;
}

// The receive deadline was fixed by the caller before sending, so time spent on the send counts
// against it.
int TS7Client::exchange(int requestLen, S7Transport::Deadline recvDeadline, int *pduLen)
{
    if (const int r = m_link->sendAll(m_request, size_t(requestLen), deadlineIn(m_sendTimeout)))
        return failLink(S7Error::TcpSend | (r & 0xFFFF));
    if (const int r = receivePdu(recvDeadline, pduLen))
        return failLink(r);
    return 0;
}

bool TS7Client::validItem(int area, int dbNumber, int start, int amount, int wordLen, const void *data)
{
    if (area < S7AreaPE || area > S7AreaDB || (wordLen != S7WLByte && wordLen != S7WLChar) || data == nullptr)
        return false;
    if (dbNumber < 0 || dbNumber > 0xFFFF || start < 0 || amount < 1)
        return false;
    // The end must lie within 0x1000000 bits, or 2097152 bytes: start 2097151 with amount 1
    // passes, amount 2 does not. The sum is done in 64 bits so that large int arguments cannot
    // overflow.
    return (int64_t(start) + amount) * 8 <= int64_t(MaxBitAddress) + 1;
}

int TS7Client::readPieces(int count)
{
    // A new reference per request lets the check turn down an answer that belongs to another one.
    ++m_ref;
    const int len = S7Pdu::readRequest(m_request, m_ref, m_pieces, count);
    int pduLen = 0;
    if (const int r = exchange(len, deadlineIn(m_recvTimeout), &pduLen))
        return r;
    const int r = S7Pdu::checkReadAnswer(m_answer, pduLen, m_ref, m_pieces, count);
    return isLinkError(r) ? failLink(r) : r;
}

// Packs the items into as few requests as this order allows, splitting long ones. A return of 0
// only means that the exchanges worked: an invalid item or one refused by the PLC has its error in
// its own Result, so callers must look at both.
int TS7Client::ReadMultiVars(TS7DataItem *items, int itemsCount)
{
    if (items == nullptr || itemsCount < 1)
        return S7Error::InvalidParams;
    const int notConnected = S7Error::NotConnected | ENOTCONN;
    for (int i = 0; i < itemsCount; ++i) {
        TS7DataItem &it = items[i];
        const bool valid = validItem(it.Area, it.DBNumber, it.Start, it.Amount, it.WordLen, it.pdata);
        it.Result = !valid ? S7Error::InvalidParams : (m_connected ? 0 : notConnected);
    }
    if (!m_connected)
        return notConnected;

    int batch = 0;
    // An answer starts with its header plus function code and item count, 14 bytes; each piece is
    // added to this as it is queued.
    int answerSize = S7Pdu::AckHeader + 2;
    bool lastOdd = false;
    int result = 0;
    auto flush = [&]() {
        result = readPieces(batch);
        batch = 0;
        answerSize = S7Pdu::AckHeader + 2;
        lastOdd = false;
        return result == 0;
    };
    for (int i = 0; i < itemsCount && result == 0; ++i) {
        TS7DataItem &it = items[i];
        if (it.Result != 0)
            continue;
        int offset = 0;
        while (offset < it.Amount) {
            // Data bytes the answer can still take. With a PDU of 480 an empty batch has 480 - 14
            // - 4 = 462, so 1000 bytes are read as 462, 462 and 76, and the next item can share
            // the last request.
            const int room = m_pduLength - answerSize - (lastOdd ? 1 : 0) - S7Pdu::AnswerItemHeader;
            // The request has to fit the PDU as well: at 64 bytes four items take 12 + 48 = 60 and
            // a fifth would not fit, while at 480 the limit of 20 comes first.
            const bool requestFull = batch == S7Pdu::MaxItemsPerRequest
                || S7Pdu::JobHeader + 2 + S7Pdu::ReadItem * (batch + 1) > m_pduLength;
            // An empty batch is not flushed; MinPdu ensures that it has room for at least one
            // piece.
            if (batch > 0 && (room < 1 || requestFull)) {
                // This break leaves only the inner loop; the nonzero result then ends the outer
                // one.
                if (!flush())
                    break;
                continue;
            }
            const int piece = std::min(it.Amount - offset, room);
            S7Pdu::Piece &p = m_pieces[batch++];
            p.area = uint8_t(it.Area);
            p.wordLen = uint8_t(it.WordLen);
            p.dbNumber = uint16_t(it.DBNumber);
            p.start = it.Start + offset;
            p.amount = piece;
            p.dest = static_cast<uint8_t *>(it.pdata) + offset;
            // All pieces of an item share its Result, and the first refusal stays. The other
            // pieces are still requested, so a refused item's buffer may be partly filled.
            p.result = &it.Result;
            // The fill byte after an odd piece is counted only once another follows: 3 bytes then
            // 4 bytes make 14 + 7 + 1 + 8 = 30.
            answerSize += (lastOdd ? 1 : 0) + S7Pdu::AnswerItemHeader + piece;
            lastOdd = (piece & 1) != 0;
            offset += piece;
        }
    }
    if (result == 0 && batch > 0)
        flush();
    // A failed exchange marks every item that has no error yet, including those whose data came
    // with an earlier batch.
    if (result != 0) {
        for (int i = 0; i < itemsCount; ++i) {
            if (items[i].Result == 0)
                items[i].Result = result;
        }
    }
    return result;
}

int TS7Client::ReadArea(int area, int dbNumber, int start, int amount, int wordLen, void *pUsrData)
{
    TS7DataItem item{ area, wordLen, 0, dbNumber, start, amount, pUsrData };
    const int result = ReadMultiVars(&item, 1);
    // A refusal of the single item shows only in its Result, so that is returned when the exchange
    // itself went well.
    return result != 0 ? result : item.Result;
}

int TS7Client::WriteArea(int area, int dbNumber, int start, int amount, int wordLen, void *pUsrData)
{
    if (!validItem(area, dbNumber, start, amount, wordLen, pUsrData))
        return S7Error::InvalidParams;
    if (!m_connected)
        return S7Error::NotConnected | ENOTCONN;
    const uint8_t *data = static_cast<const uint8_t *>(pUsrData);
    // With a PDU of 480 this is 480 - 28 = 452 bytes, so 1000 bytes go out as 452, 452 and 96.
    const int maxPiece = m_pduLength - S7Pdu::WriteOverhead;
    for (int offset = 0; offset < amount;) {
        const int piece = std::min(amount - offset, maxPiece);
        const S7Pdu::Piece target{ uint8_t(area), uint8_t(wordLen), uint16_t(dbNumber), start + offset, piece,
                                   nullptr, nullptr };
        ++m_ref;
        const int len = S7Pdu::writeRequest(m_request, m_ref, target, data + offset);
        int pduLen = 0;
        if (const int r = exchange(len, deadlineIn(m_recvTimeout), &pduLen))
            return r;
        // Each piece must be confirmed before the next is sent. On an error the earlier pieces
        // stay written in the PLC, so a long write can end half done.
        if (const int r = S7Pdu::checkWriteAnswer(m_answer, pduLen, m_ref))
            return isLinkError(r) ? failLink(r) : r;
        offset += piece;
    }
    return 0;
}

std::string TS7Client::ErrorText(int error)
{
    if (error == 0)
        return "OK";
    const char *what = "Unknown error";
    // The high bits select the text, the low 16 bits add the system's own: TcpRecv with 110 gives
    // "TCP receive failed" followed by the time-out message in brackets.
    switch (error & ~0xFFFF) {
    case S7Error::TcpConnect: what = "TCP connection failed"; break;
    case S7Error::TcpSend: what = "TCP send failed"; break;
    case S7Error::TcpRecv: what = "TCP receive failed"; break;
    case S7Error::IsoConnect: what = "ISO connection refused"; break;
    case S7Error::IsoFrame: what = "Malformed ISO frame"; break;
    case S7Error::NegotiatePdu: what = "PDU negotiation failed"; break;
    case S7Error::BadAnswer: what = "Malformed S7 answer"; break;
    case S7Error::PlcRefused: what = "Request refused by the PLC"; break;
    case S7Error::AddressOutOfRange: what = "Address out of range"; break;
    case S7Error::ItemNotAvailable: what = "Item not available"; break;
    case S7Error::AccessDenied: what = "Access denied"; break;
    case S7Error::ItemRefused: what = "Item refused by the PLC"; break;
    case S7Error::InvalidParams: what = "Invalid parameters"; break;
    case S7Error::NotConnected: what = "Not connected"; break;
    default: break;
    }
    std::string text(what);
    if (const int socketError = S7Error::socketError(error))
        text += std::string(" (") + std::strerror(socketError) + ")";
    return text;
}
