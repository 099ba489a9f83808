#ifndef PROTOCOLKOYOKBASE_H
#define PROTOCOLKOYOKBASE_H

#include "BlockFrameDevice.h"

// The Koyo K-sequence protocol on a serial line: the request blocks of
// KoyoFrames, their answers, and an enquiry before every container. A device
// of the family supplies the area table (tagPhysicalInfo for reads and word
// writes, bitWriteInfo for the one-bit writes).
class ProtocolKoyoKBase : public UDRuntime::BlockFrameDevice
{
public:
    explicit ProtocolKoyoKBase(int id);

    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
    // The area row of the one-bit writes of tag's area.
    virtual bool bitWriteInfo(const UDRuntime::TagNode *tag, AddrTypeInfo &info) const;

protected:
    // Sleeps ms milliseconds through the device manager where there is one.
    static void pause(int ms);
    // Reads on after `have` bytes until the answer is whole, the buffer is
    // full or a read brings nothing; the bytes held.
    int readAnswer(unsigned char *buffer, int have, int bufferSize);

    unsigned char m_enquiry[4];
    unsigned char m_reply[3];

private:
    unsigned char m_frame[2 * 255 + 9];
    unsigned char m_data[2 * 255];
};

#endif
