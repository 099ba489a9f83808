/*
 * Puts an MBAP header before each link list PDU and adds the defining and the reading request, in
 * that order, to one container. An unusable list returns null before a container is opened.
 */
#include "ModbusTcpZLinkPDU.h"

#include "BlockFrameDevice.h"
#include "CMDContainer.h"

namespace {

void writeMbap(unsigned char *frame, qint16 transaction, int pduLength, quint8 station)
{
    // The cast to unsigned keeps the sign out of the shift: transaction -2 is sent as FF FE.
    frame[0] = quint8(quint16(transaction) >> 8);
    frame[1] = quint8(transaction);
    frame[2] = 0;
    frame[3] = 0;
    // The length counts the unit byte as well as the PDU, so a 10-byte PDU gives 00 0B.
    frame[4] = quint8((pduLength + 1) >> 8);
    frame[5] = quint8(pduLength + 1);
    frame[6] = station;
}

} // namespace

ModbusTcpZLinkPDU::ModbusTcpZLinkPDU(const ZLinkImp *owner, qint16 transaction)
    : ZLinkPDU(1, owner), m_transaction(transaction)
{
}

UDRuntime::CMDContainer *ModbusTcpZLinkPDU::makeContainer(UDRuntime::BlockFrameDevice &device)
{
    enum : int { Room = 256 };
    unsigned char define[Room + Envelope];
    unsigned char read[16];
    const quint8 station = quint8(device.stationNum() & 0xFF);
    // The PDU is written behind the space for the header, which is filled in once the length is
    // known.
    const int pdu = buildDefineList(define + Envelope, Room);
    const int header = pdu > 0 ? buildReadList(read + Envelope, sizeof read - Envelope) : -1;
    if (header <= 0)
        return nullptr;
    writeMbap(define, m_transaction, pdu, station);
    writeMbap(read, m_transaction, header, station);
    UDRuntime::CMDContainer *c = openContainer(device);
    if (!c)
        return nullptr;
    const int ack = answerPduLength() + Envelope;
    if (!addLinkCmd(*c, define, pdu + Envelope, ack, false)
        || !addLinkCmd(*c, read, header + Envelope, ack, false)) {
        // Either command failing discards the whole container, so a list is never left half set
        // up.
        dropContainer(c);
        return nullptr;
    }
    addListedTags(*c);
    return c;
}
