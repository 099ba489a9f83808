/*
 * Builds the multi-item read from the tags collected in the PDU and wraps it in a container. An
 * empty list, an oversized one or a tag without a link address gives a null result.
 */
#include "ProtocolBriskPDU.h"

#include "BlockFrameDevice.h"
#include "BriskAreas.h"
#include "CMDContainer.h"
#include "DataChecker.h"
#include "TagNode.h"
#include "ZLinkImp.h"

UDRuntime::CMDContainer *ProtocolBriskPDU::makeContainer(UDRuntime::BlockFrameDevice &device)
{
    const int items = bitTags().size() + wordTags().size();
    // Header and CRC together are as long as one item, so 3 items make 32 bytes and the 256-byte
    // frame holds at most 31.
    const int length = 8 * (items + 1);
    if (!owner() || items == 0 || length > 256)
        return nullptr;
    unsigned char frame[256];
    frame[0] = quint8(device.stationNum() & 0xFF);
    frame[1] = 0x41;
    BriskAreas::putLe32(frame + 2, quint32(items));
    int n = 6;
    int data = 0;
    const auto putItem = [&](const UDRuntime::TagNode *tag) {
        LinkAddressInfo where;
        if (!owner()->linkAddressInfo(tag, &where) || where.count <= 0)
            return false;
        const quint32 bits = where.unitSize > 0 ? quint32(where.count) * 16u : quint32(where.count);
        BriskAreas::putLe32(frame + n, quint32(where.address));
        BriskAreas::putLe32(frame + n + 4, bits);
        n += 8;
        data += bits == 1 ? 1 : int(bits / 8);
        return true;
    };
    // parseListAnswer matches item i with tag i, so the container must list its tags in this
    // order, bits before words.
    for (const UDRuntime::TagNode *tag : bitTags()) {
        if (!putItem(tag))
            return nullptr;
    }
    for (const UDRuntime::TagNode *tag : wordTags()) {
        if (!putItem(tag))
            return nullptr;
    }
    const int crc = DataChecker::crc16(frame, unsigned(n));
    frame[n++] = quint8(crc & 0xFF);
    frame[n++] = quint8((crc >> 8) & 0xFF);
    UDRuntime::CMDContainer *c = openContainer(device);
    if (!c)
        return nullptr;
    // The answer repeats the request's layout with each item's data added, hence n + data.
    if (!addLinkCmd(*c, frame, n, n + data, false, ListMark)) {
        dropContainer(c);
        return nullptr;
    }
    addListedTags(*c);
    return c;
}
