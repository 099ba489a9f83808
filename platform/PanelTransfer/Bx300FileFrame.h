#ifndef BX300FILEFRAME_H
#define BX300FILEFRAME_H

#include "PanelTransferGlobal.h"

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

class BaseDriver;

// The frame of the BX300 controller's file service (TCP), by which user
// files and programs go to the controller and come back:
//
//   0      1  0xCA
//   1      2  1
//   3      2  service: 5 download, 6 upload
//   5      2  function
//   7      2  payload length P
//   9      P  payload
//   9 + P  2  CRC-16/MODBUS of bytes 0 .. 8 + P, low byte first
//   11 + P 1  0xEA
//
// Multi-byte fields are most significant byte first (the CRC excepted).
// Frames are written field by field into the caller's buffer, so a transfer
// allocates nothing per block; the controller's answers are frames of the
// same form, read by their length field and checked whole.
class PANELTRANSFER_EXPORT Bx300FileFrame
{
public:
    Bx300FileFrame() = delete;

    enum : quint8 { StartMark = 0xCA, EndMark = 0xEA };
    enum Service : quint16 { Download = 5, Upload = 6 };
    enum Function : quint16 {
        // service 5
        DownloadStart = 5,
        DownloadData = 6,
        DownloadEnd = 7,
        DownloadFinish = 8,
        // service 6
        UploadOpen = 1,
        UploadRead = 3,
        UploadClose = 5
    };
    static constexpr int kHeaderSize = 9;
    static constexpr int kTrailerSize = 3;
    static constexpr int kOverhead = kHeaderSize + kTrailerSize;
    // The value of the finish frame (the controller's own).
    static constexpr quint32 kFinishValue = 1290;
    // Replies to the download frames and to the upload's open frame.
    static constexpr int kShortReplySize = 16;

    // Each builder writes one whole frame into `out` (at least
    // kOverhead + payload bytes) and returns its length, or -1 when it does
    // not fit or a field cannot hold the value.
    static int build(uchar *out, int capacity, quint16 service, quint16 function, const void *payload, int payloadLength);
    // Download: u32 file size, u8 name length, the name (at most 255 bytes).
    static int start(uchar *out, int capacity, quint32 fileSize, const QByteArray &name);
    // Download: u16 block length, the block.
    static int data(uchar *out, int capacity, const void *block, int length);
    // Download: the CRC-32 of the whole file.
    static int end(uchar *out, int capacity, quint32 fileCrc);
    static int finish(uchar *out, int capacity);
    // Upload: u8 path length, the path (at most 255 bytes).
    static int open(uchar *out, int capacity, const QByteArray &path);
    // Upload: the bytes first .. last (inclusive).
    static int read(uchar *out, int capacity, quint32 first, quint32 last);
    static int close(uchar *out, int capacity);

    enum Check { Whole, NeedMore, BadStart, TooLong, BadCrc, BadEnd };
    // Checks the `length` bytes at `frame` as one frame: Whole (the frame is
    // `*frameLength` bytes long), NeedMore, or why it is no frame. A payload
    // above `maxPayload` is TooLong before it is read.
    static Check check(const uchar *frame, int length, int maxPayload, int *frameLength = nullptr);
    static quint16 service(const uchar *frame) { return be16(frame + 3); }
    static quint16 function(const uchar *frame) { return be16(frame + 5); }
    static quint16 payloadLength(const uchar *frame) { return be16(frame + 7); }
    static const uchar *payload(const uchar *frame) { return frame + kHeaderSize; }
    // The 32-bit word of a reply at offset 9 (the status, or an upload's file size).
    static quint32 replyWord(const uchar *frame) { return be32(frame + kHeaderSize); }

    // Reads one frame into `buffer` (`capacity` bytes): its header, then its
    // payload and trailer as the length field says, the whole read within
    // `timeoutMs`. The frame's length, or a negative Check-like code:
    // -1 nothing or too little came, -2 no start mark, -3 payload above
    // `maxPayload` or `capacity`, -4 CRC, -5 end mark, -6 the link failed.
    static int readFrame(BaseDriver &driver, uchar *buffer, int capacity, int maxPayload, int timeoutMs);

    static quint16 be16(const uchar *p) { return quint16((p[0] << 8) | p[1]); }
    static quint32 be32(const uchar *p)
    {
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    }
    static void putBe16(uchar *p, quint16 v)
    {
        p[0] = uchar(v >> 8);
        p[1] = uchar(v);
    }
    static void putBe32(uchar *p, quint32 v)
    {
        p[0] = uchar(v >> 24);
        p[1] = uchar(v >> 16);
        p[2] = uchar(v >> 8);
        p[3] = uchar(v);
    }
};

// The CRC-32 of IEEE 802.3 (zlib's) of a file sent block by block: add each
// block as it goes out, read the value at the end.
class PANELTRANSFER_EXPORT FileCrc32
{
public:
    void add(const void *data, int length);
    quint32 value() const;
    void reset();

private:
    quint32 m_running = 0xFFFFFFFFu;
};

#endif
