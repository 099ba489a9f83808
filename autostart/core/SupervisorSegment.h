#ifndef SUPERVISORSEGMENT_H
#define SUPERVISORSEGMENT_H

#include <QtCore/QtGlobal>

class TLoger;

// The System V segment the supervisor shares with the runtime program (the
// 16-byte activity and clock record; the runtime's status thread writes its
// clock into words 1 to 7). Created at start-up; when a previous supervisor
// left one behind, that one is attached. The first word (the activity
// counter) starts at 0. Without a segment the supervisor runs on.
class SupervisorSegment
{
public:
    explicit SupervisorSegment(TLoger *logger);
    ~SupervisorSegment();
    SupervisorSegment(const SupervisorSegment &) = delete;
    SupervisorSegment &operator=(const SupervisorSegment &) = delete;

    bool isAttached() const { return m_memory != nullptr; }
    int id() const { return m_id; }
    // Word i (0 to 7) of the record, native byte order; 0 when not attached.
    quint16 word(int index) const;
    // Detaches it and, when an id was obtained, destroys it.
    void release();

private:
    TLoger *m_logger;
    int m_id = -1;
    volatile quint16 *m_memory = nullptr;
};

#endif
