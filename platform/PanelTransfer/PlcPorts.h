#ifndef PLCPORTS_H
#define PLCPORTS_H

#include <QtCore/QtGlobal>

// The controllers' TCP ports: 12939 for program transfers (G5M, BRISK, G3M
// with Ethernet), 10855 for the BX300 user-file service. Tests reach their
// doubles through PANEL_PLC_TRANSFER_PORT and PANEL_BX300_FILE_PORT.
namespace PlcPorts {

inline quint16 fromEnvironment(const char *name, quint16 panelPort)
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue(name, &ok);
    return ok && port > 0 && port < 65536 ? quint16(port) : panelPort;
}

inline quint16 programTransfer()
{
    return fromEnvironment("PANEL_PLC_TRANSFER_PORT", 12939);
}

inline quint16 bx300Files()
{
    return fromEnvironment("PANEL_BX300_FILE_PORT", 10855);
}

} // namespace PlcPorts

#endif
