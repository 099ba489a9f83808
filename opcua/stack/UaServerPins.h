#ifndef UASERVERPINS_H
#define UASERVERPINS_H

#include "UaCertificate.h"

#include <string>
#include <vector>

// The certificates that servers showed at their first use. A server is known
// by the names of its endpoint: the host as written and every address it
// resolves to, each with its port (4840 when the URL names none) and path, so
// that one server written "localhost" and "127.0.0.1" is one server. Each
// name's pin is the certificate, as DER, in a file of the pin folder named
// after the name. A certificate is the server's only when every pin its
// names have holds it. A pin is made once and only the operator removes it
// (by deleting its file).
class UaServerPins
{
public:
    // What is pinned for one name.
    enum class State { None, Pinned, Unreadable };
    struct Pin
    {
        std::string path;
        State state = State::None;
        UaCertificate certificate;   // empty unless Pinned
    };

    UaServerPins() = default;
    explicit UaServerPins(std::string folder);

    // "host:port[/path]" for the host as written (in lower case) and for
    // each address it resolves to, IPv6 ones in brackets; only the first
    // when the host does not resolve, none for a URL that is no opc.tcp URL.
    static std::vector<std::string> namesOf(const std::string &endpointUrl);
    // The pin of each name of the endpoint, pinned or not.
    std::vector<Pin> pinsOf(const std::string &endpointUrl) const;
    // Pins the certificate to every name of the endpoint that has no pin
    // yet; false when a file cannot be written.
    bool pin(const std::string &endpointUrl, const UaCertificate &certificate) const;
    // True when the certificate is pinned, but to none of the endpoint's
    // names: what first use trusted elsewhere.
    bool pinnedOnlyElsewhere(const std::string &endpointUrl, const UaCertificate &certificate) const;
    // The pin file of a name: every character other than letters, digits,
    // '.' and '-' as %XX, so that two names never share a file
    // ("127.0.0.1:4840" gives "127.0.0.1%3A4840.der"). A name too long for
    // a file that can be written (NAME_MAX less the temporary file's
    // ".tmp") keeps the start of that form, then '_' and the SHA-256 of
    // the whole name in hex: 251 characters at most.
    std::string pathOfName(const std::string &name) const;

    const std::string &folder() const { return m_folder; }

private:
    Pin read(const std::string &path) const;

    std::string m_folder;
};

#endif
