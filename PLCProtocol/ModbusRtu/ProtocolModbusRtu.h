#ifndef PROTOCOLMODBUSRTU_H
#define PROTOCOLMODBUSRTU_H

#include "BlockFrameDevice.h"
#include "ModbusPdu.h"

// Modbus RTU master on a serial line: the driver "MODBUS" and the base of
// every serial Modbus-family device. Tags of the areas 32 to 41 become
// Modbus requests (station, PDU, CRC); answers are read byte by byte, found
// among stray bytes, checked and handed to the engine in host byte order.
class ProtocolModbusRtu : public UDRuntime::BlockFrameDevice
{
public:
    enum { AreaCount = 10, FirstArea = 32 };

    explicit ProtocolModbusRtu(int id);
    ~ProtocolModbusRtu() override;

    bool setProperty(const char *name, const QVariant &value) override;
    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    void changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station) override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                 bool flag) override;
    int deviceType() const override;
    int protocolId() const override;

    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    // Modbus area, wire start address and the most elements a request may
    // reach from there. Derived devices translate their own areas here.
    virtual bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                               int &limit) const;

    // The silent-interval delay (ms) used for "commDelay" and
    // "responseDelay" when they are set to 0; 0 when the line settings
    // give none (no transport, no baud rate).
    int defaultSerialDelay() const;

    // The area table of this driver: `hmiStart` differs between variants.
    static bool modbusAreaInfo(quint32 area, int hmiStart, AddrTypeInfo &info);

    // Modbus RTU checksum, stored low byte first behind the frame.
    static bool crcMatches(const unsigned char *frame, int len);
    static void appendCrc(unsigned char *frame, int len);

protected:
    // Whether a tag is planned in a container of its own.
    virtual bool needsOwnContainer(const UDRuntime::TagNode *tag) const;

    // Station and request PDU of a frame into out (room for
    // ModbusPdu::MaxPduLength + 1 bytes); *answerPduLength receives the
    // PDU length of the expected answer. A quantity beyond the area's limit
    // is cut to it when cutToLimit is set, else the frame is refused; write
    // data gets the tag's byte order when swapWriteData is set. Returns the
    // length written, -1 when the frame has no request.
    int buildRequest(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool cutToLimit,
                     bool swapWriteData, unsigned char *out, int *answerPduLength) const;
    // The frame of an answer to a request of at least requestBytes: station,
    // function (or its exception) and CRC. Its length, or -1 when unsound.
    static int answerFrameLength(const UDRuntime::AbstractCmd *cmd, const unsigned char *answer, int len,
                                 int requestBytes);
    // Decodes an answer whose framing is already checked: request and answer
    // from their station byte on, pduLength bytes of answer PDU. The data
    // goes to dest in host order (dest may be the answer itself).
    bool decodeFrame(const UDRuntime::AbstractCmd *cmd, const unsigned char *request, const unsigned char *answer,
                     int pduLength, unsigned char *dest, int *code) const;
    // The data of a byte-reversed read (Modbus area 37) into dest: wire
    // holds len data bytes in the order received; dest already holds them
    // in register order.
    virtual void placeReversedData(const UDRuntime::AbstractCmd &cmd, const unsigned char *wire, int len,
                                   unsigned char *dest) const;

private:
    // The answer or exception frame that the last of `received` bytes
    // completes, moved to the buffer's start: its length, or 0.
    int findFrame(const UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int received) const;
};

#endif
