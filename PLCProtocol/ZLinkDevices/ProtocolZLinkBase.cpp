/*
 * Divides the work of a serial line between link lists and plain Modbus RTU. makeCmd plans the
 * lists through planLinks and gives the rest to the RTU planner; from then on the command type
 * decides, and whatever is not a ZLinkCmd goes to ProtocolModbusRtu. In a list container frame 0
 * is the definition and frame 1 the read, an order changeStationNum relies on. cmdResult tells
 * settleDefinition whether the answer could be parsed.
 */
#include "ProtocolZLinkBase.h"

#include "AbstractCmd.h"
#include "CMDContainer.h"
#include "CmdMakeInfo.h"
#include "Error.h"
#include "ModbusRtuZLinkPDU.h"
#include "PhysicalDevice.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"
#include "ZLinkCmd.h"

#include <vector>

ProtocolZLinkBase::ProtocolZLinkBase(int id) : ProtocolModbusRtu(id)
{
}

ProtocolZLinkBase::~ProtocolZLinkBase() = default;

// Takes 3.5 character times in whole milliseconds, at least 1, and multiplies by 8. At 9600 baud
// with 8 data bits, 1 stop bit and no parity, bits is 9, which gives about 1067 characters a
// second, 3.28 ms cut to 3, and a result of 24. At 115200 the time is cut to 0, raised to 1, and
// the result is 8.
int ProtocolZLinkBase::linkDelay() const
{
    UDRuntime::PhysicalDevice *line = physicalDevice();
    if (!line)
        return 0;
    QVariant baud, dataBits, stopBits, parity;
    line->getProperty("baudRate", baud);
    line->getProperty("dataBits", dataBits);
    line->getProperty("stopBits", stopBits);
    line->getProperty("parity", parity);
    const double baudRate = baud.toDouble();
    // No baud rate, no interval: dividing by it would give an absurd delay.
    if (baudRate <= 0)
        return 0;
    const int data = dataBits.isValid() && dataBits.toInt() > 0 ? dataBits.toInt() : 8;
    const int bits = data + qBound(1, stopBits.isValid() ? stopBits.toInt() : 1, 2) + (parity.toInt() != 0 ? 1 : 0);
    const float charsPerSecond = float(baudRate) / float(bits);
    unsigned delay = unsigned(3.5 / double(charsPerSecond) * 1000.0);
    if (delay == 0)
        delay = 1;
    return int(qMin(delay * 8u, 0xFFFFu));
}

bool ProtocolZLinkBase::setProperty(const char *name, const QVariant &value)
{
    if (qstrcmp(name, "commDelay") == 0 || qstrcmp(name, "responseDelay") == 0) {
        bool ok = false;
        // Only a value that really converts to 0 asks for the computed delay; text that is no
        // number also yields 0 but leaves ok false and is passed on as it is. The delay is
        // computed once, here, so a later change of baud rate does not alter it.
        if (value.toUInt(&ok) == 0 && ok)
            return UDRuntime::BlockFrameDevice::setProperty(name, QVariant(uint(linkDelay())));
    }
    return UDRuntime::BlockFrameDevice::setProperty(name, value);
}

bool ProtocolZLinkBase::modbusAddress(const UDRuntime::AbstractCmd *cmd, quint8 &area, quint16 &start,
                                      int &limit) const
{
    if (!ModbusPdu::standardModbusAddress(*this, cmd, area, start, limit))
        return false;
    // A write to the discrete inputs keeps that area, whatever area the standard mapping put in
    // its place.
    if (cmd->operationType() == CmdOP_Write && cmd->area == ModbusPdu::AreaDiscreteInputs)
        area = ModbusPdu::AreaDiscreteInputs;
    return true;
}

bool ProtocolZLinkBase::linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const
{
    return standardLinkAddressInfo(*this, tag, info);
}

std::unique_ptr<ZLinkPDU> ProtocolZLinkBase::newLinkPdu() const
{
    return std::make_unique<ModbusRtuZLinkPDU>(this);
}

bool ProtocolZLinkBase::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out,
                                bool flag)
{
    // The PDU lives for one planning run only and is freed on return, so a planned frame must not
    // keep a pointer to it.
    std::unique_ptr<ZLinkPDU> pdu = newLinkPdu();
    return planLinks(*this, *pdu, info, out, defineOnly(),
                               [&](const UDRuntime::CmdMakeInfo &rest) {
                                   return ProtocolModbusRtu::makeCmd(rest, out, flag);
                               });
}

bool ProtocolZLinkBase::handleCmd(UDRuntime::CMDContainer &c)
{
    // The first frame decides for the whole container; an empty one is left to Modbus RTU.
    if (c.cmdCount() == 0 || !dynamic_cast<ZLinkCmd *>(c.cmdAt(0)))
        return ProtocolModbusRtu::handleCmd(c);
    return handleLinkContainer(*this, c, true);
}

void ProtocolZLinkBase::cmdResult(UDRuntime::AbstractCmd *cmd, UDRuntime::Error *error, unsigned char *answer,
                                  int answerLen)
{
    const auto *link = dynamic_cast<const ZLinkCmd *>(cmd);
    UDRuntime::CMDContainer *c = cmd ? cmd->cmdContainer() : nullptr;
    if (!link || !c) {
        ProtocolModbusRtu::cmdResult(cmd, error, answer, answerLen);
        return;
    }
    const int code = error ? error->code : 0;
    // An unusable answer is never parsed, but settleDefinition still hears of it as parsed =
    // false. The header mode must match the one the list was built with: 2 for the long header, 0
    // otherwise.
    const bool parsed = linkAnswerUsable(cmd, code)
                        && parseLinkAnswer(link->longHeader ? 2 : 0, cmd, error, answer, answerLen);
    if (isRuning())
        settleDefinition(*c, parsed);
}

bool ProtocolZLinkBase::checkAnswer(UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code)
{
    if (dynamic_cast<ZLinkCmd *>(cmd))
        return checkSerialLinkAnswer(cmd, answer, len, code);
    return ProtocolModbusRtu::checkAnswer(cmd, answer, len, code);
}

void ProtocolZLinkBase::changeStationNum(UDRuntime::AbstractCmd *cmd, unsigned char station)
{
    if (!dynamic_cast<ZLinkCmd *>(cmd)) {
        ProtocolModbusRtu::changeStationNum(cmd, station);
        return;
    }
    // A frame needs the station byte and two CRC bytes at the least. If the station is already
    // right nothing is touched, so the list is not defined again.
    if (cmd->sendDataSize() < 3 || cmd->sendData()[0] == station)
        return;
    const auto patch = [station](UDRuntime::AbstractCmd *frame) {
        if (!frame || frame->sendDataSize() < 3)
            return;
        frame->sendData()[0] = station;
        // The CRC covers the station byte, so it has to be renewed after the patch: in an 8-byte
        // frame it is taken over 6 bytes and fills the last two.
        appendCrc(frame->sendData(), frame->sendDataSize() - 2);
    };
    patch(cmd);
    UDRuntime::CMDContainer *c = cmd->cmdContainer();
    // Only the read frame goes on from here; a definition sent to a new station needs no other
    // frame before it.
    if (!c || c->cmdCount() < 2 || c->cmdAt(1) != cmd)
        return;
    // The read-list at a new station: the list there has to be defined first.
    patch(c->cmdAt(0));
    BlockFrameDevice::setProperty("stationNum", QVariant(int(station)));
    if (UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current())
        manager->sleep(commDelay());
    c->cmdAt(0)->setUpdating(true);
}
