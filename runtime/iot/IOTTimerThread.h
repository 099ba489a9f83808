#ifndef IOTTIMERTHREAD_H
#define IOTTIMERTHREAD_H

#include "IOTRealTimeBatch.h"
#include "IOTTagInfo.h"

#include <QThread>

#include <atomic>
#include <functional>

class IOTTagTable;

// Sends the subscribed IoT tags to the module in real-time frames (0xCA13):
// every 100 ms it reads them, and sends a value when it changed and its
// period has passed, or, unchanged, when no frame went out for longer than
// LongTimeNoValue seconds. Works on copies of the table's entries, taken
// again when the subscriptions change; what it sent goes back to the table.
class IOTTimerThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kPollMs = 100;

    // `send` takes one frame's payload (count and entries); any thread.
    IOTTimerThread(IOTTagTable *table, std::function<void(QByteArray &)> send, QObject *parent = nullptr);
    ~IOTTimerThread() override;

    void setLongTimeNoValue(qint32 seconds) { m_longTimeNoValue.store(seconds); }
    qint32 longTimeNoValue() const { return m_longTimeNoValue.load(); }
    // Ends the loop at its next step and waits for it.
    void stop();

protected:
    void run() override;

private:
    // One pass over the subscribed tags: true when a frame went out.
    bool runPass();
    bool changedSinceUpload(IOTTagInfo &entry, const QVariant &value) const;
    // The panel's clock (its test offset included) in ms since the epoch:
    // read as a number, without the local time's conversions, which cost a
    // look at the time zone file each.
    static qint64 clockMs();

    IOTTagTable *m_table;
    std::atomic<qint32> m_longTimeNoValue{ 0 };
    std::atomic<bool> m_stop{ false };
    qint64 m_lastBatchMs = 0;
    quint64 m_generation = 0;   // of the table, when m_entries were taken
    QVector<IOTTagInfo> m_entries;
    IOTRealTimeBatch m_batch;
};

#endif
