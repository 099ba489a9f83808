#ifndef TAGONLINEOVERRIDE_H
#define TAGONLINEOVERRIDE_H

#include "TagNode.h"

// Sets a tag node online for the duration of a call when `force` is set, and
// puts the flag back on every way out.
class TagOnlineOverride
{
public:
    TagOnlineOverride(UDRuntime::TagNode *node, bool force)
        : m_node(node)
        , m_saved(node->online)
        , m_force(force)
    {
        if (m_force)
            m_node->online = true;
    }
    ~TagOnlineOverride()
    {
        if (m_force)
            m_node->online = m_saved;
    }
    TagOnlineOverride(const TagOnlineOverride &) = delete;
    TagOnlineOverride &operator=(const TagOnlineOverride &) = delete;

    // The flag as it was before the call.
    bool saved() const { return m_saved; }

private:
    UDRuntime::TagNode *const m_node;
    const bool m_saved;
    const bool m_force;
};

#endif
