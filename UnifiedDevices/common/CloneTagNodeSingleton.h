#ifndef UDRUNTIME_CLONETAGNODESINGLETON_H
#define UDRUNTIME_CLONETAGNODESINGLETON_H

#include <QHash>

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
    void setCloneTagNodeFuncState(TagNode *node, bool on);
    bool isExist(TagNode *node) const;
    void releaseCloneTagNode(TagNode **node);

private:
    CloneTagNodeSingleton() = default;
    ~CloneTagNodeSingleton();

    QHash<TagNode *, CloneTagNodeState> m_clones;
};

} // namespace UDRuntime

#endif
