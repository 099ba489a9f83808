#include "PrinterServer.h"

namespace {

PrinterServer *g_server = nullptr;

} // namespace

PrinterServer *PrinterServer::instance()
{
    if (!g_server)
        g_server = new PrinterServer;
    return g_server;
}

void PrinterServer::releaseInstance()
{
    delete g_server;
    g_server = nullptr;
}
