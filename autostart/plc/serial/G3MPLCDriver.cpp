/*
 * Talks to a controller in numbered binary frames: a command is wrapped by frame(), sent by
 * exchange(), and its answer collected by readBlock() and accepted only if answerChecks() passes.
 * An empty array stands for every kind of failure on this path. ask() adds the retries, and
 * askAccepted() also demands a 1 in byte 10 of the answer. Table data goes from writeArea()
 * through writeTries() to writeChunk(), piece by piece. The calls block, all drivers share one
 * sequence counter, and m_linkUp tells whether the last exchange brought any bytes at all, even
 * refused ones.
 */
#include "G3MPLCDriver.h"

#include "BaseDriver.h"

#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// One counter for every driver: a controller tells the answers of two
// panels' links apart by it. Atomic, as a test may run two drivers at once.
std::atomic<quint16> g3mSequence { 0 };

// Used only where the caller's Expect names no refusal status of its own; then any of these four
// rejects the answer.
constexpr quint8 kRefusalMarks[] = { 0xF1, 0xF2, 0xF4, 0xF5 };

// Every table command continues with these bytes before ETX.
const QByteArray &g3mTableTail()
{
    static const QByteArray tail = QByteArray::fromHex("FFFFFF0000");
    return tail;
}

// Adds the bytes between STX and ETX, both excluded, modulo 65536. The cast to quint8 matters:
// where char is signed, bytes from 0x80 up would otherwise be subtracted.
quint16 g3mSum(const char *bytes, int length)
{
    quint16 sum = 0;
    for (int i = 0; i < length; ++i)
        sum = quint16(sum + quint8(bytes[i]));
    return sum;
}

void g3mAppend16(QByteArray &out, int value)
{
    out.append(char((value >> 8) & 0xFF)).append(char(value & 0xFF));
}

// Eight password bytes: a shorter one padded with zeros, never read past its end.
QByteArray g3mPassword(const quint8 *bytes, int length)
{
    // Anything beyond eight bytes is cut off, and a null pointer gives eight zeros.
    QByteArray padded(8, '\0');
    if (bytes && length > 0)
        std::memcpy(padded.data(), bytes, size_t(qMin(length, 8)));
    return padded;
}

// The area names of the variant queries (type 7 exists in this form only).
QByteArray g3mAreaName(int type)
{
    switch (type) {
    case 1: return QByteArray::fromHex("4B4C43FF");
    case 2: return QByteArray::fromHex("42444DFF");
    case 3: return QByteArray::fromHex("485445FF");
    case 4: return QByteArray::fromHex("4D4143FF");
    case 5: return QByteArray::fromHex("4E4F43FF");
    case 7: return QByteArray::fromHex("545541FF");
    default: return QByteArray();
    }
}

// The command byte of an element table's chunks.
int g3mAreaCommand(int type)
{
    // Types 1 and 5 share a command byte. An unknown type gives -1, which writeArea() refuses
    // before anything is sent.
    switch (type) {
    case 1:
    case 5: return 0xAC;
    case 2: return 0xAD;
    case 3: return 0x11;
    case 4: return 0x13;
    case 6: return 0x14;
    default: return -1;
    }
}

} // namespace

// Seven header bytes (sequence, 00 64, body length, FF) come before STX, command, ETX and sum. For
// the seven-byte command A5 C0 FF FF FF 00 00 the body length is 11, the sum 0x0462 and the whole
// frame 18 bytes.
QByteArray G3MPLCDriver::frame(quint16 sequence, const QByteArray &command)
{
    QByteArray body;
    body.reserve(command.size() + 4);
    body.append(kStx).append(command).append(kEtx);
    g3mAppend16(body, g3mSum(command.constData(), command.size()));
    QByteArray out;
    out.reserve(kHeaderLength + body.size());
    g3mAppend16(out, sequence);
    out.append('\0').append(char(0x64));
    g3mAppend16(out, body.size());
    out.append(char(0xFF)).append(body);
    return out;
}

QByteArray G3MPLCDriver::controlCommand(int code)
{
    static const char *const table[] = {
        nullptr,  "A1A000", "A2B3FF", "A2B400", "A1A100", "A1A3FF", "A1A500", "A1A2FF", "A1ACAA", "A1AC00",
        "A1ACFF", "A1AD00", "A1ADFF", "A11100", "A111FF", "A11300", "A113FF", "A1AC00", "A1ACFF", "A11400",
        "A114FF", "A1ACCC", "A1A0FF", nullptr,  nullptr,  "A1AE00", "A1AEFF", nullptr,  "A1AB00", "A1ABFF",
    };
    // The empty places 23, 24 and 27 are codes that control() handles itself. The range test must
    // come first, as it guards the table index.
    if (code < 1 || code > 29 || !table[code])
        return QByteArray();
    return QByteArray::fromHex(table[code]) + g3mTableTail();
}

bool G3MPLCDriver::answerChecks(const QByteArray &request, const QByteArray &answer, const Expect &expect)
{
    const int n = answer.size();
    // The lower bound also keeps every fixed index below, and those counted back from the end,
    // inside the answer.
    if (n != expect.length || n < kHeaderLength + 4)
        return false;
    // The request's sequence number: an answer left from an earlier try is no answer.
    if (std::memcmp(answer.constData(), request.constData(), 3) != 0 || answer.at(3) != char(0x64)
        || quint8(answer.at(6)) != 0xFF)
        return false;
    // The length field counts what follows the header, so a 20-byte answer must say 13.
    if (((quint8(answer.at(4)) << 8) | quint8(answer.at(5))) != n - kHeaderLength)
        return false;
    if (answer.at(kHeaderLength) != kStx || answer.at(n - 3) != kEtx)
        return false;
    const quint16 sum = quint16((quint8(answer.at(n - 2)) << 8) | quint8(answer.at(n - 1)));
    if (sum != g3mSum(answer.constData() + kHeaderLength + 1, n - kHeaderLength - 4))
        return false;
    // A refusal named by the caller replaces the general list instead of adding to it: with 0xF5
    // given, a status of 0xF1 passes here. Callers that need more look at the status themselves.
    const quint8 status = quint8(answer.at(8));
    if (expect.refusal ? status == expect.refusal
                       : std::find(std::begin(kRefusalMarks), std::end(kRefusalMarks), status) != std::end(kRefusalMarks))
        return false;
    return expect.echo < 0 || quint8(answer.at(9)) == expect.echo;
}

QByteArray G3MPLCDriver::readBlock(int count, int reads)
{
    QByteArray got(count, Qt::Uninitialized);
    int have = 0;
    // Counts the empty reads of the whole answer and is not reset when bytes arrive, so a
    // trickling answer cannot hold the loop for ever. With a time-out of 1000 ms and 5 reads,
    // silence costs about 1800 ms: the first wait, then four pauses and four short waits.
    int empty = 0;
    const int patience = m_link->timeout();
    while (have < count && empty < reads) {
        const int n = m_link->read(got.data() + have, count - have);
        if (n < 0)
            break;
        if (n == 0) {
            // Writing a chunk takes the controller a while: look again, 100 ms
            // apart; the first look waited the whole time-out already, so a
            // silent controller costs one time-out a try, not five.
            if (++empty < reads) {
                QThread::msleep(100);
                m_link->setTimeout(qMin(patience, 100));
            }
            continue;
        }
        have += n;
    }
    // The shortened time-out must not outlive this answer, or the next exchange would give up too
    // early.
    if (m_link->timeout() != patience)
        m_link->setTimeout(patience);
    got.truncate(have);
    return got;
}

QByteArray G3MPLCDriver::exchange(const QByteArray &request, const Expect &expect, int reads)
{
    m_linkUp = false;
    if (!m_link || !m_link->isOpen())
        return QByteArray();
    // Bytes left from an earlier exchange would shift the fixed-length answer and make it fail the
    // checks.
    m_link->flush(BaseDriver::FlushInput);
    if (m_link->write(request.constData(), request.size()) != request.size())
        return QByteArray();
    const QByteArray answer = readBlock(expect.length, reads);
    // Set before the checks, so a refused or damaged answer still counts as a live link and only
    // silence does not.
    m_linkUp = !answer.isEmpty();
    return answerChecks(request, answer, expect) ? answer : QByteArray();
}

QByteArray G3MPLCDriver::ask(const QByteArray &command, const Expect &expect, int tries)
{
    for (int i = 0; i < tries; ++i) {
        // Each try gets a new sequence number, so a late answer to the first try is not taken for
        // the answer to the second. The counter wraps from 65535 to 0.
        const QByteArray answer = exchange(frame(g3mSequence.fetch_add(1), command), expect);
        if (!answer.isEmpty())
            return answer;
    }
    return QByteArray();
}

bool G3MPLCDriver::askAccepted(const QByteArray &command, const Expect &expect, int tries)
{
    for (int i = 0; i < tries; ++i) {
        // Asks with a single try, so that a valid answer without the 1 also uses up a try and the
        // command is sent again.
        const QByteArray answer = ask(command, expect, 1);
        if (!answer.isEmpty() && answer.at(10) == 1)
            return true;
    }
    return false;
}

bool G3MPLCDriver::identify()
{
    return !ask(QByteArray::fromHex("A5C0") + g3mTableTail(), { 51, 0xF5, 0xC0 }, 2).isEmpty();
}

int G3MPLCDriver::readRunState()
{
    // Reset first, so a failed query reports -1 and not the state read earlier.
    m_runState = -1;
    const QByteArray answer = ask(QByteArray::fromHex("A1A9") + g3mTableTail(), { 20, 0, 0xA9 }, 1);
    if (!answer.isEmpty() && quint8(answer.at(8)) == 0xA1 && (answer.at(10) == 0 || answer.at(10) == 1))
        m_runState = answer.at(10);
    return m_runState;
}

bool G3MPLCDriver::stop()
{
    const QByteArray answer = ask(QByteArray::fromHex("A5E5") + g3mTableTail(), { 20, 0, 0xE5 }, 1);
    // The status byte has to repeat the command's first byte; passing the refusal list alone is
    // not enough.
    return !answer.isEmpty() && quint8(answer.at(8)) == 0xA5;
}

bool G3MPLCDriver::run()
{
    const QByteArray answer = ask(QByteArray::fromHex("A5E4") + g3mTableTail(), { 20, 0, 0xE4 }, 1);
    return !answer.isEmpty() && quint8(answer.at(8)) == 0xA5;
}

bool G3MPLCDriver::prepare(int count, const quint8 *password)
{
    // The first command carries eight zero bytes; the one with the password follows only if that
    // was accepted and the caller has a password. The pointer must lead to eight readable bytes,
    // whatever count says.
    const Expect expect { 20, 0xF5, -1 };
    if (!askAccepted(QByteArray::fromHex("A5EEFF1800100008") + QByteArray(8, '\0'), expect, 2))
        return false;
    if (count <= 0 || !password)
        return true;
    return askAccepted(QByteArray::fromHex("A5EE001800100008") + g3mPassword(password, 8), expect, 2);
}

bool G3MPLCDriver::setUploadPassword(const quint8 *bytes, int length)
{
    // No password is a success with nothing sent, so the length is tested before the pointer.
    if (length == 0)
        return true;
    if (!bytes || length < 0)
        return false;
    const QByteArray password = g3mPassword(bytes, length);
    const Expect expect { 20, 0xF2, -1 };
    return askAccepted(QByteArray::fromHex("A2BB001800000008") + password, expect, 3)
           && askAccepted(QByteArray::fromHex("A2B5001800000008") + password, expect, 3);
}

int G3MPLCDriver::login(const quint8 *bytes, int length)
{
    const QByteArray answer = ask(QByteArray::fromHex("A1AA") + g3mPassword(bytes, length), { 20, 0xF1, 0xAA }, 3);
    // The answer's code is handed on for the caller to judge. As an unsigned byte it lies in 0 to
    // 255 and cannot be mistaken for the -1 of a missing answer.
    return answer.isEmpty() ? -1 : quint8(answer.at(10));
}

int G3MPLCDriver::areaVariant(int type)
{
    const QByteArray name = g3mAreaName(type);
    if (name.isEmpty())
        return -1;
    const QByteArray request = QByteArray::fromHex("A2B0") + QByteArray(5, '\0') + char(0x04) + name;
    int value = -1;
    return query(request.constData(), request.size(), &value) ? value : -1;
}

bool G3MPLCDriver::readParameters(quint8 *out92)
{
    if (!out92)
        return false;
    const QByteArray answer = ask(QByteArray::fromHex("A2B300100000005C"), { 111, 0xF2, 0xB3 }, 1);
    if (answer.isEmpty())
        return false;
    // The data follow the seven header bytes, STX and eight more bytes: 16 + 92 = 108, and ETX
    // with the sum fills the 111 asked for. On failure the caller's buffer stays untouched.
    std::memcpy(out92, answer.constData() + 16, 92);
    return true;
}

bool G3MPLCDriver::readCheck()
{
    return true;
}

bool G3MPLCDriver::writeParameters(const quint8 *data, int length, int)
{
    // The controller's parameter block is written whole at its own address.
    if (!data || length != 92)
        return false;
    const QByteArray command = QByteArray::fromHex("A1A300100000005C") + QByteArray(reinterpret_cast<const char *>(data), 92);
    return !ask(command, { 20, 0xF1, 0xA3 }, 1).isEmpty();
}

bool G3MPLCDriver::writeChunk(const quint8 *data, int length, int address, const char *prefix)
{
    // Address and length travel as 16-bit fields, so larger values are refused here instead of
    // being cut silently.
    if (!data || !prefix || prefix[0] != kStx || length <= 0 || length > 0xFFFF || address < 0 || address > 0xFFFF)
        return false;
    // Four prefix bytes (a shorter prefix ends in zeros), a zero byte, the
    // address and the length.
    char head[4] = {};
    std::memcpy(head, prefix, strnlen(prefix, sizeof head));
    // The prefix's STX is dropped because frame() puts its own in front.
    QByteArray command(head + 1, 3);
    command.append('\0');
    g3mAppend16(command, address);
    g3mAppend16(command, length);
    command.append(reinterpret_cast<const char *>(data), length);
    // The answer must echo the prefix's third byte, so 02 A1 AC 11 expects AC. Five empty reads
    // are allowed here, as the controller may still be writing; repeating the chunk is left to
    // writeTries().
    return !exchange(frame(g3mSequence.fetch_add(1), command), { 19, 0xF1, quint8(head[2]) }, 5).isEmpty();
}

bool G3MPLCDriver::writeWords(const quint8 *, int, int)
{
    return true;
}

bool G3MPLCDriver::areaMarker(int code)
{
    if (code < 1 || code > 14)
        return true;
    // Code 1 becomes control code 8 and code 2 becomes 21, while 3 to 14 run on as 9 to 20. Other
    // codes count as done with nothing sent.
    return control(code == 1 ? 8 : code == 2 ? 21 : code + 6) != 0;
}

bool G3MPLCDriver::tableCommand(const QByteArray &command)
{
    return !ask(command, { 19, 0, -1 }, 2).isEmpty();
}

// The two set-up commands a program's first table needs when its byte 29
// asks for them: fixed bodies carrying the table's bytes 30 and 31 at the
// same places of the body.
bool G3MPLCDriver::setupBodies(const quint8 *data, int length)
{
    // Places beyond the end of a short table read as zero.
    const auto at = [data, length](int i) { return i < length ? char(data[i]) : '\0'; };
    for (const char step : { char(0x21), char(0x22) }) {
        // These 29 bytes put the two appended ones at 29 and 30 of the command, which are 30 and
        // 31 once frame() has set STX before it.
        QByteArray command = QByteArray::fromHex("A1AC") + step + QByteArray(26, '\0');
        command[6] = char(0x04);
        command.append(at(30)).append(at(31));
        if (!tableCommand(command))
            return false;
    }
    return true;
}

bool G3MPLCDriver::writeTries(const quint8 *data, int length, int address, const QByteArray &prefix)
{
    for (int t = 0; t < 3; ++t) {
        if (writeChunk(data, length, address, prefix.constData()))
            return true;
    }
    return false;
}

bool G3MPLCDriver::writeArea(const quint8 *data, int length, int address, int type)
{
    const int command = g3mAreaCommand(type);
    if (command < 0 || !data || length < 0)
        return false;
    // The length test has to come before data[29] is read. The set-up commands go out ahead of the
    // first chunk, and if they fail no data is written.
    if (type == 1 && length > 29 && data[29] && !setupBodies(data, length))
        return false;
    QByteArray prefix = QByteArray::fromHex("02A1");
    prefix.append(char(command)).append(char(0x11));
    // The address advances with the byte offset and the last chunk may be shorter. A zero length
    // sends no chunk and succeeds; a failure midway leaves the chunks already accepted in place.
    for (int done = 0; done < length; done += kChunk) {
        if (!writeTries(data + done, qMin(kChunk, length - done), address + done, prefix))
            return false;
    }
    return true;
}

bool G3MPLCDriver::query(const char *request, int length, int *value)
{
    if (!request || length < 2 || !value)
        return false;
    const QByteArray command(request, length);
    // The second request byte is the echo expected back, hence the minimum length of two. The
    // value comes most significant byte first, so 01 02 gives 258.
    const QByteArray answer = ask(command, { 20, 0, quint8(command.at(1)) }, 1);
    if (answer.isEmpty()) {
        *value = 0;
        return false;
    }
    *value = (quint8(answer.at(10)) << 8) | quint8(answer.at(11));
    return true;
}

bool G3MPLCDriver::setFlag(bool)
{
    return true;
}

bool G3MPLCDriver::sendFrame(const char *request, int length)
{
    // The caller's frame begins with STX; ETX and the sum are ours.
    if (!request || length < 2 || request[0] != kStx)
        return false;
    const QByteArray answer = ask(QByteArray(request + 1, length - 1), { 19, 0xF4, -1 }, 1);
    // An answer that passes the checks is not yet a yes: bytes 11 to 13 must all be FF.
    return !answer.isEmpty() && answer.mid(11, 3) == QByteArray(3, char(0xFF));
}

int G3MPLCDriver::control(int code)
{
    switch (code) {
    case 23:
        if (!ask(QByteArray::fromHex("A2B1") + g3mTableTail(), { 23, 0xF2, 0xB1 }, 1).isEmpty())
            return 1;
        // If the own command of code 23 fails, the bare request of code 27 decides the result;
        // code 24 does the same.
        return control(27);
    case 24:
        if (!ask(QByteArray::fromHex("A5F1") + g3mTableTail(), { 20, 0xF5, 0xF1 }, 1).isEmpty())
            return 1;
        return control(27);
    case 27: {
        // No STX, no sum: twelve zero bytes under the header.
        QByteArray request = frame(0, QByteArray());
        // Only the header of the empty frame is kept. Its length field still says 4, for STX, ETX
        // and the sum, so its low byte is set to 12 below.
        request.truncate(kHeaderLength);
        request.append(QByteArray(12, '\0'));
        request[5] = char(12);
        for (int t = 0; t < 2; ++t) {
            // The number is written into the finished request for each try, because answerChecks()
            // compares it with the answer's.
            const quint16 sequence = g3mSequence.fetch_add(1);
            request[0] = char(sequence >> 8);
            request[1] = char(sequence & 0xFF);
            if (!exchange(request, { 19, 0, -1 }).isEmpty())
                return 1;
        }
        return 0;
    }
    default:
        break;
    }
    const QByteArray command = controlCommand(code);
    // A code without a command counts as done, so 0 is returned only when something was sent or
    // tried and failed.
    if (command.isEmpty())
        return 1;
    return tableCommand(command) ? 1 : 0;
}
