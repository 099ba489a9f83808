#ifndef PROTOCOLBX300TCP_H
#define PROTOCOLBX300TCP_H

#include "ProtocolModbusTcp.h"

// The Bx300 controllers over TCP: the serial driver's rule behind an MBAP
// header; area 37 from byte 8192 on is reached through word area 34.
class ProtocolBx300Tcp : public ProtocolModbusTcp
{
public:
    explicit ProtocolBx300Tcp(int id) : ProtocolModbusTcp(id) {}

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    int protocolId() const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &c) override;
    bool packCmd(UDRuntime::AbstractCmd *cmd, const void *writeData, int writeLen, bool flag) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;

    // What the TCP members of the family share with this one.
    static bool packBx300(ProtocolModbusTcp &device, UDRuntime::AbstractCmd *cmd, const void *writeData,
                          int writeLen, bool flag);
    // The answer check: the MBAP header as sent, the own code taken as the
    // standard one it stands for.
    static bool checkBx300(ProtocolModbusTcp &device, UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len,
                           int *code);
};

#endif
