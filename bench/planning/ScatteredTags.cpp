#include "ScatteredTags.h"

namespace {

// Modbus areas of the RTU driver that a read can serve: holding registers
// (plain, byte-reversed, single-write), input registers, coils and discrete inputs.
struct AreaKind
{
    int code;
    bool bits;
};
constexpr AreaKind Areas[] = {{36, false}, {35, false}, {37, false}, {38, false}, {32, true}, {33, true}};
constexpr int AreaElements = 65536;
constexpr int CycleMs = 1000;

} // namespace

ScatteredTags::ScatteredTags(quint32 seed)
    : m_state(seed ? seed : 1)
{
}

quint32 ScatteredTags::nextRandom()
{
    // xorshift32: the same project on every run.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

// Empty elements between one tag and the next: mostly none, sometimes a hole
// that the planner bridges (interval 5), sometimes a jump past it.
int ScatteredTags::nextGap()
{
    const quint32 r = nextRandom() % 100;
    if (r < 60)
        return 0;
    if (r < 85)
        return 1 + int(nextRandom() % 4);
    if (r < 95)
        return 5 + int(nextRandom() % 4);
    return 10 + int(nextRandom() % 30);
}

void ScatteredTags::reserve(int count)
{
    m_nodes.reserve(size_t(count));
    m_connections.reserve(size_t(count / 60000 + 2));
}

size_t ScatteredTags::listBytes() const
{
    size_t bytes = 0;
    for (const Connection &c : m_connections)
        bytes += c.tags.capacity() * sizeof(UDRuntime::TagNode *);
    return bytes;
}

UDRuntime::TagNode *ScatteredTags::makeNode(int id, int area, int address, TagDataType type, int count)
{
    auto node = std::make_unique<UDRuntime::TagNode>();
    node->name = QStringLiteral("Tag_%1").arg(id);
    node->addressText = QString::number(address);
    node->id = id;
    node->nodeKind = 3;
    node->dataType = type;
    node->count = count;
    node->area = area;
    node->address = address;
    node->cycleTime = CycleMs;
    node->arrayCount = 1;
    node->online = true;
    node->initData(node->byteSize());
    UDRuntime::TagNode *raw = node.get();
    m_nodes.push_back(std::move(node));
    return raw;
}

void ScatteredTags::create(int count)
{
    int made = 0;
    while (made < count) {
        m_connections.emplace_back();
        Connection &connection = m_connections.back();
        connection.tags.reserve(size_t(qMin(count - made, 120000)));
        for (const AreaKind &area : Areas) {
            int address = int(nextRandom() % 16);
            while (made < count) {
                TagDataType type = TagType_Bit;
                int elements = 1;
                if (!area.bits) {
                    const quint32 r = nextRandom() % 10;
                    // 16-bit words mostly, some 32-bit values and short strings.
                    type = r < 6 ? TagType_Int16 : (r < 9 ? TagType_Int32 : TagType_String);
                    elements = type == TagType_Int16 ? 1 : (type == TagType_Int32 ? 2 : 8);
                }
                if (address + elements > AreaElements)
                    break;
                const int byteCount = type == TagType_String ? 2 * elements : 1;
                connection.tags.push_back(makeNode(made, area.code, address, type, byteCount));
                ++made;
                address += elements + nextGap();
            }
        }
    }
}
