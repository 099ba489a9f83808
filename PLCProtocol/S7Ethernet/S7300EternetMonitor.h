/*
 * Ties the S7-300 protocol class to its driver name by passing both to the ProtocolFactory base,
 * with no logic added.
 */
#ifndef S7300ETERNETMONITOR_H
#define S7300ETERNETMONITOR_H

#include "ProtocolS7300EternetMonitor.h"
#include "ProtocolFactory.h"

// Driver "Siemens S7-300(ETHERNET)".
class S7300EternetMonitor : public ProtocolFactory<ProtocolS7300EternetMonitor>
{
public:
    S7300EternetMonitor() : ProtocolFactory<ProtocolS7300EternetMonitor>(QByteArrayLiteral("Siemens S7-300(ETHERNET)")) {}
};

#endif
