#ifndef PROTOCOLYASKAWABASE_H
#define PROTOCOLYASKAWABASE_H

#include "BlockFrameDevice.h"

// What the Yaskawa MP devices share: register areas 32-36, UDP, frames held
// to 255 registers, and a reception that drops foreign datagrams until the
// answer comes or the time-out ends.
class ProtocolYaskawaBase : public UDRuntime::BlockFrameDevice
{
public:
    struct Area
    {
        int elements;
        int code;   // the MP23xx area code or the MP3000 area letter
    };

    explicit ProtocolYaskawaBase(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int deviceType() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;

protected:
    // The row of `area`, or null.
    virtual const Area *areaOf(int area) const = 0;
    // Whether a datagram can answer the frame's request at all.
    virtual bool matches(const UDRuntime::AbstractCmd *cmd, const unsigned char *answer, int len) const = 0;
    // The write data of a frame in `m_data` (2 x words bytes), else null.
    const unsigned char *copyData(const void *writeData, int writeLen, int words);

    unsigned char m_frame[30 + 2 * 255];
    unsigned char m_data[2 * 255];
};

#endif
