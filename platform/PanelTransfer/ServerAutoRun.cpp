#include "ServerAutoRun.h"

#include "ClientRemoteCall.h"

std::atomic<bool> ServerAutoRun::loadruntime{ false };

ClientRemoteCall *ServerAutoRun::getClientRuntime()
{
    // Stateless between calls: safe to share between the threads that ask.
    static ClientRemoteCall client;
    return &client;
}
