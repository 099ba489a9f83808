#ifndef SCATTEREDTAGS_H
#define SCATTEREDTAGS_H

#include "TagNode.h"

#include <memory>
#include <vector>

// A project's worth of device tags spread over the Modbus areas the way real
// projects spread them: runs of neighbours, small holes the planner bridges,
// and now and then a jump that starts a new block. The tags come sorted by
// area and address, as the polling thread hands them to the planner.
class ScatteredTags
{
public:
    // Tags of one connection; a connection's areas hold 65536 elements each,
    // so a large project spreads over several connections.
    struct Connection
    {
        std::vector<UDRuntime::TagNode *> tags;
    };

    explicit ScatteredTags(quint32 seed);

    // Creates count nodes (with their buffers); the nodes belong to this object.
    void create(int count);
    const std::vector<Connection> &connections() const { return m_connections; }
    int size() const { return int(m_nodes.size()); }
    // Reserves the bookkeeping of count nodes, so that a heap measurement
    // around create() sees the nodes themselves.
    void reserve(int count);
    // Heap taken by the per-connection lists of node pointers (not by the nodes).
    size_t listBytes() const;

private:
    quint32 nextRandom();
    int nextGap();
    UDRuntime::TagNode *makeNode(int id, int area, int address, TagDataType type, int count);

    quint32 m_state;
    std::vector<std::unique_ptr<UDRuntime::TagNode>> m_nodes;
    std::vector<Connection> m_connections;
};

#endif // SCATTEREDTAGS_H
