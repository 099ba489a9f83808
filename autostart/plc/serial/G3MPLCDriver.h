#ifndef G3MPLCDRIVER_H
#define G3MPLCDRIVER_H

#include "PLCBaseDriver.h"

#include <QtCore/QByteArray>

// The byte form of the older series' programming protocol, spoken over TCP
// by the G3M controllers with Ethernet. A request is a 7-byte header
// (sequence number, 0x00, 0x64, the length of the body, 0xFF) and a body:
// STX, the command bytes and fields, ETX and the 16-bit sum of the bytes
// between STX and ETX, multi-byte fields most significant byte first. An
// answer is a block of a length fixed by the request, in the same form: its
// byte 8 says whether the controller took the request (0xF1, 0xF2, 0xF4 and
// 0xF5 are refusals), byte 9 echoes the command. An answer is used only when
// it carries the request's sequence number and its sum checks; a stale or
// damaged one is a failed try.
class G3MPLCDriver : public PLCBaseDriver
{
public:
    static constexpr char kStx = 0x02;
    static constexpr char kEtx = 0x03;
    static constexpr int kHeaderLength = 7;
    // Program and element chunks travel in pieces of this many bytes.
    static constexpr int kChunk = 236;

    // One whole request: the header with `sequence`, STX, `command`, ETX and
    // the sum.
    static QByteArray frame(quint16 sequence, const QByteArray &command);
    // The body of a control code's command (slot 18), without STX, ETX and
    // sum; empty for codes that are no table command.
    static QByteArray controlCommand(int code);

    bool identify() override;
    int readRunState() override;
    bool stop() override;
    bool run() override;
    bool prepare(int count, const quint8 *password) override;
    bool setUploadPassword(const quint8 *bytes, int length) override;
    int login(const quint8 *bytes, int length) override;
    int areaVariant(int type) override;
    bool readParameters(quint8 *out92) override;
    bool readCheck() override;
    bool writeParameters(const quint8 *data, int length, int address) override;
    bool writeChunk(const quint8 *data, int length, int address, const char *prefix) override;
    bool writeWords(const quint8 *data, int count, int address) override;
    bool areaMarker(int code) override;
    bool writeArea(const quint8 *data, int length, int address, int type) override;
    bool query(const char *frame, int length, int *value) override;
    bool setFlag(bool on) override;
    bool sendFrame(const char *frame, int length) override;
    int control(int code) override;

private:
    // What an answer must say beyond its form: byte 8 not `refusal` (0: any
    // but the refusal marks), byte 9 `echo` (-1: anything).
    struct Expect
    {
        int length;
        int refusal;
        int echo;
    };

    // Sends `request` (header and body) and reads an answer of
    // `expect.length` bytes, read again up to `reads` times while it is short;
    // the answer when it is whole and checks, else empty.
    QByteArray exchange(const QByteArray &request, const Expect &expect, int reads = 1);
    // exchange() of `command` wrapped under a new sequence number, `tries` times.
    QByteArray ask(const QByteArray &command, const Expect &expect, int tries);
    // An answer whose status byte (10) is 1.
    bool askAccepted(const QByteArray &command, const Expect &expect, int tries);
    bool tableCommand(const QByteArray &command);
    bool setupBodies(const quint8 *data, int length);
    bool writeTries(const quint8 *data, int length, int address, const QByteArray &prefix);
    QByteArray readBlock(int count, int reads);
    static bool answerChecks(const QByteArray &request, const QByteArray &answer, const Expect &expect);
};

#endif
