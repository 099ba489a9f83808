#ifndef REMOTECALLRECORDS_H
#define REMOTECALLRECORDS_H

#include <QtCore/QByteArray>
#include <QtCore/QtEndian>

// Payloads of the runtime server's named calls, written and read field by
// field (16-bit words, little-endian as on the panel). A payload shorter than
// its record reads as zeros beyond its end; bytes beyond the record are
// ignored.

// "mountStatus": the settings panel's record of removable disks and USB input
// devices: w0 USB disk, w1 SD card (bit 0 one came, bit 1 one went: 1
// mounted, 2 removed, 3 in and out within one scan, no change), w2 the USB
// input devices (low byte 1 one came, 2 one went; high byte 0), w3 to w6 the
// removals and insertions of USB disks and SD cards (for the register
// memory), w7 and w8 the removals and insertions of input devices.
struct tagMountStatus
{
    static constexpr int kWords = 9;
    static constexpr int kBytes = kWords * 2;

    quint16 w[kWords] = {};

    QByteArray toBytes() const
    {
        QByteArray bytes;
        bytes.reserve(kBytes);
        for (quint16 word : w)
            bytes.append(char(word & 0xFF)).append(char(word >> 8));
        return bytes;
    }
    static tagMountStatus fromBytes(const QByteArray &bytes)
    {
        QByteArray whole = bytes.left(kBytes);
        whole.append(QByteArray(kBytes - whole.size(), '\0'));
        tagMountStatus record;
        for (int i = 0; i < kWords; ++i)
            record.w[i] = qFromLittleEndian<quint16>(whole.constData() + 2 * i);
        return record;
    }
};

// "passthroughRequest": low byte the serial port (1 to 3 for COM1 to COM3,
// 4 Ethernet), high byte 1 to lend the port to the supervisor, 0 to take it
// back.
struct PassthroughRequest
{
    static constexpr int kBytes = 2;

    quint16 word = 0;

    int port() const { return word & 0xFF; }
    bool lend() const { return (word >> 8) != 0; }

    static PassthroughRequest make(int port, bool lend)
    {
        PassthroughRequest request;
        request.word = quint16((port & 0xFF) | (lend ? 0x100 : 0));
        return request;
    }
    QByteArray toBytes() const
    {
        QByteArray bytes;
        bytes.append(char(word & 0xFF)).append(char(word >> 8));
        return bytes;
    }
    static PassthroughRequest fromBytes(const QByteArray &bytes)
    {
        QByteArray whole = bytes.left(kBytes);
        whole.append(QByteArray(kBytes - whole.size(), '\0'));
        PassthroughRequest request;
        request.word = qFromLittleEndian<quint16>(whole.constData());
        return request;
    }
};

#endif
