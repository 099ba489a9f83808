#ifndef MODBUSPDU_H
#define MODBUSPDU_H

#include <QVector>
#include <QtGlobal>

#include <functional>

namespace UDRuntime {
class AbstractCmd;
class BlockFrameDevice;
class CMDContainer;
class CommunicationDevice;
class TagNode;
struct CmdMakeInfo;
}

// The Modbus request/answer codec shared by every Modbus-based device, serial
// and TCP alike. It knows nothing of the framing around the PDU (station and
// CRC, MBAP header, ASCII): the devices add that themselves.
//
// A plain record that lives on the stack for one build or one check.
struct ModbusPdu
{
    enum Kind {
        KindNone = -1,
        KindReadBits = 0,
        KindReadRegisters = 1,
        KindWriteSingleCoil = 2,
        KindWriteSingleRegister = 3,
        KindWriteMultipleCoils = 4,
        KindWriteMultipleRegisters = 5
    };

    // Modbus object areas, as area codes of a tag (printable characters).
    enum Area : quint8 {
        AreaCoils = 32,
        AreaDiscreteInputs = 33,
        AreaNoRequest34 = 34,
        AreaInputRegisters = 35,
        AreaHoldingRegisters = 36,
        AreaReversedRegisters = 37,   // holding registers, each four data bytes reversed
        AreaSingleWriteRegisters = 38, // holding registers written one at a time
        AreaNoRequest39 = 39,
        AreaSingleCoil = 40,
        AreaSingleInput = 41
    };

    enum : int {
        MaxPduLength = 253,      // a serial ADU is at most 256 bytes
        ExceptionPduLength = 2
    };

    bool swapQuads = false;
    quint8 function = 0;
    quint16 start = 0;
    quint16 quantity = 0;
    int kind = KindNone;
    int answerLength = 0; // PDU length of the expected answer, set by encode()

    // Function and kind of an area for a write (true) or a read (false).
    // False when the area has no request for that direction.
    static bool functionForArea(quint8 area, bool write, quint16 quantity, quint8 *function, int *kind);
    // Kind of a function code as seen in a request being checked.
    static int kindOfFunction(quint8 function);

    // Fills the record from a block: quantity from count and unit size, the
    // function from the area. False when the area has no function for it.
    bool setBlock(quint8 area, quint16 startAddress, int count, int unitSize, bool write);
    // The same from a planned frame (its count, unit size and operation).
    bool fromCommand(const UDRuntime::AbstractCmd &cmd, quint8 area, quint16 startAddress);

    // Request PDU length, -1 for an unknown kind.
    int pduLength() const;
    // Expected answer PDU length, -1 for an unknown kind.
    int expectedAnswerLength() const;
    bool isRead() const { return kind == KindReadBits || kind == KindReadRegisters; }

    // Writes the request PDU at out (room for pduLength() bytes) and sets
    // answerLength. Write data is little-endian host order; at most dataLen
    // bytes of it are used, missing bytes are sent as zero. Returns the PDU
    // length, or -1 when the kind is unknown, the quantity is 0 or the PDU
    // would be longer than MaxPduLength.
    int encode(unsigned char *out, const void *data, int dataLen);

    // Checks an answer PDU (answerLen bytes from the function byte on)
    // against the request PDU it answers, without touching any data.
    // Returns the number of data bytes of a read answer (0 for a write echo),
    // or -1 when the answer is refused; then *code holds -(exception code)
    // for an exception answer, 0 for a write echo mismatch and is left as it
    // came for any other fault of a read answer.
    int validateAnswer(const unsigned char *request, const unsigned char *answer, int answerLen, int *code) const;

    // validateAnswer, then the data of a read answer to dest in
    // little-endian host order (dest may overlap the answer as long as it
    // does not begin behind the answer's data). dest must hold
    // max(answerLen, 2) bytes. *code becomes the data length handed on.
    bool decodeAnswer(const unsigned char *request, const unsigned char *answer, int answerLen,
                      unsigned char *dest, int *code) const;

    // Register data between wire order and little-endian host order: each
    // pair swapped, or each group of four reversed while four bytes remain
    // when quads is set. src and dest may be the same or dest may lie before
    // src.
    static void convertRegisters(const unsigned char *src, unsigned char *dest, int len, bool quads);

    // The byte-reversed area: each tag of the frame's container gets its own
    // groups of four data bytes reversed, counted from the tag's first
    // register. wire holds len data bytes as received (frame offset 0 =
    // the frame's start); dest receives them at the same offsets. Parts of a
    // tag outside the frame's data are left alone.
    static void reverseTagQuads(const UDRuntime::AbstractCmd &cmd, const unsigned char *wire, int len,
                                unsigned char *dest);

    // Modbus numbers travel most significant byte first.
    static quint16 readBigEndian16(const unsigned char *p)
    {
        return static_cast<quint16>((p[0] << 8) | p[1]);
    }
    static void writeBigEndian16(unsigned char *p, quint16 value)
    {
        p[0] = static_cast<unsigned char>(value >> 8);
        p[1] = static_cast<unsigned char>(value & 0xFF);
    }

    // Address mapping of devices whose own areas are AddrTypeInfo rows:
    // bit areas become coils (32), word areas holding registers (36), at
    // protocolStart + (start - hmiStart); unit size 4 counts two registers.
    static bool standardModbusAddress(const UDRuntime::CommunicationDevice &device, const UDRuntime::AbstractCmd *cmd,
                                      quint8 &area, quint16 &start, int &limit);

    // Plans the tags of `info` into containers as every Modbus device does:
    // tags `ownContainer` picks get a container each, the others share one
    // until a tag does not fit. On failure nothing planned is kept.
    static bool planContainers(UDRuntime::BlockFrameDevice &device, const UDRuntime::CmdMakeInfo &info,
                               QVector<UDRuntime::CMDContainer *> &out, bool flag,
                               const std::function<bool(const UDRuntime::TagNode *)> &ownContainer);
};

#endif
