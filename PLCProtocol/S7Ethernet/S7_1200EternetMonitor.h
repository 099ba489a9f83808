/*
 * Makes the S7-1200 protocol class available under its driver name through the ProtocolFactory
 * base, which gets the name when constructed.
 */
#ifndef S7_1200ETERNETMONITOR_H
#define S7_1200ETERNETMONITOR_H

#include "ProtocolS7_1200EternetMonitor.h"
#include "ProtocolFactory.h"

// Driver "Siemens S7-1200(ETHERNET)".
class S7_1200EternetMonitor : public ProtocolFactory<ProtocolS7_1200EternetMonitor>
{
public:
    S7_1200EternetMonitor() : ProtocolFactory<ProtocolS7_1200EternetMonitor>(QByteArrayLiteral("Siemens S7-1200(ETHERNET)")) {}
};

#endif
