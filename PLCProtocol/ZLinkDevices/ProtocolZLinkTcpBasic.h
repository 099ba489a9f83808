#ifndef PROTOCOLZLINKTCPBASIC_H
#define PROTOCOLZLINKTCPBASIC_H

#include "ProtocolModbusTcp.h"
#include "ZLinkImp.h"

#include <memory>

class ZLinkPDU;

// The TCP member of the link family: a cycle's scattered tags through link
// lists behind an MBAP header, everything else through Modbus TCP. Every
// list exchange carries a transaction of its own; an answer is taken only
// with that transaction, protocol 0 and the request's unit.
class ProtocolZLinkTcpBasic : public ProtocolModbusTcp, public ZLinkImp
{
public:
    explicit ProtocolZLinkTcpBasic(int id);
    ~ProtocolZLinkTcpBasic() override;

    void changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station) override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &c) override;
    void cmdResult(UDRuntime::AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer,
                   int answerLen) override;
    bool checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code) override;
    bool modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start, int &limit) const override;

    bool linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const override;
    int maxLinkBytes() const override { return 240; }
    int maxLinkLists() const override { return 2; }

protected:
    virtual bool defineOnly() const { return false; }
    // The ordinary (non-list) answer check of a subclass with its own frames.
    virtual bool checkOrdinaryAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code);

private:
    // The transaction the list frames are built with; each exchange then
    // takes the device's running one.
    qint16 m_linkTransaction = 0;
};

#endif
