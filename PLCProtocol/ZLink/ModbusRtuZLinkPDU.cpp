/*
 * Wraps the link list PDUs for a serial line and puts them into one container, the defining
 * request first and the reading one second. Both PDUs are built before the container is opened, so
 * a list that cannot be built leaves nothing to undo.
 */
#include "ModbusRtuZLinkPDU.h"

#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "DataChecker.h"

namespace {

int appendLinkCrc(unsigned char *frame, int len)
{
    // The CRC covers station and PDU; frame needs two spare bytes after len.
    const int crc = DataChecker::crc16(frame, static_cast<unsigned int>(len));
    frame[len] = quint8(crc & 0xFF);
    frame[len + 1] = quint8((crc >> 8) & 0xFF);
    return len + 2;
}

} // namespace

ModbusRtuZLinkPDU::ModbusRtuZLinkPDU(const ZLinkImp *owner, int headerMode) : ZLinkPDU(headerMode, owner)
{
}

UDRuntime::CMDContainer *ModbusRtuZLinkPDU::makeContainer(UDRuntime::BlockFrameDevice &device)
{
    enum : int { Room = 256 };
    unsigned char define[Room + Envelope];
    unsigned char read[16];
    const quint8 station = quint8(device.stationNum() & 0xFF);
    define[0] = station;
    // The PDU starts after the station byte, and its limit of 253 leaves room for station and CRC
    // within 256.
    const int pdu = buildDefineList(define + 1, Room - Envelope);
    const int header = pdu > 0 ? buildReadList(read + 1, sizeof read - Envelope) : -1;
    if (header <= 0)
        return nullptr;
    read[0] = station;
    UDRuntime::CMDContainer *c = openContainer(device);
    if (!c)
        return nullptr;
    const int ack = answerPduLength() + Envelope;
    const bool longHeader = headerMode() == 2;
    if (!addLinkCmd(*c, define, appendLinkCrc(define, pdu + 1), ack, longHeader)
        || !addLinkCmd(*c, read, appendLinkCrc(read, header + 1), ack, longHeader)) {
        // The container is already open here, so a failed command must drop it before returning;
        // the tags are added only once both commands are in.
        dropContainer(c);
        return nullptr;
    }
    addListedTags(*c);
    return c;
}
