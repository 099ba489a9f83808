#ifndef UDRUNTIME_CLONETAGNODESINGLETON_H
#define UDRUNTIME_CLONETAGNODESINGLETON_H

#include <QHash>

#include <atomic>

namespace UDRuntime {

class TagNode;

struct CloneTagNodeState
{
    bool commState = false;  // a communication on the clone is still pending
    bool funcState = false;  // a service function still uses the clone
};

// Process-wide registry of temporary tag node clones used by service
// functions; a clone is deleted once both its communication and its function
// are done.
class CloneTagNodeSingleton
{
public:
    static CloneTagNodeSingleton *instance();
    static void setClean();

    void insertCloneTagNode(TagNode *node, CloneTagNodeState state);
    void setCloneTagNodeCommState(TagNode *node, bool on);
    // Marks a finished exchange of `node`: every tag update calls it, so
    // while no clone is registered it takes no lock and makes no call.
    static void communicationDone(TagNode *node)
    {
        if (s_cloneCount.load(std::memory_order_acquire) != 0)
            cloneCommunicationDone(node);
    }
    void setCloneTagNodeFuncState(TagNode *node, bool on);
    bool isExist(TagNode *node) const;
    void releaseCloneTagNode(TagNode **node);

private:
    CloneTagNodeSingleton() = default;
    ~CloneTagNodeSingleton();

    void countClones();
    static void cloneCommunicationDone(TagNode *node);

    QHash<TagNode *, CloneTagNodeState> m_clones;
    // m_clones.size(), for a look without the lock: a clone is registered
    // before its exchange is queued, so an exchange's end sees it counted.
    static std::atomic<int> s_cloneCount;
};

} // namespace UDRuntime

#endif
