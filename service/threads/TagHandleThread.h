#ifndef TAGHANDLETHREAD_H
#define TAGHANDLETHREAD_H

#include "ChangeRing.h"

#include <QtCore/QList>
#include <QtCore/QThread>

#include <array>
#include <functional>

class PRO_RuntimeServer;
namespace UDRuntime { class TagNode; }

// Keeps the internal tags in step with the panel's register memory. Every
// write to a watched range (Modbus masters, the status thread, the service)
// lands in a change ring; this thread takes the ranges, finds the registered
// page and permanent tags that overlap them, follows the index map to the
// tags addressed through a changed index tag, and hands the list to the
// register server's refresh callback, which runs on this thread.
//
// A change that finds the ring full is not lost: the thread then refreshes
// every registered tag once.
//
// Stop the thread (stop() or the destructor) before the register server is
// destroyed.
class TagHandleThread : public QThread
{
    Q_OBJECT
public:
    // The node of a tag id (for the tags addressed through an index tag).
    using NodeLookup = std::function<UDRuntime::TagNode *(int id)>;

    static constexpr int StopTimeoutMs = 500;

    // `lookup` empty: the tags of the process-wide device manager.
    explicit TagHandleThread(PRO_RuntimeServer *server, NodeLookup lookup = NodeLookup(),
                             QObject *parent = nullptr);
    ~TagHandleThread() override;

    // Becomes the server's change sink and starts the thread.
    void startHandling(QThread::Priority priority = QThread::InheritPriority);
    // Detaches from the server and ends the thread; true once it has ended.
    bool stop(int timeoutMs = StopTimeoutMs);

    // The write notification: any thread, never blocks on the refresh.
    void push(int area, int address, int count) { m_ring.push(area, address, count); }

    // True when a write of `entry` touches `tag` (same area assumed).
    static bool overlaps(const UDRuntime::TagNode &tag, const ChangeRing::Entry &entry);

protected:
    void run() override;

private:
    void handlePass(int entries, bool all);
    void collectOverlapping(int entries, bool all, bool *indexTagFound);
    void followIndexTags();
    int indexValue(const UDRuntime::TagNode &indexTag) const;
    UDRuntime::TagNode *lookupNode(int id) const;

    PRO_RuntimeServer *m_server;
    NodeLookup m_lookup;
    ChangeRing m_ring;
    std::array<ChangeRing::Entry, ChangeRing::Size> m_batch{};
    QList<UDRuntime::TagNode *> m_refresh;
};

#endif
