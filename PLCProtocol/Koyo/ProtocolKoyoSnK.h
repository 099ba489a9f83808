#ifndef PROTOCOLKOYOSNK_H
#define PROTOCOLKOYOSNK_H

#include "ProtocolKoyoKBase.h"

#include <QtGlobal>

// Koyo SN controllers over K-sequence (driver "koyo SN KProtocol",
// protocolId 38): the area tables, and a session kept open across
// containers. A container on an open session first ends the last
// transaction (ACK, answered by EOT), then enquires again; its blocks run
// in the device's own exchange loop.
class ProtocolKoyoSnK : public ProtocolKoyoKBase
{
public:
    explicit ProtocolKoyoSnK(int id);

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool bitWriteInfo(const UDRuntime::TagNode *tag, AddrTypeInfo &info) const override;
    int deviceType() const override;
    int protocolId() const override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;

    bool sessionOpen() const { return m_sessionOpen; }

private:
    enum class Outcome { Done, Failed, Eot };

    bool endTransaction();
    bool openSession();
    Outcome exchangeAll(UDRuntime::CMDContainer &container);
    Outcome exchange(UDRuntime::AbstractCmd *cmd);
    void fail(UDRuntime::CMDContainer &container, const UDRuntime::Error &error);

    bool m_sessionOpen = false;
    unsigned char m_answer[AnswerBufferSize];
};

#endif
