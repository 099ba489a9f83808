// CIP replies as the tags engine reads them (the input's first byte chooses): a reply
// and the replies packed in a Multiple Service Packet, a Forward Open's reply, a Read
// Tag value into a variable of a chosen type, tag monitor and memory read bodies, and a
// tag list's values. Nothing stored may be longer than the bytes it came from.
#include "CVariable.h"
#include "CipReply.h"
#include "EipProtocolHelper.h"
#include "VelTagList.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The input's second byte, modulo the table length, picks the entry, so adding or removing one
// changes the type that existing inputs select.
constexpr int kTypes[] = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xCA, 0xCB, 0xD0, 0xD5, 0x00};

// Builds variables V0, V1 and so on, all of the same type; 0xD0 gets 20 elements, the others one.
QList<CVariable> variables(int count, int type)
{
    QList<CVariable> list;
    for (int i = 0; i < count; ++i) {
        CVariable var;
        var.setTagPath(QStringLiteral("V%1").arg(i));
        var.setDataType(type);
        var.setElementNum(type == 0xD0 ? 20 : 1);
        list.append(var);
    }
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const int kind = data[0] % 6;
    const int type = kTypes[data[1] % (sizeof(kTypes) / sizeof(kTypes[0]))];
    const int count = 1 + data[2] % 4;
    const QByteArray rest(reinterpret_cast<const char *>(data + 3), int(size - 3));
    switch (kind) {
    case 0: {
        CipReply reply;
        // A reply that does not parse ends the run, since there is nothing left to hold against
        // the bound.
        if (!CipReply::parse(rest, &reply) || reply.data.size() > rest.size())
            return 0;
        QVector<QByteArray> parts;
        if (!CipReply::splitMultiple(reply.data, &parts))
            return 0;
        for (const QByteArray &part : qAsConst(parts)) {
            CipReply one;
            quint16 t = 0;
            QByteArray value;
            // A part must fit in the packet that held it; its value is compared only if the part
            // parses and its data splits.
            if (part.size() > reply.data.size() || (CipReply::parse(part, &one) && CipReply::splitReadData(one.data, &t, &value)
                                                    && value.size() > part.size()))
                std::abort();
        }
        break;
    }
    case 1: {
        CipReply::ForwardOpen open;
        // The result is not looked at: this case fails only if the parser itself crashes or trips
        // a sanitizer.
        CipReply::parseForwardOpen(rest, &open);
        break;
    }
    case 2: {
        QList<CVariable> list = variables(1, type);
        EtIPDataTableResponse reply;
        reply.value = rest;
        EipProtocolHelper::parseOneReadResponse(reply, list[0]);
        // The stored data may exceed the reply's value by one byte: 3 bytes received allow 4
        // stored, 5 abort.
        if (list[0].getData().size() > rest.size() + 1)
            std::abort();
        break;
    }
    case 3: {
        const QList<CVariable> list = variables(count, type);
        StructTagVarMonitorResponseInfo info;
        // The bound counts only after a successful parse: a reply for two variables may yield at
        // most two addresses.
        if (EipProtocolHelper::parseMonitorBody(rest, list, info) && info.addresses.size() > list.size())
            std::abort();
        break;
    }
    case 4: {
        StructTagVarMemOperateResponseInfo info;
        if (!EipProtocolHelper::parseMemReadBody(rest, info))
            return 0;
        int total = 0;
        for (const StructMemItem &item : qAsConst(info.items)) {
            if (item.data.size() > EipProtocolHelper::MaxMemItem)
                std::abort();
            // Items that fit one by one can still claim too much together: three of 4 bytes from a
            // 10-byte body pass the single check but not the sum.
            total += item.data.size();
        }
        if (total > rest.size())
            std::abort();
        // One variable per parsed item, whose type comes from the input and so need not suit the
        // item's length.
        QList<CVariable> list = variables(info.items.size(), type);
        EipProtocolHelper::storeMemItems(info, list);
        break;
    }
    default: {
        CipReply reply;
        EtIPDataTableResponse r;
        if (!CipReply::parse(rest, &reply) || !CipReply::splitReadData(reply.data, &r.cipType, &r.value))
            return 0;
        // splitReadData is given only the type and value to fill, so the status is carried over
        // separately.
        r.generalStatus = reply.generalStatus;
        if (VelTagList::valueBytes(r).size() > rest.size())
            std::abort();
        break;
    }
    }
    return 0;
}
