#include "ProtocolMelSecAscll.h"

#include "McFrameCodec.h"

ProtocolMelSecAscll::ProtocolMelSecAscll(int id)
    : ProtocolMelSecTcp(id)
{
}

int ProtocolMelSecAscll::protocolId() const
{
    return 37;
}

McFrameCodec *ProtocolMelSecAscll::codec()
{
    McParams params;
    params.coding = McParams::Ascii;
    params.frameType = McParams::Frame3E;
    params.series = 1;
    return makeCodec(params);
}
