#ifndef PROTOCOLMELSECTCP_H
#define PROTOCOLMELSECTCP_H

#include "BlockFrameDevice.h"

#include <memory>

class McFrameCodec;
struct McParams;

// Mitsubishi MELSEC-Q/L over TCP with 3E binary frames (driver
// "Mitsubishi MelSec-Q\L(Binary)", protocolId 36). Frames come from the
// device's own MC codec, made on first use and used only on the polling
// thread. Bit devices are read in words; a bit write goes out in bit units.
// An answer must be the controller's to this request: parsed, with the
// request's route and exactly the words asked for; an end code other than 0
// fails the frame with that code. No answer closes the link: a 3E answer has
// no id, so a late one must not be taken for the next request's.
class ProtocolMelSecTcp : public UDRuntime::BlockFrameDevice
{
public:
    enum : int { MaxBinaryWords = 960, MaxAsciiWords = 506, MaxPoints = 7168 };

    explicit ProtocolMelSecTcp(int id);
    ~ProtocolMelSecTcp() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    void changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station) override;
    int deviceType() const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    // The device's codec, made on first use.
    virtual McFrameCodec *codec();

protected:
    McFrameCodec *makeCodec(const McParams &params);

private:
    bool ascii();

    std::unique_ptr<McFrameCodec> m_codec;
    unsigned char m_points[MaxPoints];
    unsigned char m_data[2 * MaxBinaryWords];
};

#endif
