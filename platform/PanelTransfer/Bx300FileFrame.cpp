/*
 * Writes and reads the frames of the controller's file transfer. Each request builder encodes its
 * own fields and hands them to build(), which adds the header, CRC and end mark and gives the
 * length to send. Replies go the other way: readFrame() gathers header and rest from the driver
 * and lets check() judge the whole. Frames share no state; FileCrc32 alone carries a running
 * value, across the blocks of one file.
 */
#include "Bx300FileFrame.h"

#include "BaseDriver.h"
#include "DataChecker.h"
#include "TransferReads.h"

#include <QtCore/QDeadlineTimer>

#include <cstring>

int Bx300FileFrame::build(uchar *out, int capacity, quint16 service, quint16 function, const void *payload,
                          int payloadLength)
{
    // The length is bounded before it is added to kOverhead, so the sum cannot overflow and the
    // value fits the 16-bit length field.
    if (!out || payloadLength < 0 || payloadLength > 0xFFFF || capacity < kOverhead + payloadLength
        || (payloadLength > 0 && !payload))
        return -1;
    out[0] = StartMark;
    putBe16(out + 1, 1);
    putBe16(out + 3, service);
    putBe16(out + 5, function);
    putBe16(out + 7, quint16(payloadLength));
    // The builders below lay their payload in place already.
    if (payloadLength > 0 && payload != out + kHeaderSize)
        std::memmove(out + kHeaderSize, payload, size_t(payloadLength));
    // With a 4-byte payload the CRC sits at 13 and 14, the end mark at 15, and 16 is returned.
    const int crcAt = kHeaderSize + payloadLength;
    const quint16 crc = quint16(DataChecker::crc16(out, unsigned(crcAt)));
    out[crcAt] = uchar(crc);
    out[crcAt + 1] = uchar(crc >> 8);
    out[crcAt + 2] = EndMark;
    return crcAt + kTrailerSize;
}

int Bx300FileFrame::start(uchar *out, int capacity, quint32 fileSize, const QByteArray &name)
{
    // Room is tested here because the payload is written before build() makes its own test; the
    // name's length must fit one byte.
    if (name.size() > 255 || capacity < kOverhead + 5 + name.size())
        return -1;
    // The payload is laid in place; build() then only adds the frame around it.
    uchar *p = out + kHeaderSize;
    putBe32(p, fileSize);
    p[4] = uchar(name.size());
    std::memcpy(p + 5, name.constData(), size_t(name.size()));
    return build(out, capacity, Download, DownloadStart, p, 5 + name.size());
}

int Bx300FileFrame::data(uchar *out, int capacity, const void *block, int length)
{
    // The block's own 2-byte length counts as payload, so a block holds at most 65533 bytes.
    if (length < 0 || length > 0xFFFF - 2 || capacity < kOverhead + 2 + length)
        return -1;
    uchar *p = out + kHeaderSize;
    putBe16(p, quint16(length));
    if (length > 0)
        std::memmove(p + 2, block, size_t(length));
    return build(out, capacity, Download, DownloadData, p, 2 + length);
}

int Bx300FileFrame::end(uchar *out, int capacity, quint32 fileCrc)
{
    uchar word[4];
    putBe32(word, fileCrc);
    return build(out, capacity, Download, DownloadEnd, word, 4);
}

int Bx300FileFrame::finish(uchar *out, int capacity)
{
    uchar word[4];
    putBe32(word, kFinishValue);
    return build(out, capacity, Download, DownloadFinish, word, 4);
}

int Bx300FileFrame::open(uchar *out, int capacity, const QByteArray &path)
{
    if (path.size() > 255 || capacity < kOverhead + 1 + path.size())
        return -1;
    uchar *p = out + kHeaderSize;
    p[0] = uchar(path.size());
    std::memcpy(p + 1, path.constData(), size_t(path.size()));
    return build(out, capacity, Upload, UploadOpen, p, 1 + path.size());
}

int Bx300FileFrame::read(uchar *out, int capacity, quint32 first, quint32 last)
{
    uchar words[8];
    putBe32(words, first);
    putBe32(words + 4, last);
    return build(out, capacity, Upload, UploadRead, words, 8);
}

int Bx300FileFrame::close(uchar *out, int capacity)
{
    return build(out, capacity, Upload, UploadClose, nullptr, 0);
}

Bx300FileFrame::Check Bx300FileFrame::check(const uchar *frame, int length, int maxPayload, int *frameLength)
{
    if (length < 1)
        return NeedMore;
    if (frame[0] != StartMark)
        return BadStart;
    if (length < kHeaderSize)
        return NeedMore;
    const int payloadBytes = payloadLength(frame);
    // Refused before more bytes are asked for: an oversized length field would otherwise keep the
    // caller waiting for them.
    if (payloadBytes > maxPayload)
        return TooLong;
    const int total = kOverhead + payloadBytes;
    if (length < total)
        return NeedMore;
    const int crcAt = kHeaderSize + payloadBytes;
    const quint16 crc = quint16(DataChecker::crc16(frame, unsigned(crcAt)));
    if (frame[crcAt] != uchar(crc) || frame[crcAt + 1] != uchar(crc >> 8))
        return BadCrc;
    if (frame[crcAt + 2] != EndMark)
        return BadEnd;
    if (frameLength)
        *frameLength = total;
    return Whole;
}

int Bx300FileFrame::readFrame(BaseDriver &driver, uchar *buffer, int capacity, int maxPayload, int timeoutMs)
{
    if (!buffer || capacity < kOverhead)
        return -3;
    // One deadline covers both reads: of 1000 ms, a header that took 300 leaves 700 for the rest.
    const QDeadlineTimer deadline(qMax(timeoutMs, 0));
    const int head = TransferReads::readExactly(driver, buffer, kHeaderSize, timeoutMs);
    if (head < 0)
        return -6;
    // Tested before the short-header case, so a wrong first byte gives -2 even when fewer than 9
    // bytes came.
    if (head > 0 && buffer[0] != StartMark)
        return -2;
    if (head < kHeaderSize)
        return -1;
    const int payloadBytes = payloadLength(buffer);
    // Must come before the second read, which writes payload and trailer into the buffer.
    if (payloadBytes > maxPayload || kOverhead + payloadBytes > capacity)
        return -3;
    const int rest = payloadBytes + kTrailerSize;
    const int got = TransferReads::readExactly(driver, buffer + kHeaderSize, rest, int(qMax<qint64>(deadline.remainingTime(), 0)));
    if (got < 0)
        return -6;
    if (got < rest)
        return -1;
    int total = 0;
    switch (check(buffer, kHeaderSize + rest, maxPayload, &total)) {
    case Whole:
        return total;
    case BadCrc:
        return -4;
    case BadEnd:
        return -5;
    // Start mark, size limit and completeness were settled above, so no other result is expected
    // here.
    default:
        return -1;
    }
}

void FileCrc32::add(const void *data, int length)
{
    if (length > 0)
        m_running = DataChecker::crc32(m_running, data, unsigned(length), false);
}

quint32 FileCrc32::value() const
{
    // The final inversion leaves m_running as it is, so more blocks may follow. A fresh object
    // with no data gives 0.
    return ~m_running;
}

void FileCrc32::reset()
{
    m_running = DataChecker::kCrc32Start;
}
