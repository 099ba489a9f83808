#ifndef NETGLOBAL_H
#define NETGLOBAL_H

#include "PanelTransferGlobal.h"

// Network settings shared by the network drivers and servers.
class PANELTRANSFER_EXPORT NetGlobal
{
public:
    enum eProtocol {
        TCP = 0,
        UDP = 1
    };

    NetGlobal() = delete;

    // Bracket the use of the network servers (ignore SIGPIPE; writes use
    // MSG_NOSIGNAL anyway). Nesting is counted.
    static bool init();
    static void uninit();
};

#endif
