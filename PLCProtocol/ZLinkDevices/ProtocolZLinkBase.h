#ifndef PROTOCOLZLINKBASE_H
#define PROTOCOLZLINKBASE_H

#include "ProtocolModbusRtu.h"
#include "ZLinkImp.h"

#include <memory>

class ZLinkPDU;

// A serial Modbus device of the maker's controllers that reads a cycle's
// scattered tags through link lists (defined once with 0x60, then polled
// with 0x61) and everything else through Modbus RTU.
class ProtocolZLinkBase : public ProtocolModbusRtu, public ZLinkImp
{
public:
    explicit ProtocolZLinkBase(int id);
    ~ProtocolZLinkBase() override;

    bool setProperty(const char *name, const QVariant &value) override;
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

    // The silent interval of the line in ms, 8 times over; 0 when the line
    // has no baud rate.
    int linkDelay() const;

protected:
    // The list of one planning run: header mode 0 here.
    virtual std::unique_ptr<ZLinkPDU> newLinkPdu() const;
    // Whether the list container keeps its definition only (sent every cycle).
    virtual bool defineOnly() const { return false; }
};

#endif
