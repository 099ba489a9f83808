#ifndef UASERVERPINS_H
#define UASERVERPINS_H

#include "UaCertificate.h"

#include <string>

// The certificates that servers showed at their first use, one per server:
// a server is its endpoint URL, and its pin is the certificate, as DER, in a
// file of the pin folder named after that URL. A later certificate of
// another thumbprint at that endpoint is not the same server. A pin is made
// once and only the operator removes it (by deleting its file).
class UaServerPins
{
public:
    // What is pinned for an endpoint.
    enum class State { None, Pinned, Unreadable };

    UaServerPins() = default;
    explicit UaServerPins(std::string folder);

    // The pinned certificate (empty unless Pinned).
    State lookup(const std::string &endpointUrl, UaCertificate *pinned) const;
    // Pins the certificate for the endpoint; false when the file cannot be written.
    bool pin(const std::string &endpointUrl, const UaCertificate &certificate) const;
    // The pin file of an endpoint: its host in lower case, every character
    // other than letters, digits, '.' and '-' as %XX, so that two endpoints
    // never share a file ("opc.tcp://127.0.0.1:4840" gives "127.0.0.1%3A4840.der").
    std::string pathFor(const std::string &endpointUrl) const;

    const std::string &folder() const { return m_folder; }

private:
    std::string m_folder;
};

#endif
