#ifndef POLLEDTAG_H
#define POLLEDTAG_H

#include "TagDataType.h"

#include <QByteArray>

#include <memory>

class CommConnection;

namespace UDRuntime {
class TagNode;
}

// A tag as the panel's tag table hands it to a connection: online, polled
// every cycleMs, and holding stale read bytes (0xEE) that no answer carries,
// so that every value a test expects must come from the peer.
std::unique_ptr<UDRuntime::TagNode> makePolledTag(int id, int connectionId, int area, int address, TagDataType type,
                                                  int count, int bitOffset, int cycleMs);

// Queues writing `data` into `tag` through its connection, as the panel's
// tag writer does.
bool writePolledTag(CommConnection &connection, UDRuntime::TagNode *tag, const QByteArray &data);

#endif
