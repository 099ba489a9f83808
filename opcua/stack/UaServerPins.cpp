#include "UaServerPins.h"

#include "UaFiles.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr char Scheme[] = "opc.tcp://";
constexpr size_t SchemeLength = sizeof Scheme - 1;
constexpr size_t MaxPinBytes = 1 << 16;

// The endpoint without its scheme, its host and port in lower case (host
// names are not case-sensitive, paths may be) and without a trailing '/'.
std::string serverKey(const std::string &endpointUrl)
{
    std::string key = endpointUrl;
    if (key.compare(0, SchemeLength, Scheme) == 0)
        key.erase(0, SchemeLength);
    while (!key.empty() && key.back() == '/')
        key.pop_back();
    const size_t pathStart = std::min(key.find('/'), key.size());
    for (size_t i = 0; i < pathStart; ++i)
        key[i] = char(std::tolower(static_cast<unsigned char>(key[i])));
    return key;
}

std::string fileNameOf(const std::string &key)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string name;
    for (const char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '.' || c == '-') {
            name += c;
        } else {
            name += '%';
            name += digits[u >> 4];
            name += digits[u & 0x0F];
        }
    }
    // "." and ".." name no file of their own.
    if (name.find_first_not_of('.') == std::string::npos)
        name.insert(0, "%2E");
    return name + ".der";
}

} // namespace

UaServerPins::UaServerPins(std::string folder) : m_folder(std::move(folder))
{
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
}

std::string UaServerPins::pathFor(const std::string &endpointUrl) const
{
    return m_folder + '/' + fileNameOf(serverKey(endpointUrl));
}

UaServerPins::State UaServerPins::lookup(const std::string &endpointUrl, UaCertificate *pinned) const
{
    const std::string path = pathFor(endpointUrl);
    if (m_folder.empty() || !UaFiles::exists(path))
        return State::None;
    std::string bytes;
    UaCertificate certificate;
    if (UaFiles::readFile(path, bytes, MaxPinBytes))
        certificate = UaCertificate::fromDer(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    if (pinned)
        *pinned = certificate;
    return certificate.isNull() ? State::Unreadable : State::Pinned;
}

bool UaServerPins::pin(const std::string &endpointUrl, const UaCertificate &certificate) const
{
    if (certificate.isNull() || m_folder.empty() || !UaFiles::makeFolders(m_folder))
        return false;
    const std::vector<uint8_t> &der = certificate.der();
    return UaFiles::writeFileAtomically(pathFor(endpointUrl), std::string(der.begin(), der.end()), 0600);
}
