#include "S7Pdu.h"

#include "S7Errors.h"
#include "TS7DataItem.h"

#include <cerrno>
#include <cstring>

namespace S7Pdu {

namespace {

constexpr int Malformed = S7Error::BadAnswer | EPROTO;
constexpr uint8_t RosctrJob = 0x01;
constexpr uint8_t RosctrAck = 0x02;
constexpr uint8_t RosctrAckData = 0x03;
constexpr uint8_t FunctionRead = 0x04;
constexpr uint8_t FunctionWrite = 0x05;
constexpr uint8_t FunctionSetup = 0xF0;

void putTpkt(uint8_t *frame, int len)
{
    frame[0] = 0x03;
    frame[1] = 0x00;
    putBe16(frame + 2, len);
}

// TPKT, COTP data header and the S7 job header; returns the offset of the parameters.
int putJobHeader(uint8_t *frame, uint16_t ref, int paramLen, int dataLen)
{
    putTpkt(frame, DataHeader + JobHeader + paramLen + dataLen);
    frame[4] = 0x02;
    frame[5] = 0xF0;
    frame[6] = 0x80;
    uint8_t *s7 = frame + DataHeader;
    s7[0] = 0x32;
    s7[1] = RosctrJob;
    s7[2] = 0x00;
    s7[3] = 0x00;
    putBe16(s7 + 4, ref);
    putBe16(s7 + 6, paramLen);
    putBe16(s7 + 8, dataLen);
    return DataHeader + JobHeader;
}

void putItem(uint8_t *item, const Piece &p)
{
    item[0] = 0x12;   // item head: an addressed variable follows
    item[1] = 0x0A;   // its length
    item[2] = 0x10;   // S7ANY addressing
    item[3] = p.wordLen;
    putBe16(item + 4, p.amount);
    putBe16(item + 6, p.dbNumber);
    item[8] = p.area;
    const uint32_t bitAddress = uint32_t(p.start) * 8u;
    item[9] = uint8_t(bitAddress >> 16);
    item[10] = uint8_t(bitAddress >> 8);
    item[11] = uint8_t(bitAddress);
}

// The answer header: 0 with the parameter and data lengths, or an error.
int checkAckHeader(const uint8_t *pdu, int len, uint16_t ref, int *paramLen, int *dataLen)
{
    if (len < AckHeader || pdu[0] != 0x32 || (pdu[1] != RosctrAck && pdu[1] != RosctrAckData))
        return Malformed;
    if (be16(pdu + 4) != ref)
        return Malformed;
    *paramLen = be16(pdu + 6);
    *dataLen = be16(pdu + 8);
    if (AckHeader + *paramLen + *dataLen != len)
        return Malformed;
    if (pdu[10] != 0 || pdu[11] != 0)
        return S7Error::PlcRefused;
    return 0;
}

// Bytes of an answer item by its transport size; -1 when unknown.
int answerBytes(uint8_t transportSize, int length)
{
    switch (transportSize) {
    case 0x03:   // bits
        return (length + 7) / 8;
    case 0x04:   // bytes, words, double words: length in bits
    case 0x05:   // integers: length in bits
        return length % 8 == 0 ? length / 8 : -1;
    case 0x07:   // reals: length in bytes
    case 0x09:   // octet strings: length in bytes
        return length;
    default:
        return -1;
    }
}

} // namespace

int connectionRequest(uint8_t *frame, uint16_t localTsap, uint16_t remoteTsap)
{
    static const uint8_t head[] = { 0x03, 0x00, 0x00, 0x16, 0x11, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00,
                                    0xC0, 0x01, 0x0A, 0xC1, 0x02 };
    std::memcpy(frame, head, sizeof head);
    putBe16(frame + 16, localTsap);
    frame[18] = 0xC2;
    frame[19] = 0x02;
    putBe16(frame + 20, remoteTsap);
    return ConnectionRequestSize;
}

int checkTpkt(const uint8_t *header, int maxFrame, int *frameLen)
{
    if (header[0] != 0x03 || header[1] != 0x00)
        return S7Error::IsoFrame | EPROTO;
    const int len = be16(header + 2);
    if (len < DataHeader || len > maxFrame)
        return S7Error::IsoFrame | EPROTO;
    *frameLen = len;
    return 0;
}

int checkConnectionConfirm(const uint8_t *frame, int len)
{
    // LI counts the header bytes behind itself; a confirm carries no user data.
    if (len < 11 || (frame[5] & 0xF0) != 0xD0 || frame[4] < 6 || TpktHeader + 1 + frame[4] != len)
        return S7Error::IsoConnect | EPROTO;
    return 0;
}

int setupRequest(uint8_t *frame, int pduLength)
{
    uint8_t *param = frame + putJobHeader(frame, 0, 8, 0);
    param[0] = FunctionSetup;
    param[1] = 0x00;
    putBe16(param + 2, 1);   // parallel jobs, calling
    putBe16(param + 4, 1);   // parallel jobs, called
    putBe16(param + 6, pduLength);
    return SetupRequestSize;
}

int checkSetupAnswer(const uint8_t *pdu, int len, int *pduLength)
{
    int paramLen = 0;
    int dataLen = 0;
    const int header = checkAckHeader(pdu, len, 0, &paramLen, &dataLen);
    if (header == S7Error::PlcRefused)
        return S7Error::NegotiatePdu | EPROTO;
    if (header != 0 || paramLen != 8 || pdu[AckHeader] != FunctionSetup)
        return S7Error::NegotiatePdu | EPROTO;
    const int confirmed = be16(pdu + AckHeader + 6);
    if (confirmed < MinPdu)
        return S7Error::NegotiatePdu | EPROTO;
    // Never more than asked for: our buffers are sized by the request.
    *pduLength = confirmed < RequestedPdu ? confirmed : RequestedPdu;
    return 0;
}

int readRequest(uint8_t *frame, uint16_t ref, const Piece *pieces, int count)
{
    const int paramLen = 2 + ReadItem * count;
    uint8_t *param = frame + putJobHeader(frame, ref, paramLen, 0);
    param[0] = FunctionRead;
    param[1] = uint8_t(count);
    for (int i = 0; i < count; ++i)
        putItem(param + 2 + ReadItem * i, pieces[i]);
    return DataHeader + JobHeader + paramLen;
}

int writeRequest(uint8_t *frame, uint16_t ref, const Piece &target, const uint8_t *data)
{
    const int paramLen = 2 + ReadItem;
    const int dataLen = AnswerItemHeader + target.amount;
    uint8_t *param = frame + putJobHeader(frame, ref, paramLen, dataLen);
    param[0] = FunctionWrite;
    param[1] = 1;
    putItem(param + 2, target);
    uint8_t *item = param + paramLen;
    item[0] = 0x00;
    // Bytes travel with their length in bits, characters as an octet string in bytes.
    if (target.wordLen == S7WLChar) {
        item[1] = 0x09;
        putBe16(item + 2, target.amount);
    } else {
        item[1] = 0x04;
        putBe16(item + 2, target.amount * 8);
    }
    std::memcpy(item + AnswerItemHeader, data, size_t(target.amount));
    return DataHeader + JobHeader + paramLen + dataLen;
}

int itemResult(uint8_t returnCode)
{
    switch (returnCode) {
    case 0xFF:
        return 0;
    case 0x05:
        return S7Error::AddressOutOfRange;
    case 0x0A:
        return S7Error::ItemNotAvailable;
    case 0x03:
        return S7Error::AccessDenied;
    default:
        return S7Error::ItemRefused;
    }
}

int checkReadAnswer(const uint8_t *pdu, int len, uint16_t ref, const Piece *pieces, int count)
{
    int paramLen = 0;
    int dataLen = 0;
    if (const int header = checkAckHeader(pdu, len, ref, &paramLen, &dataLen))
        return header;
    const uint8_t *param = pdu + AckHeader;
    if (paramLen != 2 || param[0] != FunctionRead || param[1] != count)
        return Malformed;
    const uint8_t *data = param + paramLen;
    // Every item is checked before any byte of the answer reaches a caller buffer.
    int pos = 0;
    for (int pass = 0; pass < 2; ++pass) {
        pos = 0;
        for (int i = 0; i < count; ++i) {
            if (pos + AnswerItemHeader > dataLen)
                return Malformed;
            const uint8_t *item = data + pos;
            pos += AnswerItemHeader;
            if (item[0] != 0xFF) {
                if (pass == 1 && *pieces[i].result == 0)
                    *pieces[i].result = itemResult(item[0]);
                continue;
            }
            const int bytes = answerBytes(item[1], be16(item + 2));
            if (bytes != pieces[i].amount || pos + bytes > dataLen)
                return Malformed;
            if (pass == 1)
                std::memcpy(pieces[i].dest, item + AnswerItemHeader, size_t(bytes));
            pos += bytes;
            // An odd item is followed by a fill byte, unless it is the last.
            if ((bytes & 1) != 0 && i + 1 < count)
                ++pos;
        }
    }
    return pos <= dataLen ? 0 : Malformed;
}

int checkWriteAnswer(const uint8_t *pdu, int len, uint16_t ref)
{
    int paramLen = 0;
    int dataLen = 0;
    if (const int header = checkAckHeader(pdu, len, ref, &paramLen, &dataLen))
        return header;
    const uint8_t *param = pdu + AckHeader;
    if (paramLen != 2 || param[0] != FunctionWrite || param[1] != 1 || dataLen != 1)
        return Malformed;
    return itemResult(param[2]);
}

} // namespace S7Pdu
