#include "IOTProtocol.h"

#include "PanelDebug.h"

namespace {

IOTProtocol *g_protocol = nullptr;
UdpServer *g_udpServer = nullptr;

} // namespace

IOTProtocol *IOTProtocol::instance()
{
    if (!g_protocol)
        g_protocol = new IOTProtocol;
    return g_protocol;
}

void IOTProtocol::SetClean_s()
{
    delete g_protocol;
    g_protocol = nullptr;
}

int IOTProtocol::packCmd(unsigned short kind, unsigned short command, QByteArray &payload, int)
{
    PANEL_DEBUG << "no IoT module link: command" << Qt::hex << command << "of kind" << kind << "with"
                << payload.size() << "bytes dropped";
    return -1;
}

UdpServer *UdpServer::instance()
{
    if (!g_udpServer)
        g_udpServer = new UdpServer;
    return g_udpServer;
}

void UdpServer::SetClear_s()
{
    delete g_udpServer;
    g_udpServer = nullptr;
}
