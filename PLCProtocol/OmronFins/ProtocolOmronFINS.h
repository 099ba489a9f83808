#ifndef PROTOCOLOMRONFINS_H
#define PROTOCOLOMRONFINS_H

#include "ProtocolOmronFinsBase.h"

// FINS in Host Link text frames on a serial line (driver "Omron FINS",
// protocolId 17): "@", unit, "FA0", the header, the command as hexadecimal
// text, FCS, "*", CR. A bit of CIO, WR, HR, DM or AR is written alone with
// its bit code. An answer must be the addressed unit's to the request's
// command, with a good FCS and the data asked for.
class ProtocolOmronFINS : public ProtocolOmronFinsBase
{
public:
    enum : int { AnswerFrame = 39, FrameSize = 27 + 2 * FinsCodec::MaxBody + 4 };

    explicit ProtocolOmronFINS(int id);

    void changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station) override;
    int deviceType() const override;
    int protocolId() const override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    int recvAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *buffer, int bufferSize) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

private:
    unsigned char m_frame[FrameSize];
};

#endif
