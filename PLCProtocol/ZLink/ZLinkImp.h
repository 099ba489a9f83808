#ifndef ZLINKIMP_H
#define ZLINKIMP_H

#include "LinkAddressInfo.h"

#include <QVector>

#include <functional>
#include <vector>

namespace UDRuntime {
class AbstractCmd;
class BlockFrameDevice;
class CMDContainer;
class CommunicationDevice;
class TagNode;
struct CmdMakeInfo;
struct Error;
}
class ZLinkPDU;

// Second base of a protocol device that reads scattered tags through a
// list the controller keeps (define once, then read the whole list).
class ZLinkImp
{
public:
    virtual ~ZLinkImp();

    // List address, entries and unit size of a tag; false when its address
    // is not valid for the device. A null record only asks whether the
    // device lists at all.
    virtual bool linkAddressInfo(const UDRuntime::TagNode *tag, LinkAddressInfo *info) const = 0;
    virtual int maxLinkBytes() const = 0;
    virtual int maxLinkLists() const = 0;

    // The computation every list device shares, from the device's own read
    // area of the tag.
    static bool standardLinkAddressInfo(const UDRuntime::CommunicationDevice &device, const UDRuntime::TagNode *tag,
                                        LinkAddressInfo *info);

    // Runs a container's frames on a serial line through `exchange`: a link
    // frame whose updating flag is clear is skipped, a link frame waits the
    // longer response delay its answer needs (twice that for the list
    // definition); a failed one-shot container marks its tags. False at the
    // first failed frame.
    static bool handleSerialLink(UDRuntime::BlockFrameDevice &device, UDRuntime::CMDContainer &c,
                                 const std::function<bool(UDRuntime::AbstractCmd *)> &exchange);

    // Whether a link frame's outcome may be parsed: a protocol error on the
    // read-list frame (not the definition) is a failure with no tag touched.
    static bool linkAnswerUsable(const UDRuntime::AbstractCmd *cmd, int errorCode);
    // After a link answer: the definition is sent again next cycle exactly
    // when the outcome failed (always, for a container of one frame).
    static void settleDefinition(UDRuntime::CMDContainer &c, bool parsed);

    // Plans the cyclic reads of `info` into lists: groups by cycle (first
    // seen first), each group's tags last to first, at most maxLinkLists
    // containers appended to out. The tags no list takes are left in
    // restTags, and `rest` (a copy of info) points at them. Returns 1.
    int makeLinkCmds(UDRuntime::BlockFrameDevice &device, QVector<UDRuntime::CMDContainer *> &out, ZLinkPDU &pdu,
                     const UDRuntime::CmdMakeInfo &info, UDRuntime::CmdMakeInfo &rest,
                     std::vector<UDRuntime::TagNode *> &restTags) const;

    // A link device's planning: the lists of makeLinkCmds, each list
    // container cut to its definition when `defineOnly`, the rest through
    // `ordinary` (the device's Modbus planning). A failed ordinary plan
    // gives the lists back too.
    bool planLinks(UDRuntime::BlockFrameDevice &device, ZLinkPDU &pdu, const UDRuntime::CmdMakeInfo &info,
                   QVector<UDRuntime::CMDContainer *> &out, bool defineOnly,
                   const std::function<bool(const UDRuntime::CmdMakeInfo &)> &ordinary) const;

    // Scatters a list answer (its PDU, envelope cut off) into the
    // container's tags. Mode 0 one-byte counts, 1 TCP, 2 long serial header.
    // The answer must carry the list's number, the counts of its definition
    // and the length planned; false otherwise, with no tag touched.
    bool parseLinkAnswer(int mode, UDRuntime::AbstractCmd *cmd, const UDRuntime::Error *error,
                         const unsigned char *answer, int len) const;

    // Whether a frame is a list request (0x60/0x61 behind `envelope` bytes).
    static bool isListRequest(const UDRuntime::AbstractCmd *cmd, int envelope);
    // The answer check of a list request on a serial line (station, PDU,
    // CRC, framing already checked by the reception): an exception gives
    // -code; otherwise the PDU goes to the buffer's start, *code its length.
    static bool checkSerialLinkAnswer(const UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code);
    // The same over TCP: the MBAP header must carry the request's
    // transaction, protocol 0 and unit, and its length what came.
    static bool checkTcpLinkAnswer(const UDRuntime::AbstractCmd *cmd, unsigned char *answer, int len, int *code);

    // Runs a link device's container: list frames whose updating flag is
    // clear are skipped, serial list frames wait the longer response delay; a
    // failed list frame has the list defined again next cycle; a failed
    // serial one-shot container marks its tags. False at the first failure.
    // `beforeExchange` may renew a frame (a TCP transaction) before it goes.
    static bool handleLinkContainer(UDRuntime::BlockFrameDevice &device, UDRuntime::CMDContainer &c, bool serial,
                                    const std::function<void(UDRuntime::AbstractCmd *)> &beforeExchange = {});
};

#endif
