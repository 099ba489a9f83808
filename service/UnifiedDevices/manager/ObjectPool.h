#ifndef OBJECTPOOL_H
#define OBJECTPOOL_H

#include <memory>
#include <vector>

// Objects handed out and taken back without ever returning memory to the
// heap: pages of PageSize objects are allocated when the ones before are
// used up, and the free stack grows with them, so that in steady state
// neither take() nor give() allocates. Not thread-safe: the owner locks.
template <typename T, int PageSize>
class ObjectPool
{
public:
    ObjectPool() = default;
    ObjectPool(const ObjectPool &) = delete;
    ObjectPool &operator=(const ObjectPool &) = delete;

    // The most recently returned object, else the next never-used one.
    T *take()
    {
        if (!m_free.empty()) {
            T *object = m_free.back();
            m_free.pop_back();
            return object;
        }
        if (m_used == m_pages.size() * PageSize)
            addPage();
        T *object = &m_pages.back()[m_used % PageSize];
        ++m_used;
        return object;
    }

    void give(T *object) { m_free.push_back(object); }

    std::size_t allocatedCount() const { return m_used; }
    std::size_t freeCount() const { return m_free.size(); }
    std::size_t pageCount() const { return m_pages.size(); }

private:
    void addPage()
    {
        m_pages.emplace_back(new T[PageSize]);
        m_free.reserve(m_pages.size() * PageSize);
    }

    std::vector<std::unique_ptr<T[]>> m_pages;
    std::vector<T *> m_free;
    std::size_t m_used = 0;
};

#endif
