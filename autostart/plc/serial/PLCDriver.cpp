/*
 * Turns each download step into a framed hex-text command and judges the controller's reply. Most
 * operations go through handshake(), then writeAll() of a frame(), then either one reply byte or a
 * block read by readBlock(). send() bundles this for commands that are merely acknowledged, and
 * sendTries() repeats the whole exchange, handshake included. Operations that fetch data read a
 * block instead and decode it. The series flag selects between command texts, so it must be set
 * before the first command; m_linkUp keeps the result of the latest handshake.
 */
#include "PLCDriver.h"

#include "BaseDriver.h"
#include "PlcWaits.h"

#include <QtCore/QThread>

#include <algorithm>

namespace {

QByteArray asciiHex4(int value)
{
    return QByteArray::number(value & 0xFFFF, 16).rightJustified(4, '0').toUpper();
}

QByteArray asciiHex2(int value)
{
    return QByteArray::number(value & 0xFF, 16).rightJustified(2, '0').toUpper();
}

QByteArray asciiHexData(const quint8 *data, int length)
{
    return QByteArray(reinterpret_cast<const char *>(data), length).toHex().toUpper();
}

// Eight password bytes in hex: a shorter one padded with zero bytes, never
// read past its end.
QByteArray asciiPassword(const quint8 *bytes, int length)
{
    quint8 padded[8] = {};
    // Null or empty input leaves sixteen '0' characters; bytes after the eighth are dropped.
    if (bytes && length > 0)
        std::copy(bytes, bytes + qMin(length, 8), padded);
    return asciiHexData(padded, 8);
}

// A hex digit pair's value; -1 for anything else.
int asciiHexByte(char high, char low)
{
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    const int h = digit(high);
    const int l = digit(low);
    return (h < 0 || l < 0) ? -1 : (h << 4) | l;
}

quint8 asciiSum8(const char *bytes, int length)
{
    // The sum wraps modulo 256, which is why two hex digits are enough to carry it.
    quint8 sum = 0;
    for (int i = 0; i < length; ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return sum;
}

// An answer frame: STX, hex text, ETX, sum; the text when it checks.
QByteArray asciiAnswerText(const QByteArray &answer)
{
    const int n = answer.size();
    // Four bytes are the least a frame can have: STX, ETX and two sum digits, with no text between
    // them.
    if (n < 4 || answer.at(0) != PLCDriver::kStx || answer.at(n - 3) != PLCDriver::kEtx)
        return QByteArray();
    // The sum covers the text and ETX but not STX. A sum field that is not hex gives -1, which
    // can't equal an 8-bit sum, so it is rejected here too.
    if (asciiHexByte(answer.at(n - 2), answer.at(n - 1)) != asciiSum8(answer.constData() + 1, n - 3))
        return QByteArray();
    return answer.mid(1, n - 4);
}

void asciiPause(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

const char *asciiAreaQuery(int type)
{
    switch (type) {
    case 1: return "E300000044B4C43FF";
    case 2: return "E3000000442444DFF";
    case 3: return "E30000004485445FF";
    case 4: return "E300000044D4143FF";
    case 5: return "E300000044E4F43FF";
    default: return nullptr;
    }
}

} // namespace

QByteArray PLCDriver::frame(const QByteArray &command)
{
    QByteArray out;
    out.reserve(command.size() + 4);
    out.append(kStx).append(command).append(kEtx);
    // For "E72560" the characters and ETX add up to 0x14C, so the frame ends in "4C".
    out.append(asciiHex2(asciiSum8(out.constData() + 1, out.size() - 1)));
    return out;
}

bool PLCDriver::writeAll(const QByteArray &bytes)
{
    return m_link && m_link->write(bytes.constData(), bytes.size()) == bytes.size();
}

QByteArray PLCDriver::readBlock(int count)
{
    QByteArray got;
    if (!m_link)
        return got;
    got.resize(count);
    int have = 0;
    // The link may deliver an answer in pieces, so reading goes on until the count is reached. A
    // read that brings nothing ends it, and callers recognise a time-out by the short result.
    while (have < count) {
        const int n = m_link->read(got.data() + have, count - have);
        if (n <= 0)
            break;
        have += n;
    }
    got.truncate(have);
    return got;
}

bool PLCDriver::handshake()
{
    asciiPause(10);
    m_linkUp = false;
    if (!m_link)
        return false;
    // Leftover input from an earlier exchange must go before the ENQ, or its first byte would be
    // taken for the acknowledge.
    m_link->flush(BaseDriver::FlushInput);
    if (!writeAll(QByteArray(1, kEnq)))
        return false;
    const QByteArray answer = readBlock(1);
    m_linkUp = answer.size() == 1 && answer.at(0) == kAck;
    return m_linkUp;
}

// Sends no ENQ itself: a caller that needs the handshake must do it first, as send() does.
bool PLCDriver::sendFrame(const char *command, int length)
{
    if (!command || length < 0 || !writeAll(frame(QByteArray(command, length))))
        return false;
    asciiPause(20);
    const QByteArray answer = readBlock(1);
    return answer.size() == 1 && answer.at(0) == kAck;
}

bool PLCDriver::send(const QByteArray &command)
{
    return handshake() && sendFrame(command.constData(), command.size());
}

bool PLCDriver::sendTries(const QByteArray &command, int tries)
{
    for (int i = 0; i < tries; ++i) {
        if (send(command))
            return true;
    }
    return false;
}

bool PLCDriver::identify()
{
    for (int i = 0; i < 3; ++i) {
        if (handshake() && writeAll(frame("00E0202"))) {
            readBlock(8); // the controller's identity text; not used
            return true;
        }
    }
    return false;
}

int PLCDriver::readRunState()
{
    m_runState = -1;
    const QByteArray command = "E00" + QByteArray(m_is3Series ? "8C00" : "01C0") + "01";
    if (!handshake() || !writeAll(frame(command)))
        return m_runState;
    // Six bytes are STX, two hex digits, ETX and two sum digits. Only the second digit decides:
    // '9' is running, 'A' is stopped, and anything else leaves the state at -1.
    const QByteArray answer = readBlock(6);
    const QByteArray text = asciiAnswerText(answer);
    if (text.size() == 2) {
        if (text.at(1) == '9')
            m_runState = 1;
        else if (text.at(1) == 'A')
            m_runState = 0;
    }
    return m_runState;
}

bool PLCDriver::stop()
{
    return send(m_is3Series ? "E72560" : "E7250E");
}

bool PLCDriver::run()
{
    // The first row is for the other series, the second for the 3 series. The three commands go
    // out in order, each with up to three tries, and a step that fails ends the sequence so that
    // later ones are not sent.
    const char *const steps[2][3] = { { "E8250E", "E7230E", "E7240E" }, { "E82560", "E72360", "E72460" } };
    const auto &step = steps[m_is3Series ? 1 : 0];
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            asciiPause(PlcWaits::ms(PlcWaits::RunStep));
        bool done = false;
        for (int t = 0; t < 3 && !done; ++t) {
            if (t > 0)
                asciiPause(100);
            done = send(step[i]);
        }
        if (!done)
            return false;
    }
    return true;
}

bool PLCDriver::prepare(int, const quint8 *)
{
    // Only the 3 series needs a command here; for the others this succeeds without touching the
    // link.
    return !m_is3Series || sendTries("E7250E", 4);
}

bool PLCDriver::setUploadPassword(const quint8 *bytes, int length)
{
    // No password to set counts as success, and nothing is sent.
    if (length == 0)
        return true;
    if (!bytes || length < 0)
        return false;
    const QByteArray password = asciiPassword(bytes, length);
    return sendTries("DEC800008" + password, 3) && sendTries("DEB800008" + password, 3);
}

int PLCDriver::login(const quint8 *bytes, int length)
{
    const QByteArray password = asciiPassword(bytes, length);
    const QByteArray request = frame("DEC800808" + password);
    for (int i = 0; i < 3; ++i) {
        if (!handshake() || !writeAll(request))
            continue;
        const QByteArray answer = readBlock(1);
        // Any reply byte ends the tries and is returned raw, so the caller must tell kAck from
        // kNak itself; -1 means that no try brought a byte.
        if (answer.size() == 1)
            return quint8(answer.at(0));
    }
    return -1;
}

int PLCDriver::areaVariant(int type)
{
    const char *request = asciiAreaQuery(type);
    int value = -1;
    if (!request || !query(request, int(qstrlen(request)), &value))
        return -1;
    return value;
}

bool PLCDriver::readHexArea(const QByteArray &command, int bytes, quint8 *out)
{
    if (!handshake() || !writeAll(frame(command)))
        return false;
    // Each data byte takes two characters and the frame adds four, so 64 bytes need a 132-byte
    // answer.
    const QByteArray text = asciiAnswerText(readBlock(2 * bytes + 4));
    if (text.size() != 2 * bytes)
        return false;
    const QByteArray data = QByteArray::fromHex(text);
    // fromHex() skips characters that are not hex digits, so a damaged text shows up as too few
    // bytes. `out` is written only after this check.
    if (data.size() != bytes)
        return false;
    std::copy(data.cbegin(), data.cend(), out);
    return true;
}

bool PLCDriver::readParameters(quint8 *out92)
{
    // The 92 bytes come in two reads: 0x40 bytes from 8000, then 0x1C from 8040. If the second
    // fails, the first 64 bytes of the buffer are already overwritten.
    return out92 && readHexArea("E01800040", 64, out92) && readHexArea("E0180401C", 28, out92 + 64);
}

bool PLCDriver::readCheck()
{
    return handshake() && writeAll(frame("E0180002E")) && readBlock(132).size() == 132;
}

bool PLCDriver::writeParameters(const quint8 *data, int length, int address)
{
    // The length field has two hex digits, hence the limit of 0xFF.
    return data && length > 0 && length <= 0xFF && send("E11" + asciiHex4(address) + asciiHex2(length) + asciiHexData(data, length));
}

bool PLCDriver::writeChunk(const quint8 *data, int length, int address, const char *prefix)
{
    if (!data || !prefix || length <= 0 || length > 0xFF || !handshake())
        return false;
    if (!writeAll(frame(prefix + asciiHex4(address) + asciiHex2(length) + asciiHexData(data, length))))
        return false;
    // Writing into the program area takes the controller a while: up to
    // five reads, 100 ms apart while nothing comes (an acknowledge that is
    // there is taken at once, not after a pause).
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            asciiPause(100);
        const QByteArray answer = readBlock(1);
        // The first byte settles the matter: anything but an acknowledge fails at once, without
        // using the remaining reads.
        if (answer.size() == 1)
            return answer.at(0) == kAck;
    }
    return false;
}

bool PLCDriver::writeWords(const quint8 *data, int count, int address)
{
    // `count` is in units of two bytes, so `data` must hold twice that many.
    return data && count > 0 && count <= 0x7F && send("E10" + asciiHex4(address) + asciiHex2(count) + asciiHexData(data, 2 * count));
}

bool PLCDriver::areaMarker(int code)
{
    QByteArray marker;
    switch (code) {
    case 1: marker = "X"; break;
    case 2: marker = "Y"; break;
    case 4:
    case 12: marker = "R"; break;
    case 5: marker = "5"; break;
    case 6: marker = "7"; break;
    case 7: marker = QByteArray(1, char(0x40)); break;
    case 8: marker = "B"; break;
    case 9: marker = "500"; break;
    case 10: marker = "501"; break;
    case 13: marker = QByteArray(1, char(0x60)); break;
    case 14: marker = "b"; break;
    default: marker = "P"; break;
    }
    return sendTries("E3" + marker, 3);
}

bool PLCDriver::writeArea(const quint8 *data, int length, int address, int type)
{
    const char *prefix = nullptr;
    switch (type) {
    case 1:
    case 5: prefix = "E3Q"; break;
    case 2: prefix = "E36"; break;
    case 3: prefix = "E3A"; break;
    case 4: prefix = "501"; break;
    case 6: prefix = "E3a"; break;
    default: return false;
    }
    if (!data || length < 0)
        return false;
    constexpr int kChunk = 64;
    // 150 bytes go out as 64, 64 and 22, at offsets 0, 64 and 128. Each piece has three tries; if
    // one fails for good, the pieces before it stay written. A length of zero succeeds without
    // sending.
    for (int done = 0; done < length; done += kChunk) {
        const int n = qMin(kChunk, length - done);
        bool sent = false;
        for (int t = 0; t < 3 && !sent; ++t)
            sent = writeChunk(data + done, n, address + done, prefix);
        if (!sent)
            return false;
    }
    return true;
}

bool PLCDriver::query(const char *request, int length, int *value)
{
    if (!request || length < 0 || !value || !handshake() || !writeAll(frame(QByteArray(request, length))))
        return false;
    const QByteArray answer = readBlock(16);
    // A refusal is a valid answer here and reports 0; only a missing or unreadable answer returns
    // false.
    if (!answer.isEmpty() && answer.at(0) == kNak) {
        *value = 0;
        return true;
    }
    if (answer.size() < 13)
        return false;
    const int low = asciiHexByte(answer.at(9), answer.at(10));
    const int high = asciiHexByte(answer.at(11), answer.at(12));
    if (low < 0 || high < 0)
        return false;
    // The low byte comes first. Digits "0502" give 0x0205 = 517, which falls in the 512 to 767
    // range and becomes 6; 770 becomes 2, and values below 512 stay as they are.
    int v = low | (high << 8);
    if (v >= 768)
        v -= 768;
    else if (v >= 512)
        v -= 511;
    *value = v;
    return true;
}

bool PLCDriver::setFlag(bool on)
{
    return send(QByteArray(on ? "E7" : "E8") + (m_is3Series ? "7660" : "760E"));
}

int PLCDriver::control(int code)
{
    if (code == 4) {
        setFlag(true);
    } else if (code == 7) {
        setFlag(false);
        sendTries("B", 3);
    }
    // The result is 0 for every code and does not tell whether the commands were acknowledged.
    return 0;
}
