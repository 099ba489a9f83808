#ifndef PREREADLIST_H
#define PREREADLIST_H

#include <QList>
#include <QRecursiveMutex>
#include <QSet>

#include <functional>

class TagServiceHooks;

// The ids of the device tags whose first value the background pre-read still
// awaits (no id twice), and the flag that the pre-read of all pages has been
// started. One per service, shared by the page operations and the device
// callback. Every operation takes the pre-read lock itself; a caller that
// needs several steps as one holds mutex() around them (it is recursive).
class PreReadList
{
public:
    PreReadList() = default;
    PreReadList(const PreReadList &) = delete;
    PreReadList &operator=(const PreReadList &) = delete;

    QRecursiveMutex &mutex() const { return m_lock; }

    // false when the id was listed already.
    bool add(int tagId);
    // false when the id was not listed.
    bool remove(int tagId);
    // Removes every id for which `matches` is true; returns how many went.
    int removeIf(const std::function<bool(int tagId)> &matches);
    bool contains(int tagId) const;
    bool isEmpty() const;
    int size() const;
    // The listed ids, ascending.
    QList<int> ids() const;
    void clear();

    bool isStarted() const;
    void setStarted();

    // Tells the screens and the shared settings that the pre-read is over:
    // register 9248 = 1 (a system write) and the finished flag.
    static void reportFinished(TagServiceHooks &hooks);
    static constexpr int FinishedRegister = 9248;

private:
    mutable QRecursiveMutex m_lock;
    QSet<int> m_ids;
    bool m_started = false;
};

#endif
