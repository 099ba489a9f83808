#ifndef UADISCOVERYCLIENT_H
#define UADISCOVERYCLIENT_H

#include "UaDiscoveryMessages.h"

// The discovery services, each on a channel of its own without security or
// session: what servers a discovery URL knows, and the endpoints of a server.
class UaDiscoveryClient
{
public:
    static uint32_t getEndpoints(const std::string &url, int timeoutMs, std::vector<UaEndpointDescription> &endpoints);
    static uint32_t findServers(const std::string &url, int timeoutMs, std::vector<UaApplicationDescription> &servers);
};

#endif
