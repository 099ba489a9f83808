/*
 * Binds the S7-400 protocol class to its driver name; the ProtocolFactory base does the work and
 * takes the name at construction.
 */
#ifndef S7400ETERNETMONITOR_H
#define S7400ETERNETMONITOR_H

#include "ProtocolS7400EternetMonitor.h"
#include "ProtocolFactory.h"

// Driver "Siemens S7-400(ETHERNET)".
class S7400EternetMonitor : public ProtocolFactory<ProtocolS7400EternetMonitor>
{
public:
    S7400EternetMonitor() : ProtocolFactory<ProtocolS7400EternetMonitor>(QByteArrayLiteral("Siemens S7-400(ETHERNET)")) {}
};

#endif
