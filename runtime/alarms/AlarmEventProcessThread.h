#ifndef ALARMEVENTPROCESSTHREAD_H
#define ALARMEVENTPROCESSTHREAD_H

#include <QMetaType>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>

struct AlarmBufferEntry;

// One alarm event queued on a live model: the model's own snapshot of the
// buffer entry (owned by the model) and the state to apply.
struct ALARM_STATE_BUFFER_ITEM
{
    AlarmBufferEntry *snapshot = nullptr;
    int state = 0;
};
Q_DECLARE_METATYPE(std::deque<ALARM_STATE_BUFFER_ITEM>)

// The model's side of the queue, shared with its event thread. `flush` says
// what a wake-up asks for: 1 hand over full batches, 2 hand over everything.
struct AlarmEventQueue
{
    static constexpr int kBatch = 10;
    enum Flush { None = 0, FullBatches = 1, All = 2 };

    QWaitCondition wake;
    QMutex lock;
    std::deque<ALARM_STATE_BUFFER_ITEM> items;
    int flush = None;
};

// Collects a live model's alarm events into batches of at most ten and hands
// each batch back to the GUI thread as one queued signal, so that bursts do
// not repaint the views once per event. It never dereferences the snapshots.
class AlarmEventProcessThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kStopWaitMs = 10000;

    explicit AlarmEventProcessThread(AlarmEventQueue &queue);
    void stop();

signals:
    void resultReady(std::deque<ALARM_STATE_BUFFER_ITEM> items);

protected:
    void run() override;

private:
    AlarmEventQueue &m_queue;
    std::atomic<bool> m_running{ true };
};

#endif
