#ifndef NETWORKRETRY_H
#define NETWORKRETRY_H

#include <QString>

class QSettings;

// A network set-up that failed before ("setIpFail") is tried again at start
// when the project asks for its own address ("AutoChangeIPEnable"): the
// automatic address, or the static one with each text that is no dotted IPv4
// address replaced by its default.
class NetworkRetry
{
public:
    NetworkRetry() = delete;

    static constexpr const char *kDefaultAddress = "192.168.1.100";
    static constexpr const char *kDefaultMask = "255.255.255.0";
    static constexpr const char *kDefaultGateway = "192.168.1.1";

    // The result of the set call; 0 when nothing was to be done. A result
    // other than -1 clears "setIpFail".
    static int apply(QSettings &ini);
};

#endif
