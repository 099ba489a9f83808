#ifndef PLCDRIVER_H
#define PLCDRIVER_H

#include "PLCBaseDriver.h"

#include <QtCore/QByteArray>

// The ASCII form of the older series' programming protocol on a serial line.
// Every exchange begins with an ENQ the controller acknowledges; a frame is
// STX, the command text, ETX and the two hex digits of its 8-bit sum; data
// bytes travel as two hex digits each.
class PLCDriver : public PLCBaseDriver
{
public:
    static constexpr char kStx = 0x02;
    static constexpr char kEtx = 0x03;
    static constexpr char kEnq = 0x05;
    static constexpr char kAck = 0x06;
    static constexpr char kNak = 0x15;

    // STX, the command, ETX and the sum of everything after STX.
    static QByteArray frame(const QByteArray &command);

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
    bool handshake();
    bool send(const QByteArray &command);
    bool sendTries(const QByteArray &command, int tries);
    bool writeAll(const QByteArray &bytes);
    // Reads until `count` bytes came or a read brought nothing.
    QByteArray readBlock(int count);
    bool readHexArea(const QByteArray &command, int bytes, quint8 *out);
};

#endif
