/*
 * Writes a loaded project file into a controller over a serial or network link. loadFile() must
 * succeed first; download() then identifies the controller, stops it if the operator agrees,
 * passes the password check and hands over to serialTransfer() or networkTransfer(). Both send
 * parameters, program, element data and element tables in that order. Questions, progress and
 * errors all go through the EventHandler, and the steps share m_map for the file's sections,
 * m_variant for the controller's table variants and m_reported, which lets one error through per
 * download.
 */
#include "DownEngine.h"

#include "BaseDriver.h"
#include "PLCBaseDriver.h"
#include "PlcWaits.h"

#include <QtCore/QThread>
#include <QtCore/QtEndian>

#include <cstring>
#include <utility>
#include <functional>

namespace {

// Blocks the calling thread; its event loop handles nothing during the wait.
void enginePause(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

// The element-table sections of types 1 to 5.
constexpr int kEngineTableSection[6] = { 0, 10, 11, 12, 15, 14 };

quint16 engineSwap16(quint16 value)
{
    return quint16((value >> 8) | (value << 8));
}

// Sends `length` bytes in chunks through `send(chunk, size, address)`, three
// tries a chunk, the address advancing by the chunk's size.
bool engineInChunks(const uchar *data, int length, int address, int chunk, const std::function<bool(const uchar *, int, int)> &send,
              const std::function<void()> &sent)
{
    // With 150 bytes and a chunk of 64, this sends 64, 64 and 22 bytes at address +0, +64 and
    // +128. A chunk that fails three times ends the transfer, with the earlier chunks already
    // written. A length of 0 succeeds without sending.
    for (int done = 0; done < length; done += chunk) {
        const int n = qMin(chunk, length - done);
        bool ok = false;
        for (int t = 0; t < 3 && !ok; ++t)
            ok = send(data + done, n, address + done);
        if (!ok)
            return false;
        sent();
    }
    return true;
}

} // namespace

void DownEngine::setPassword(const char *password)
{
    // Clearing first pads a short password with zeros, and a null pointer just clears it. A
    // password that fills the array has no terminating zero.
    std::memset(m_password, 0, sizeof m_password);
    if (password)
        std::memcpy(m_password, password, strnlen(password, sizeof m_password));
}

bool DownEngine::loadFile(uchar *data, int length, bool scrambled)
{
    // The buffer is kept by pointer, not copied, so it must stay valid until the download is over.
    // After a failure m_data is null, which download() reports as code 2.
    m_data = data;
    m_size = length;
    if (!data || length <= 0) {
        m_data = nullptr;
        return false;
    }
    // Unscrambling changes the caller's buffer itself and must precede the load, which reads the
    // plain sections.
    if (scrambled)
        FileMapV10::unscramble(data, length);
    if (!m_map.load(data, length)) {
        m_data = nullptr;
        return false;
    }
    return true;
}

bool DownEngine::fail(int code, const char *text)
{
    // A link that stopped answering says more than the step it broke.
    const int value = (m_driver && !m_driver->linkUp()) ? 1 : code;
    // The first report wins, so a precise error from an inner step is not replaced by its caller's
    // general one. The return value is false in either case, which lets callers write return
    // fail(...).
    if (m_handler && !m_reported)
        m_handler->handle(Error, value, text);
    m_reported = true;
    return false;
}

void DownEngine::report(int stage)
{
    // Weights are in hundredths of a percent. With weight 1428, count 3 and stage 50, the base is
    // 4284, the stage adds 714, and 4998 / 100 reports 49.
    const int base = m_progressWeight * m_progressCount;
    int value = (base + m_progressWeight * qMin(stage, 100) / 100) / 100;
    if (base > 10000 || value >= 100)
        value = 100;
    if (m_handler)
        m_handler->handle(Progress, value, "");
}

QByteArray DownEngine::model() const
{
    // The model is a 12-byte field at offset 12 that need not end in a zero; a full field is taken
    // whole.
    const QByteArray field(reinterpret_cast<const char *>(m_data) + 12, 12);
    const int end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

bool DownEngine::download(BaseDriver *link, EventHandler *handler)
{
    m_handler = handler;
    m_reported = false;
    if (!m_data)
        return fail(2, "down file not opened");
    // A link that is already open is used as it is. No path in this method closes it.
    if (!link || !m_driver || !(link->isOpen() || link->open()))
        return fail(3, "device not opened");
    if (m_map.versionDigit() <= '0')
        return fail(4, "ladrimax version err");
    const QByteArray fileModel = model();
    // The series is taken from the file's model name and set before the controller is identified.
    // Over a network, files of other series are refused.
    m_driver->setIs3Series(fileModel.contains("G3M") || fileModel.contains("G3N"));
    m_driver->setLink(link);
    if (networkMode() && !m_driver->is3Series())
        return fail(5, "down file not G3M type");

    // Seven shares of 1428 make 9996, just under the 10000 that stands for the whole bar.
    m_progressWeight = 1428;
    m_progressCount = 0;
    step();
    if (!m_driver->identify())
        return fail(5, "error plc type");
    step();
    const int state = m_driver->readRunState();
    report(50);
    if (state == -1)
        return fail(6, "can not get PLC status");
    const bool wasRunning = state == 1;
    if (wasRunning) {
        // Declining, or having no handler to ask, ends the download without an Error event.
        if (!m_handler || m_handler->handle(AskStop, 0, "") == 0)
            return false;
        if (!m_driver->stop())
            return fail(7, "can not stop PLC");
    }
    step();
    if (!m_driver->prepare(0, nullptr))
        return fail(9, "can not config PLC");
    enginePause(20);
    step();

    const FileMapV10::Section uploadPassword = m_map.section(3);
    // Without this section both the write and the long wait are skipped. The wait is 8000 ms when
    // the model is exactly G2M or G1M and 2000 ms otherwise.
    if (uploadPassword.length > 0) {
        if (!m_driver->setUploadPassword(uploadPassword.start, int(uploadPassword.length)))
            return fail(10, "set upload password err");
        const bool older = fileModel == "G2M" || fileModel == "G1M";
        enginePause(PlcWaits::ms(older ? PlcWaits::PasswordSettleOld : PlcWaits::PasswordSettle));
    }
    step();
    if (!checkPassword())
        return false;
    step();
    if (!(networkMode() ? networkTransfer() : serialTransfer()))
        return false;

    m_progressCount = 10000;
    report(100);
    // The restart is offered just when this download stopped the controller. Declining it leaves
    // the controller stopped and still counts as success.
    if (!wasRunning || !m_handler || m_handler->handle(AskRun, 0, "") == 0)
        return true;
    return m_driver->run() || fail(8, "");
}

bool DownEngine::checkPassword()
{
    // A login without a password asks whether one is needed. The two links answer with different
    // codes: 1 or 6 lets the download go on, 0 or 37 leads to the password question. A code not
    // listed ends the download without an Error event.
    const int first = m_driver->login(nullptr, 0);
    if (networkMode()) {
        switch (first) {
        case 1: return true;
        case 2: return fail(12, "password err max count, PLC locked!");
        case 3: return fail(14, "input password when PLC is running");
        case 0: return passwordLoop(1, 0, 2);
        default: return false;
        }
    }
    switch (first) {
    case 6: return true;
    case 21: return fail(13, "password frame err!");
    case 22: return fail(14, "input password when PLC is running");
    case 53: return fail(12, "password err max count, PLC locked!");
    case 37: return passwordLoop(6, 37, 53);
    default: return false;
    }
}

bool DownEngine::passwordLoop(int accepted, int wrong, int locked)
{
    int ask = 0;
    for (;;) {
        // The handler must have passed the entry to setPassword() by the time it returns, because
        // the login below reads m_password. The first question carries 0; after a wrong password
        // it carries 11. The loop ends on acceptance, a lock or a declined question.
        if (!m_handler || m_handler->handle(AskPassword, ask, "") == 0)
            return false;
        const int code = m_driver->login(reinterpret_cast<const quint8 *>(m_password), 8);
        if (code == accepted)
            return true;
        if (code == locked)
            return fail(12, "password err max count, PLC locked!");
        if (code == wrong)
            ask = 11;
    }
}

void DownEngine::queryVariants()
{
    for (int type = 1; type <= 5; ++type) {
        // A negative answer becomes variant 0. Types without a section in the file are not queried
        // and keep their old value.
        if (m_map.section(kEngineTableSection[type]).length > 0)
            m_variant[type] = quint16(qMax(0, m_driver->areaVariant(type)));
    }
}

bool DownEngine::serialTransfer()
{
    // Sections missing from the file are skipped. Unlike the network path, this one goes on
    // whatever control() returns.
    queryVariants();
    report(20);
    enginePause(20);
    if (m_map.section(2).length > 0 && !parameterStep())
        return fail(15, "down system config err");
    report(40);
    m_driver->control(4);
    if (m_map.section(1).length > 0 && !userProgram())
        return fail(16, "PLC user program");
    report(60);
    m_driver->control(7);
    enginePause(20);
    if (m_map.section(5).length > 0 && !elementData())
        return fail(17, "PLC soft element");
    report(80);
    if (!elementTables())
        return fail(18, "PLC common config");
    return true;
}

bool DownEngine::networkTransfer()
{
    // Here a refused control() ends the transfer, so the order of these commands is part of the
    // protocol with the controller.
    if (!m_driver->control(1))
        return fail(15, "down CONTROL_DOWNLOAD_BEGIN config err");
    queryVariants();
    report(20);
    enginePause(20);
    if (!m_driver->control(23))
        return fail(15, "down START_UPLOAD config err");
    if (m_map.section(2).length > 0 && !parameterStep())
        return fail(15, "down system config err");
    if (!m_driver->control(4))
        return fail(16, "down START_DOWNLOAD config err");
    report(40);
    enginePause(20);
    // There is no length test as on the serial path: a file without a program section fails in
    // userProgram().
    if (!userProgram())
        return fail(16, "PLC user program");
    if (!m_driver->control(7))
        return fail(16, "down DOWNLOAD_DATA_END config err");
    if (!m_driver->control(6))
        return fail(16, "down DOWNLOAD_END config err");
    report(60);
    if (m_map.section(5).length > 0 && !elementData())
        return fail(17, "PLC soft element");
    report(80);
    enginePause(20);
    // Asked again now that the program and element data are written, since the variant picks which
    // table entry is sent.
    queryVariants();
    if (!elementTables())
        return fail(18, "PLC common config");
    if (!m_driver->control(22))
        return fail(18, "PLC CONTROL_DOWNLOAD_END element");
    return true;
}

void DownEngine::changeParameters(uchar *record) const
{
    // Patches just the fields the file defines; the other bytes of the controller's own record go
    // back as they were read. A size value of 8000 stores 8 in byte 0.
    const FileMapV10::SystemConfig &c = m_map.config();
    const auto put16 = [record](int at, int value) { qToLittleEndian<quint16>(quint16(value), record + at); };
    record[0] = uchar(c.sizeValue / 1000);
    uchar mask = 0;
    const FileMapV10::Section modules = m_map.section(7);
    if (model() == "G3M" && modules.length >= 4) {
        const quint32 count = qFromLittleEndian<quint32>(modules.start);
        // One bit per module: 3 modules give (1 << 3) - 1 = 7. A count of 0 or above 4 gives 0.
        mask = (count >= 1 && count <= 4) ? uchar((1u << count) - 1) : 0;
    }
    record[44] = mask;
    put16(48, c.range[1] + 2048);
    put16(50, c.range[2] + 2048);
    put16(52, c.range[3]);
    put16(54, c.range[4]);
    for (int i = 5; i <= 8; ++i)
        put16(56 + 2 * (i - 5), c.range[i] + 3584);
    put16(64, c.range[9] * 2);
    put16(66, c.range[10] * 2);
    // An extraB of 2 stores 2 * 1000 + 29096 = 31096. Below, a size of 8000 with extraA 2 stores
    // (8000 - 1000 + 48) * 2 = 14096. Zero in either field stores zero.
    put16(72, c.extraB ? c.extraB * 1000 + 29096 : 0);
    record[74] = uchar(c.extraB);
    put16(76, c.extraA ? (c.sizeValue - c.extraA * 500 + 48) * 2 : 0);
    record[78] = uchar(c.extraA);
    // A value from 0 to 15 replaces the whole byte, so 3 gives 0x83. Otherwise the top bit and low
    // four bits are cleared and bits 4 to 6 are kept.
    if (c.optionB >= 0 && c.optionB < 16)
        record[80] = uchar(0x80 + c.optionB);
    else
        record[80] &= 0x70;
    record[81] = c.optionA ? uchar(record[81] | 0x40) : uchar(record[81] & ~0x40);
}

bool DownEngine::parameterStep()
{
    uchar record[92] = {};
    bool read = false;
    for (int t = 0; t < 3 && !read; ++t)
        read = m_driver->readParameters(record);
    m_driver->control(2);
    m_driver->control(3);
    // Written back whole: without the controller's own record there is
    // nothing sound to write.
    if (!read)
        return false;
    changeParameters(record);
    const auto write = [this, &record](int from, int length, int address) {
        for (int t = 0; t < 3; ++t) {
            if (m_driver->writeParameters(record + from, length, address))
                return true;
        }
        return false;
    };
    if (networkMode()) {
        if (!m_driver->control(4))
            return fail(15, "down START_DOWNLOAD config err");
        // The network takes the 92 bytes in one write. The serial path below splits them into 64
        // and 28, the second part at 0x8000 + 64 = 0x8040.
        if (!write(0, 92, 0x8000))
            return false;
        m_driver->control(5);
        m_driver->control(6);
        uchar check[92];
        m_driver->readParameters(check);
    } else {
        if (!write(0, 64, 0x8000) || !write(64, 28, 0x8040))
            return false;
        m_driver->readCheck();
    }
    const FileMapV10::Section presets = m_map.section(6);
    if (presets.length <= 2)
        return true;
    // The stored count is capped by the entries that fit: a section of 20 bytes holds (20 - 2) / 6
    // = 3, even if the count says 5.
    const int count = qMin<int>(qFromLittleEndian<quint16>(presets.start), int((presets.length - 2) / 6));
    for (int i = 0; i < count; ++i) {
        if (!sendPreset(presets.start + 2 + 6 * i))
            return false;
    }
    return true;
}

bool DownEngine::sendPreset(const uchar *entry)
{
    // An entry is six bytes: kind, device letter, then address and value, both little-endian.
    const int kind = entry[0];
    const char device = char(entry[1]);
    const quint16 address = qFromLittleEndian<quint16>(entry + 2);
    const quint16 value = qFromLittleEndian<quint16>(entry + 4);
    const bool bit = kind == 1;
    // A wide value takes four bytes with a zero upper half. Those zeros go before the value in the
    // big-endian network frame and after it in the little-endian serial one.
    const bool wide = !bit && ((kind & 0x38) || (device == 'C' && address > 199));
    QByteArray frame;
    if (networkMode()) {
        frame = QByteArray::fromHex(bit ? "02A4D4" : "02A4DA") + QByteArray(5, '\0') + char(0x04);
        frame.append(char(address >> 8)).append(char(address & 0xFF));
        if (wide)
            frame.append(QByteArray(2, '\0'));
        frame.append(char(value >> 8)).append(char(value & 0xFF));
    } else {
        const bool is3 = m_driver->is3Series();
        int mapped = address;
        // On the 3 series M10 maps to 0x40CA and D100 to 200 + 0x4180 = 0x4248. Other device
        // letters keep their address.
        if (device == 'M')
            mapped = is3 ? address + 0x40C0 : engineSwap16(quint16(address - 0x1140));
        else if (device == 'D')
            mapped = is3 ? address * 2 + 0x4180 : address + (address < 8256 ? 0xCF80 : 0xEF80);
        // The mask drops a carry: D8256 on an older series gives 0x10FC0 and is sent as 0FC0.
        const QByteArray at = QByteArray::number(mapped & 0xFFFF, 16).rightJustified(4, '0').toUpper();
        if (bit) {
            frame = (value == 1 ? "E7" : "E8") + at;
        } else {
            QByteArray bytes;
            bytes.append(char(value & 0xFF)).append(char(value >> 8));
            if (wide)
                bytes.append(QByteArray(2, '\0'));
            // D100 = 0x1234 on the 3 series becomes E10, 4248, 02 and 3412: command, address, byte
            // count and data with the low byte first.
            frame = "E10" + at + QByteArray::number(bytes.size(), 16).rightJustified(2, '0').toUpper() + bytes.toHex().toUpper();
        }
    }
    for (int t = 0; t < 3; ++t) {
        if (m_driver->sendFrame(frame.constData(), frame.size()))
            return true;
    }
    return false;
}

bool DownEngine::writeChunks(const uchar *data, int length, int address, int chunk, const char *prefix, bool swapPairs)
{
    QByteArray swapped;
    return engineInChunks(
        data, length, address, chunk,
        [&](const uchar *from, int n, int at) {
            if (!swapPairs)
                return m_driver->writeChunk(from, n, at, prefix);
            // The swap is done on a copy, so the loaded file stays unchanged and a retry starts
            // from the same bytes. An odd last byte stays in place: 1, 2, 3 becomes 2, 1, 3.
            swapped = QByteArray(reinterpret_cast<const char *>(from), n);
            char *bytes = swapped.data();
            for (int i = 0; i + 1 < n; i += 2)
                std::swap(bytes[i], bytes[i + 1]);
            return m_driver->writeChunk(reinterpret_cast<const uchar *>(swapped.constData()), n, at, prefix);
        },
        [] {});
}

bool DownEngine::userProgram()
{
    const FileMapV10::Section program = m_map.section(1);
    if (program.length < 14)
        return false;
    // The code's length is at offset 10 of a 14-byte head and the code follows it. The check above
    // keeps the subtraction below from wrapping.
    const quint32 length = qFromLittleEndian<quint32>(program.start + 10);
    if (length > program.length - 14)
        return false;
    if (networkMode())
        return writeChunks(program.start + 14, int(length), 0, 236, "\x02\xA1\xA2", true);
    const bool is3 = m_driver->is3Series();
    return writeChunks(program.start + 14, int(length), is3 ? 0 : 0x805C, 64, is3 ? "E1A" : "E11", false);
}

bool DownEngine::elementArea(const uchar *from, int length, int address, const char *serialPrefix, const char *netPrefix)
{
    const int chunk = networkMode() ? 236 : 64;
    m_progressCount = 0;
    // The bar starts over for each area. For 1000 bytes over serial there are 16 chunks, the
    // weight is 10000 / 17 = 588, and sixteen shares come to 94 percent.
    m_progressWeight = 10000 / ((length + chunk - 1) / chunk + 1);
    const auto sent = [this] {
        step();
        report(0);
    };
    // Over the network the given address is not used; offsets start at 0 and the prefix tells the
    // areas apart.
    if (networkMode())
        return engineInChunks(from, length, 0, chunk,
                        [this, netPrefix](const uchar *d, int n, int at) { return m_driver->writeChunk(d, n, at, netPrefix); }, sent);
    if (serialPrefix)
        return engineInChunks(from, length, address, chunk,
                        [this, serialPrefix](const uchar *d, int n, int at) { return m_driver->writeChunk(d, n, at, serialPrefix); }, sent);
    return engineInChunks(from, length, address, chunk,
                    [this](const uchar *d, int n, int at) { return m_driver->writeWords(d, n / 2, at); }, sent);
}

bool DownEngine::elementData()
{
    const FileMapV10::Section data = m_map.section(5);
    // The head is 17 little-endian numbers, 68 bytes. The first three switch the blocks below on;
    // the others used here are the bounds of their ranges.
    if (data.length < 68)
        return false;
    quint32 h[17];
    for (int i = 0; i < 17; ++i)
        h[i] = qFromLittleEndian<quint32>(data.start + 4 * i);
    // Each range must lie inside the section: the indexes come from the file.
    const auto range = [&data](quint32 offset, qint64 first, qint64 last, qint64 scale, const uchar **from, int *length) {
        // Bounds 0 and 200 at scale 2 give 400 bytes. The 64-bit difference turns reversed bounds
        // into a negative length, which is refused; equal bounds pass and send nothing.
        const qint64 n = (last - first) * scale;
        if (n < 0 || offset + n > data.length)
            return false;
        *from = data.start + offset;
        *length = int(n);
        return true;
    };
    const uchar *from = nullptr;
    int length = 0;
    if (h[0]) {
        if (!range(68, h[3], h[4], 2, &from, &length) || !elementArea(from, length, 0x4000, nullptr, "\x02\xA1\xAB\x01"))
            return false;
        // This second block goes out over serial only. Its address lies 2000 above 0x4000, just as
        // its offset 2068 lies 2000 after 68.
        if (!networkMode()
            && (!range(2068, h[5], h[6], 2, &from, &length) || !elementArea(from, length, 0x47D0, nullptr, nullptr)))
            return false;
    }
    if (h[1] && (!range(17092, h[9], h[10], 1, &from, &length) || !elementArea(from, length, 0, "E16", "\x02\xA1\xAB\x02")))
        return false;
    if (h[2] && (!range(24772, h[15], h[16], 1, &from, &length) || !elementArea(from, length, 0, "E16", "\x02\xA1\xAB\x03")))
        return false;
    return true;
}

bool DownEngine::writeEntry(int section, int type)
{
    // Type 6 has a single fixed choice, entry 0; the other types use the variant the controller
    // reported. A variant the file does not hold makes the step fail.
    const int index = type == 6 ? 0 : m_variant[type];
    FileMapV10::Section entry;
    if (!m_map.variant(section, index, &entry))
        return false;
    const int address = (type == 2 && !networkMode()) ? 0xF000 : 0;
    return m_driver->writeArea(entry.start, int(entry.length), address, type);
}

bool DownEngine::elementTables()
{
    // Marker 1 opens the sequence and 2 closes it. Each table is framed by 2 * type + 1 and 2 *
    // type + 2, so type 3 sends 7 and 8. A failed write returns before the closing markers.
    m_driver->areaMarker(1);
    if (m_map.section(13).length > 0) {
        if (!writeEntry(13, 6))
            return false;
        m_driver->areaMarker(14);
    }
    for (int type = 1; type <= 5; ++type) {
        const int section = kEngineTableSection[type];
        if (m_map.section(section).length == 0)
            continue;
        // Over the network the variant is read once more right before its table is written.
        if (networkMode())
            m_variant[type] = quint16(qMax(0, m_driver->areaVariant(type)));
        m_driver->areaMarker(2 * type + 1);
        if (!writeEntry(section, type))
            return false;
        m_driver->areaMarker(2 * type + 2);
    }
    m_driver->areaMarker(2);
    return true;
}
