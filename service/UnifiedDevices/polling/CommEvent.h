#ifndef COMMEVENT_H
#define COMMEVENT_H

#include <QVector>

#include <functional>

class CommConnection;

namespace UDRuntime {
class TagNode;
}

// One connection event for a polling thread. Every event is handled on the
// polling thread of the connections it concerns.
struct CommEvent
{
    enum Type {
        None = 0,
        Group = 1,            // page group switched (and planned from tags when new)
        Offline = 2,          // a connection's error is stamped on its active groups
        ConnectionGroup = 3,  // one connection's group switched
        IndexChange = 4,      // an index tag changed: replan blocks that use it
        Task = 5              // a change of a connection's transport, run on the thread
    };

    int type = None;
    int group = 0;
    CommConnection *connection = nullptr;   // Offline, Task
    int value = 0;                          // active flag (Group, ConnectionGroup), code (Offline)
    QVector<UDRuntime::TagNode *> tags;     // copy of the tags of a new group
    bool setFlag = false;
    int connectionId = 0;                   // ConnectionGroup
    int indexTagId = 0;                     // IndexChange
    int indexValue = 0;
    bool removeGroup = false;
    std::function<void()> task;             // Task
};

#endif
