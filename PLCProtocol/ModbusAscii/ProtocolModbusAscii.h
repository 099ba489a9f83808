#ifndef PROTOCOLMODBUSASCII_H
#define PROTOCOLMODBUSASCII_H

#include "ProtocolModbusRtu.h"

// Modbus ASCII master on a serial line: the driver "MODBUS ASCII" and the
// base of the Delta ASCII devices. The areas, functions and PDU codec are
// those of the RTU device; a frame is ":", the station and PDU as upper-case
// hexadecimal pairs, the LRC as one more pair, carriage return, line feed.
//
// An answer is taken only when it is one such line: ":" first, CR LF last,
// an even number of hexadecimal digits between, a matching LRC and the
// request's station and function. Anything else fails with code 0.
class ProtocolModbusAscii : public ProtocolModbusRtu
{
public:
    enum : int {
        // Characters of a frame beyond two per PDU byte: ":", station, LRC, CR LF.
        TextOverhead = 7,
        MaxTextFrame = 2 * (ModbusPdu::MaxPduLength + 2) + 3
    };

    explicit ProtocolModbusAscii(int id);
    ~ProtocolModbusAscii() override;

    int protocolId() const override;
    void changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    // Longitudinal redundancy check: the two's complement of the byte sum.
    static quint8 lrc(const unsigned char *bytes, int len);
    // Hexadecimal pairs back to bytes; -1 for an odd count or a character
    // that is not a hexadecimal digit.
    static int hexToBytes(const unsigned char *text, int len, unsigned char *out);
    // The bytes of a text frame without its LRC (station first): -1 unless
    // the text is one well-formed line whose LRC matches.
    static int frameBytes(const unsigned char *text, int len, unsigned char *out);

protected:
    // Makes the frame's request the text of a binary frame (station and PDU).
    static void setTextFrame(UDRuntime::AbstractCmd *cmd, const unsigned char *binary, int len);

private:
    // Moves the line that ends at the first CR LF at or after `from` to the
    // buffer's start; its length, or 0 while no complete line is there.
    static int takeLine(unsigned char *buffer, int from, int received);
};

#endif
