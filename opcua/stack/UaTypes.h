#ifndef UATYPES_H
#define UATYPES_H

#include "UaNodeId.h"

#include <cstdint>
#include <string>
#include <vector>

// The built-in types of the binary encoding, by their type ids.
enum class UaType : uint8_t {
    Null = 0,
    Boolean = 1,
    SByte = 2,
    Byte = 3,
    Int16 = 4,
    UInt16 = 5,
    Int32 = 6,
    UInt32 = 7,
    Int64 = 8,
    UInt64 = 9,
    Float = 10,
    Double = 11,
    String = 12,
    DateTime = 13,
    Guid = 14,
    ByteString = 15,
    XmlElement = 16,
    NodeId = 17,
    ExpandedNodeId = 18,
    StatusCode = 19,
    QualifiedName = 20,
    LocalizedText = 21,
    ExtensionObject = 22,
    DataValue = 23,
    Variant = 24,
    DiagnosticInfo = 25
};
constexpr int UaLastBuiltInType = 25;

using UaBytes = std::vector<uint8_t>;

struct UaQualifiedName
{
    uint16_t namespaceIndex = 0;
    std::string name;
    // "ns:name", or the name alone in namespace 0.
    std::string toString() const
    {
        return namespaceIndex == 0 ? name : std::to_string(namespaceIndex) + ":" + name;
    }
};

struct UaLocalizedText
{
    std::string locale;
    std::string text;
};

// A structure the stack carries encoded: its encoding's node id and its body.
struct UaExtensionObject
{
    UaNodeId typeId;
    uint8_t encoding = 0;   // 0 no body, 1 binary body, 2 XML body
    std::string body;
};

// 100-nanosecond ticks since 1601-01-01 UTC.
using UaDateTime = int64_t;

#endif
