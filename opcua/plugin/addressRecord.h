#ifndef ADDRESSRECORD_H
#define ADDRESSRECORD_H

#include <QString>
#include <QVector>

#include <cstdint>

struct OpcUaNode;

namespace UDRuntime {
class TagNode;
}

// One distinct address of an OPC UA connection: its node record (made on
// first use), the tags on it (the first one decides the node's type; each
// gets the address's data changes), where the node id starts in the address
// text and the element indexes before it.
struct addressRecord
{
    OpcUaNode *node = nullptr;
    UDRuntime::TagNode *firstTag = nullptr;
    int32_t nodeIdOffset = 0;
    int32_t indexCount = 0;
    uint32_t indexes[64] = {};
    QVector<UDRuntime::TagNode *> tags;
    QString text;   // the address text (indexes and node id)
    bool refused = false;   // it names no node (logged once)
};

#endif
