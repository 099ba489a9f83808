#ifndef PROTOCOLFX5UTCPASCII_H
#define PROTOCOLFX5UTCPASCII_H

#include "BlockFrameDevice.h"

// Mitsubishi FX5U over TCP with 3E ASCII frames of fixed layout (driver
// "Mitsubishi FX5U-ETHERNET(ASCII)", protocolId 50). Bit devices are read in
// words (a frame carries at most 255 points, bits counted in words) and
// written in bit units; the long counters and long index registers (areas
// 55 and 59) go one double word a frame. An answer must carry the length it
// announces and the data asked for; "C05F" (not supported) is a device-layer
// error, any other end code the controller's refusal.
class ProtocolFX5UTcpASCII : public UDRuntime::BlockFrameDevice
{
public:
    enum : int { MaxPoints = 255, AsciiWriteAnswer = 22, BinaryWriteAnswer = 11 };
    enum : int { Refused = -16, BadLength = -17, TooShort = -21, NotSupported = -22 };

    explicit ProtocolFX5UTcpASCII(int id);
    ~ProtocolFX5UTcpASCII() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool addTag2Container(const UDRuntime::TagNode *tag, const UDRuntime::CmdMakeInfo &info,
                          UDRuntime::CMDContainer *container) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

protected:
    virtual bool binary() const { return false; }
    static bool doubleWordArea(int area) { return area == 55 || area == 59; }

    // The frame's points and the write data in the tag's byte order; false when it cannot be built.
    struct Plan
    {
        int area = 0;
        int start = 0;
        int points = 0;
        int unitSize = 0;
        const unsigned char *data = nullptr;
        int dataLen = 0;
    };
    bool plan(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, Plan &out);

    unsigned char m_frame[64 + 8 * 4 * MaxPoints];
    unsigned char m_data[4 * MaxPoints + 4];
};

#endif
