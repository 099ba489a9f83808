/*
 * Makes the S7-200 SMART protocol class available under its driver name; everything beyond handing
 * over that name is left to the ProtocolFactory base.
 */
#ifndef S7_200SMART_ETERNETMONITOR_H
#define S7_200SMART_ETERNETMONITOR_H

#include "ProtocolS7_200SMART_EternetMonitor.h"
#include "ProtocolFactory.h"

// Driver "Siemens S7-200 SMART(ETHERNET)".
class S7_200SMART_EternetMonitor : public ProtocolFactory<ProtocolS7_200SMART_EternetMonitor>
{
public:
    S7_200SMART_EternetMonitor() : ProtocolFactory<ProtocolS7_200SMART_EternetMonitor>(QByteArrayLiteral("Siemens S7-200 SMART(ETHERNET)")) {}
};

#endif
