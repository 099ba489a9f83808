#ifndef PROTOCOLMITSUBISHIMONITORBASE_H
#define PROTOCOLMITSUBISHIMONITORBASE_H

#include "ProtocolMonitorBase.h"

// The extended "E" commands of the FX2N and FX3U ports: the monitor
// protocol's frames with the variant commands on area 45, areas from 46 on
// one register each, writable inputs, and no ENQ on a silent line.
class ProtocolMitsubishiMonitorBase : public ProtocolMonitorBase
{
public:
    ~ProtocolMitsubishiMonitorBase() override;

protected:
    explicit ProtocolMitsubishiMonitorBase(int id);

    int variantArea() const override { return 45; }
    bool singleRegister(int area) const override { return area >= 46; }
    bool inputsWritable() const override { return true; }
    bool enquireOnSilence() const override { return false; }
};

#endif
