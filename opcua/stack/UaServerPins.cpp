#include "UaServerPins.h"

#include "UaCrypto.h"
#include "UaFiles.h"
#include "UaTcpConnection.h"

#include <algorithm>
#include <cctype>

#include <netdb.h>
#include <sys/socket.h>

namespace {

constexpr char Scheme[] = "opc.tcp://";
constexpr size_t SchemeLength = sizeof Scheme - 1;
constexpr size_t MaxPinBytes = 1 << 16;
constexpr char Suffix[] = ".der";
constexpr size_t SuffixLength = sizeof Suffix - 1;
// Between the cut name and the hash of a long name: a character that no
// encoded name holds ('_' is encoded), so a long name's file is never a
// short name's.
constexpr char HashMark = '_';
constexpr size_t HashHexLength = 64;

// The endpoint's path, from its first '/' after the host, without trailing '/'.
std::string pathOf(const std::string &endpointUrl)
{
    const size_t start = endpointUrl.find('/', SchemeLength);
    std::string path = start == std::string::npos ? std::string() : endpointUrl.substr(start);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

std::string lowerCase(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string hostName(const std::string &host)
{
    return host.find(':') == std::string::npos ? host : '[' + host + ']';
}

// The addresses a host resolves to, in the resolver's order, as numbers.
std::vector<std::string> addressesOf(const std::string &host)
{
    std::vector<std::string> addresses;
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST];
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            addresses.push_back(lowerCase(text));
    }
    ::freeaddrinfo(found);
    return addresses;
}

std::string hexOf(const std::vector<uint8_t> &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 0x0F];
    }
    return hex;
}

std::string encodedName(const std::string &name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string file;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '.' || c == '-') {
            file += c;
        } else {
            file += '%';
            file += digits[u >> 4];
            file += digits[u & 0x0F];
        }
    }
    // "." and ".." name no file of their own.
    if (file.find_first_not_of('.') == std::string::npos)
        file.insert(0, "%2E");
    return file;
}

// A name whose file could not be written (NAME_MAX, less what the written
// file's temporary name adds) keeps as much of its encoded
// form as fits, cut before an escape, then the SHA-256 of the whole name:
// still one file per name, and still readable to the operator who must
// find it.
std::string fileNameOf(const std::string &name)
{
    std::string file = encodedName(name);
    if (file.size() + SuffixLength <= UaFiles::MaxWritableNameLength)
        return file + Suffix;
    size_t keep = UaFiles::MaxWritableNameLength - SuffixLength - 1 - HashHexLength;
    const size_t escape = file.rfind('%', keep - 1);
    if (escape != std::string::npos && escape + 3 > keep)
        keep = escape;
    const std::vector<uint8_t> hash = UaCrypto::sha256(reinterpret_cast<const uint8_t *>(name.data()), name.size());
    // Without its hash two long names could share a file: none is made then.
    if (hash.size() * 2 != HashHexLength)
        return file + Suffix;
    return file.substr(0, keep) + HashMark + hexOf(hash) + Suffix;
}

} // namespace

UaServerPins::UaServerPins(std::string folder) : m_folder(std::move(folder))
{
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
}

std::vector<std::string> UaServerPins::namesOf(const std::string &endpointUrl)
{
    std::string host;
    uint16_t port = 0;
    if (!UaTcpConnection::parseUrl(endpointUrl, host, port))
        return {};
    const std::string tail = ':' + std::to_string(port) + pathOf(endpointUrl);
    std::vector<std::string> names{ hostName(lowerCase(host)) + tail };
    for (const std::string &address : addressesOf(host)) {
        const std::string name = hostName(address) + tail;
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

std::string UaServerPins::pathOfName(const std::string &name) const
{
    return m_folder + '/' + fileNameOf(name);
}

UaServerPins::Pin UaServerPins::read(const std::string &path) const
{
    Pin pin;
    pin.path = path;
    if (m_folder.empty() || !UaFiles::exists(path))
        return pin;
    std::string bytes;
    if (UaFiles::readFile(path, bytes, MaxPinBytes))
        pin.certificate = UaCertificate::fromDer(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    pin.state = pin.certificate.isNull() ? State::Unreadable : State::Pinned;
    return pin;
}

std::vector<UaServerPins::Pin> UaServerPins::pinsOf(const std::string &endpointUrl) const
{
    std::vector<Pin> pins;
    for (const std::string &name : namesOf(endpointUrl))
        pins.push_back(read(pathOfName(name)));
    return pins;
}

bool UaServerPins::pin(const std::string &endpointUrl, const UaCertificate &certificate) const
{
    const std::vector<Pin> pins = pinsOf(endpointUrl);
    if (certificate.isNull() || pins.empty() || m_folder.empty() || !UaFiles::makeFolders(m_folder))
        return false;
    const std::vector<uint8_t> &der = certificate.der();
    bool ok = true;
    for (const Pin &pin : pins) {
        if (pin.state == State::None)
            ok = UaFiles::writeFileAtomically(pin.path, std::string(der.begin(), der.end()), 0600) && ok;
    }
    return ok;
}

bool UaServerPins::pinnedOnlyElsewhere(const std::string &endpointUrl, const UaCertificate &certificate) const
{
    if (m_folder.empty() || certificate.isNull())
        return false;
    for (const Pin &pin : pinsOf(endpointUrl)) {
        if (pin.state == State::Pinned && pin.certificate.der() == certificate.der())
            return false;
    }
    for (const std::string &path : UaFiles::filesIn(m_folder)) {
        const Pin pin = read(path);
        if (pin.state == State::Pinned && pin.certificate.der() == certificate.der())
            return true;
    }
    return false;
}
