#include "ProtocolZLinkTcpBasic.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "Error.h"
#include "ModbusPdu.h"
#include "ModbusTcpZLinkPDU.h"
#include "ZLinkCmd.h"

ProtocolZLinkTcpBasic::ProtocolZLinkTcpBasic(int id) : ProtocolModbusTcp(id)
{
    // An answer is read to its MBAP length and taken only with its own
    // transaction (a list answer only at exactly that length): after a good
    // one the socket holds nothing of it, and the drain before the next
    // request, a system call a cycle, is needed only after a failed one.
    setFlushesAfterFailuresOnly(true);
}

ProtocolZLinkTcpBasic::~ProtocolZLinkTcpBasic() = default;

void ProtocolZLinkTcpBasic::changeStationNum(UDRuntime::AbstractCmd *, unsigned char)
{
    // The frames keep the unit they were planned with.
}

bool ProtocolZLinkTcpBasic::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                                          int &limit) const
{
    if (!ModbusPdu::standardModbusAddress(*this, cmd, area, start, limit))
        return false;
    if (cmd->operationType() == CmdOP_Write && cmd->area == ModbusPdu::AreaDiscreteInputs)
        area = ModbusPdu::AreaDiscreteInputs;
    return true;
}

bool ProtocolZLinkTcpBasic::linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const
{
    return standardLinkAddressInfo(*this, tag, info);
}

bool ProtocolZLinkTcpBasic::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                    bool flag)
{
    ModbusTcpZLinkPDU pdu(this, m_linkTransaction);
    return planLinks(*this, pdu, info, out, defineOnly(), [&](const UDRuntime::CmdMakeInfo &rest) {
        return ProtocolModbusTcp::makeCmd(rest, out, flag);
    });
}

bool ProtocolZLinkTcpBasic::handleCmd(UDRuntime::CMDContainer &c)
{
    if (c.cmdCount() == 0 || !dynamic_cast<ZLinkCmd *>(c.cmdAt(0)))
        return ProtocolModbusTcp::handleCmd(c);
    return handleLinkContainer(*this, c, false, [this](UDRuntime::AbstractCmd *cmd) {
        // A late answer to an earlier exchange carries an older transaction.
        if (cmd->sendDataSize() >= 2)
            ModbusPdu::writeBigEndian16(cmd->sendData(), takeTransaction());
    });
}

void ProtocolZLinkTcpBasic::cmdResult(UDRuntime::AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer,
                                      int answerLen)
{
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!dynamic_cast<ZLinkCmd *>(cmd) || !c) {
        ProtocolModbusTcp::cmdResult(cmd, error, answer, answerLen);
        return;
    }
    const int code = error ? error->code : 0;
    const bool parsed = linkAnswerUsable(cmd, code) && parseLinkAnswer(1, cmd, error, answer, answerLen);
    if (isRuning())
        settleDefinition(*c, parsed);
}

bool ProtocolZLinkTcpBasic::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (dynamic_cast<ZLinkCmd *>(cmd))
        return checkTcpLinkAnswer(cmd, answer, len, code);
    return checkOrdinaryAnswer(cmd, answer, len, code);
}

bool ProtocolZLinkTcpBasic::checkOrdinaryAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len,
                                                int *code)
{
    return ProtocolModbusTcp::checkAnswer(cmd, answer, len, code);
}
