#ifndef UANODEID_H
#define UANODEID_H

#include <cstdint>
#include <string>

// A node id: namespace index and a numeric, text, GUID or opaque identifier.
// Its text form is the one of the protocol's XML encoding ("i=84",
// "ns=2;s=Line1.Speed", "ns=1;g=...", "ns=3;b=<base64>").
class UaNodeId
{
public:
    enum class Kind : uint8_t { Numeric, String, Guid, Opaque };

    UaNodeId() = default;
    UaNodeId(uint16_t ns, uint32_t id) : m_ns(ns), m_numeric(id) {}
    UaNodeId(uint16_t ns, std::string text) : m_ns(ns), m_kind(Kind::String), m_bytes(std::move(text)) {}
    static UaNodeId guid(uint16_t ns, const std::string &sixteenBytes);
    static UaNodeId opaque(uint16_t ns, std::string bytes);

    // Parses the text form; false (and the id left null) for anything else.
    static bool parse(const std::string &text, UaNodeId &out);
    std::string toString() const;

    uint16_t namespaceIndex() const { return m_ns; }
    Kind kind() const { return m_kind; }
    uint32_t numeric() const { return m_numeric; }
    // The text of a String id, the 16 bytes of a GUID (in their binary
    // encoding) or the bytes of an opaque id.
    const std::string &bytes() const { return m_bytes; }
    bool isNull() const { return m_ns == 0 && m_kind == Kind::Numeric && m_numeric == 0; }

    bool operator==(const UaNodeId &o) const
    {
        return m_ns == o.m_ns && m_kind == o.m_kind && m_numeric == o.m_numeric && m_bytes == o.m_bytes;
    }
    bool operator!=(const UaNodeId &o) const { return !(*this == o); }

private:
    uint16_t m_ns = 0;
    Kind m_kind = Kind::Numeric;
    uint32_t m_numeric = 0;
    std::string m_bytes;
};

// A node id with an optional namespace URI and server index, as browse results carry it.
struct UaExpandedNodeId
{
    UaNodeId nodeId;
    std::string namespaceUri;
    uint32_t serverIndex = 0;
};

#endif
