/*
 * Builds node ids and converts them to and from their text form, such as "ns=2;s=Pump". One byte
 * string holds the string, GUID and opaque kinds, while numeric ids have a field of their own.
 * GUID bytes are kept in the order of the binary encoding, so parseGuid and guidText apply the
 * same reordering in opposite directions. parse fills a local id and hands it over only once the
 * whole text has been accepted.
 */
#include "UaNodeId.h"

#include "UaText.h"

#include <cstdio>

namespace {

bool parseUnsigned(const std::string &text, uint64_t limit, uint64_t &out)
{
    // Ten digits are enough for 4294967295, and the cap keeps value from overflowing before it is
    // compared with limit.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > limit)
        return false;
    out = value;
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" into the binary encoding: the first
// three groups little-endian, the last eight bytes as written.
bool parseGuid(const std::string &text, std::string &out)
{
    // The length of 36 is 32 hex digits and 4 dashes, so the loop below either fails or collects
    // the 32 digits that the pairing needs.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    std::string hex;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            continue;
        if (hexValue(text[i]) < 0)
            return false;
        hex.push_back(text[i]);
    }
    unsigned char b[16];
    for (int i = 0; i < 16; ++i)
        b[i] = static_cast<unsigned char>(hexValue(hex[size_t(2 * i)]) * 16 + hexValue(hex[size_t(2 * i + 1)]));
    // Reverses the first three groups: "00112233-4455-6677" is stored as 33 22 11 00 55 44 77 66.
    const unsigned char order[16] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
    out.resize(16);
    for (int i = 0; i < 16; ++i)
        out[size_t(i)] = char(b[order[i]]);
    return true;
}

std::string guidText(const std::string &bytes)
{
    // UaNodeId::guid takes its bytes unchecked, so the length is tested before the fixed indexes
    // are used.
    if (bytes.size() != 16)
        return std::string();
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    char text[37];
    // Prints upper case, so a GUID parsed from lower case text comes back in different letters but
    // with equal bytes.
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

} // namespace

UaNodeId UaNodeId::guid(uint16_t ns, const std::string &sixteenBytes)
{
    UaNodeId id;
    id.m_ns = ns;
    id.m_kind = Kind::Guid;
    id.m_bytes = sixteenBytes;
    return id;
}

UaNodeId UaNodeId::opaque(uint16_t ns, std::string bytes)
{
    UaNodeId id;
    id.m_ns = ns;
    id.m_kind = Kind::Opaque;
    id.m_bytes = std::move(bytes);
    return id;
}

bool UaNodeId::parse(const std::string &text, UaNodeId &out)
{
    // A failed parse leaves out as a default id, not with its former value.
    out = UaNodeId();
    std::string rest = text;
    uint64_t ns = 0;
    if (rest.compare(0, 3, "ns=") == 0) {
        // The first semicolon ends the namespace, so later ones can belong to a string id. For
        // "ns=2;s=Pump" it is at index 4, the number is "2" and "s=Pump" remains.
        const size_t semicolon = rest.find(';');
        if (semicolon == std::string::npos || !parseUnsigned(rest.substr(3, semicolon - 3), 0xFFFF, ns))
            return false;
        rest.erase(0, semicolon + 1);
    }
    if (rest.size() < 2 || rest[1] != '=')
        return false;
    const std::string value = rest.substr(2);
    UaNodeId id;
    id.m_ns = uint16_t(ns);
    switch (rest[0]) {
    case 'i': {
        uint64_t number = 0;
        if (!parseUnsigned(value, 0xFFFFFFFFu, number))
            return false;
        // Sets no kind, relying on a default id being numeric.
        id.m_numeric = uint32_t(number);
        break;
    }
    case 's':
        if (value.empty())
            return false;
        id.m_kind = Kind::String;
        id.m_bytes = value;
        break;
    case 'g':
        id.m_kind = Kind::Guid;
        if (!parseGuid(value, id.m_bytes))
            return false;
        break;
    case 'b':
        id.m_kind = Kind::Opaque;
        if (value.empty() || !UaText::fromBase64(value, id.m_bytes))
            return false;
        break;
    default:
        return false;
    }
    out = std::move(id);
    return true;
}

std::string UaNodeId::toString() const
{
    std::string text;
    // Namespace 0 is left out, and parse takes a missing prefix as 0.
    if (m_ns != 0)
        text = "ns=" + std::to_string(m_ns) + ";";
    switch (m_kind) {
    case Kind::Numeric:
        return text + "i=" + std::to_string(m_numeric);
    case Kind::String:
        return text + "s=" + m_bytes;
    case Kind::Guid:
        return text + "g=" + guidText(m_bytes);
    case Kind::Opaque:
        return text + "b=" + UaText::toBase64(m_bytes);
    }
    return text;
}
