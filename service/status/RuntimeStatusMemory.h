#ifndef RUNTIMESTATUSMEMORY_H
#define RUNTIMESTATUSMEMORY_H

#include <QtCore/QtGlobal>

#include <array>

// The 16-byte record that the supervisor creates in System V shared memory
// and watches as the runtime's heartbeat. All fields are unsigned 16-bit,
// little-endian: the user-activity counter at offset 0 (written by the
// supervisor's settings panel), then year, month, day, hour, minute, second
// and weekday (0 Sunday) at offsets 2 to 14 (written by the runtime).
//
// The segment belongs to the supervisor: the runtime only attaches and
// detaches it, never removes it (the supervisor's watchdog keeps reading it
// while the runtime restarts).
class RuntimeStatusMemory
{
public:
    static constexpr int RecordSize = 16;
    static constexpr int ClockWords = 7;
    using ClockWordArray = std::array<quint16, ClockWords>;

    enum AttachResult { Attached, NoSegment, AttachFailed };

    RuntimeStatusMemory() = default;
    ~RuntimeStatusMemory();
    RuntimeStatusMemory(const RuntimeStatusMemory &) = delete;
    RuntimeStatusMemory &operator=(const RuntimeStatusMemory &) = delete;

    // Looks the supervisor's segment up (UtilsHelper::get_sharememory) and
    // attaches it. A segment smaller than the record is refused.
    AttachResult attach();
    // Detaches; the segment itself stays for the supervisor.
    void detach();
    bool isAttached() const { return m_record != nullptr; }
    int segmentId() const { return m_id; }

    quint16 activityCounter() const;
    void writeClock(const ClockWordArray &words);

private:
    int m_id = -1;
    unsigned char *m_record = nullptr;
};

#endif
