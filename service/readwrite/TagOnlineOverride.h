#ifndef TAGONLINEOVERRIDE_H
#define TAGONLINEOVERRIDE_H

#include "TagNode.h"

// Holds a tag node online for the duration of a call when `force` is set,
// and lets go on every way out; the tag's own setting is never touched, so
// concurrent calls and a setting changed meanwhile all keep their effect.
class TagOnlineOverride
{
public:
    TagOnlineOverride(UDRuntime::TagNode *node, bool force)
        : m_node(node)
        , m_saved(node->online)
        , m_force(force)
    {
        if (m_force)
            m_node->online.hold();
    }
    ~TagOnlineOverride()
    {
        if (m_force)
            m_node->online.release();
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
