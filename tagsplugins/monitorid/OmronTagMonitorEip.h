#ifndef OMRONTAGMONITOREIP_H
#define OMRONTAGMONITOREIP_H

#include "CEipCommon.h"

// The engine of the monitor-id device: a read list of two or more variables is read in
// two steps, a tag monitor request naming them (one monitor id, an address each), then
// one tag memory read by id and addresses, both within one response time-out. Lists are
// cut by the four totals of those two requests and their replies.
class OmronTagMonitorEip : public ethernetip::CEipCommon
{
public:
    OmronTagMonitorEip();
    ~OmronTagMonitorEip() override;

protected:
    int splitReadVarPack(const CVariable &var, bool newList, int cycleTime, int *key) override;
    int requestMultiPackage(const QList<CVariable> &list) override;
    void monitorReply() override;
};

#endif // OMRONTAGMONITOREIP_H
