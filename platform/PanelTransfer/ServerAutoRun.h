#ifndef SERVERAUTORUN_H
#define SERVERAUTORUN_H

#include "PanelTransferGlobal.h"

#include <atomic>

class ClientRemoteCall;

// What the supervisor uses of the PC-tool servers so far: the remote-call
// client bound to the runtime program and the flag that a transfer has asked
// for the runtime to be loaded when the loader dialog goes. The servers
// themselves (links, passwords, callbacks) come with the update server.
class PANELTRANSFER_EXPORT ServerAutoRun
{
public:
    ServerAutoRun() = delete;

    // The process-wide client of the runtime server (made on first use).
    static ClientRemoteCall *getClientRuntime();

    static std::atomic<bool> loadruntime;
};

#endif
