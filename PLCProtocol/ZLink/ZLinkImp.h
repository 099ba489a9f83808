#ifndef ZLINKIMP_H
#define ZLINKIMP_H

#include "LinkAddressInfo.h"

#include <functional>

namespace UDRuntime {
class AbstractCmd;
class BlockFrameDevice;
class CMDContainer;
class CommunicationDevice;
class TagNode;
}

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
};

#endif
