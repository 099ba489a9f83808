#ifndef MCFRAMECODEC_H
#define MCFRAMECODEC_H

#include <array>
#include <atomic>
#include <cstdint>

// Parameters of an MC protocol codec, in the order the controller's frames
// carry them. The defaults are those of a 4E ASCII codec for a MELSEC-Q/L
// CPU reached directly (network 0, PC 255, own station).
struct McParams
{
    enum Coding : int { Ascii = 1, Binary = 2 };
    enum FrameType : int { Frame1E = 1, Frame3E = 3, Frame4E = 4 };

    uint16_t format = 1;
    uint16_t reserved = 0;
    uint8_t networkNo = 0;
    uint8_t pcNo = 0xFF;
    uint16_t moduleIo = 0x03FF;
    uint8_t stationNo = 0;
    int coding = Ascii;
    int frameType = Frame4E;
    int series = 1;           // 1 MELSEC-Q/L device format, 2 iQ-R device format
    uint16_t reserved2 = 0;
    uint32_t monitorTimer = 10000;   // milliseconds
};

// One parsed answer. For an answer with an end code other than 0 the data is
// empty and the error fields tell which request the controller refused.
struct McAnswer
{
    uint16_t subheader = 0;
    uint16_t serial = 0;
    uint8_t network = 0;
    uint8_t pc = 0;
    uint16_t moduleIo = 0;
    uint8_t station = 0;
    int dataLength = 0;
    int endCode = 0;
    uint8_t errorNetwork = 0;
    uint8_t errorPc = 0;
    uint16_t errorModuleIo = 0;
    uint8_t errorStation = 0;
    uint16_t errorCommand = 0;
    uint16_t errorSubcommand = 0;
    int dataSize = 0;
};

// A row of the controller's device tables.
struct McDevice
{
    enum Kind : int { Bit = 1, Word = 3 };
    enum Radix : int { Decimal = 2, Hex = 3 };

    const char *name;
    const char *asciiCode;
    uint16_t code;
    int kind;
    int radix;
};

// Builds MC protocol requests (1E, 3E and 4E frames, ASCII or binary codes)
// into a buffer of its own and parses their answers. Plain C++: it owns no
// link and takes no lock, so one codec serves one polling thread; only the 4E
// serial number is shared by every codec.
class McFrameCodec
{
public:
    enum : int { FrameSize = 4096 };
    enum Result : int { UnknownDevice = -1, NotBitDevice = -2, TooLarge = -3 };

    explicit McFrameCodec(const McParams &params = McParams());

    const McParams &params() const { return m_params; }

    // Position of `name` in the device table of the codec's frame type, -1 when absent.
    int findDevice(const char *name) const;
    // Requests; the result is the request's length or a Result below 0.
    int buildRead(const char *name, uint32_t start, int points);
    int buildBitWrite(const char *name, uint32_t start, int points, const uint8_t *data);
    int buildWordWrite(const char *name, uint32_t start, int byteCount, const uint8_t *data);
    // Copies the last request out; the number of bytes copied.
    int copyFrame(uint8_t *destination, int length) const;
    const uint8_t *frame() const { return m_frame.data(); }
    int frameLength() const { return m_length; }
    uint16_t serial() const { return m_serial; }

    // True when `answer` parses as an answer of the codec's frame type and
    // coding; its data (binary, words little-endian) is then moved to the
    // start of `answer`. Nothing beyond `length` is read.
    bool parseAnswer(uint8_t *answer, int length, McAnswer &out) const;

    // Serial number of the next 4E request (wraps from 65535 to 0).
    static uint16_t nextSerial();
    // Where the serial numbers go on (for a fresh link or a test).
    static void seedSerial(uint16_t last);

    static const McDevice *table3E(int *rows);
    static const McDevice *table1E(int *rows);

private:
    const McDevice *device(const char *name) const;
    bool ascii() const { return m_params.coding == McParams::Ascii; }
    bool wide() const { return m_params.series == 2; }
    void begin(uint16_t command, uint16_t subcommand, int oneECommand);
    void putDevice(const McDevice &d, uint32_t start, int points);
    void finish();
    void putByte(uint8_t v);
    void put16(uint16_t v);
    void putHex(uint32_t v, int digits, bool upper);
    void putDecimal(uint32_t v, int digits);
    void putText(const char *text);
    bool fits(int more) const { return m_length + more <= FrameSize - 1; }

    McParams m_params;
    std::array<uint8_t, FrameSize> m_frame;
    int m_length = 0;
    int m_lengthField = -1;   // where the request data length goes
    uint16_t m_serial = 0;

    static std::atomic<uint16_t> s_serial;
};

#endif
