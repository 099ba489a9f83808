/*
 * Polls the subscribed tags on its own thread and passes the values that are due to a batch, which
 * sends them as frames. Each pass refreshes its copies when the table's generation has moved,
 * decides entry by entry, stores what it sent in the table and then flushes the batch. The stop
 * flag and the silence limit are atomic because other threads may set them during a pass.
 */
#include "IOTTimerThread.h"

#include "HMICustomService.h"
#include "IOTRealTimeBatch.h"
#include "IOTTagTable.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <cmath>

IOTTimerThread::IOTTimerThread(IOTTagTable *table, std::function<void(QByteArray &)> send, QObject *parent)
    : QThread(parent), m_table(table), m_batch(std::move(send))
{
}

IOTTimerThread::~IOTTimerThread()
{
    stop();
}

void IOTTimerThread::stop()
{
    // run() has no event loop, so this flag ends it rather than quit(). Nothing here clears it
    // again.
    m_stop.store(true);
    quit();
    wait();
}

void IOTTimerThread::run()
{
    // Silence is counted from the thread's start.
    m_lastBatchMs = clockMs();
    while (!m_stop.load()) {
        runPass();
        UtilsHelper::sleep(kPollMs);
    }
    PANEL_DEBUG << " 1 stop rtvalue thread";
}

namespace {

template <typename T>
bool differs(T last, T now, T relative)
{
    // The margin follows the smaller magnitude: for 100 and 1e-5 it is 0.001, so 100.0005 counts
    // as equal and 100.002 as changed.
    return std::fabs(last - now) > relative * std::fmin(std::fabs(last), std::fabs(now));
}

} // namespace

// A value counts as changed before its first upload by the thread.
bool IOTTimerThread::changedSinceUpload(IOTTagInfo &entry, const QVariant &value) const
{
    switch (entry.dataType) {
    case 7:
        return !entry.hasLastNumber || differs<float>(entry.lastFloat, value.toFloat(), 1e-5f);
    case 8:
        return !entry.hasLastNumber || differs<double>(entry.lastDouble, value.toDouble(), 1e-12);
    default:
        return entry.value != value;
    }
}

qint64 IOTTimerThread::clockMs()
{
    return QDateTime::currentMSecsSinceEpoch() + UtilsHelper::testClockOffset();
}

// One clock reading serves the whole pass: a pass takes a few ms, far less
// than its 100 ms step.
bool IOTTimerThread::runPass()
{
    m_table->subscribedSince(&m_generation, &m_entries);
    const qint64 now = clockMs();
    // Whole seconds are compared: with a limit of 5, 5999 ms is not yet silence, 6000 ms is.
    const bool silent = (now - m_lastBatchMs) / 1000 > m_longTimeNoValue.load();
    for (IOTTagInfo &entry : m_entries) {
        if (m_stop.load()) {
            PANEL_DEBUG << " 2 stop rtvalue thread";
            return false;
        }
        entry.changed = false;
        const QVariant value = HMICustomService::tagValue(entry.id);
        if (changedSinceUpload(entry, value)) {
            entry.changed = true;
            entry.stampMs = now;
        }
        const qint64 sinceUpload = now - entry.lastUploadMs;
        // A negative span means the clock was set back; the entry then counts as due.
        if (sinceUpload < entry.periodMs && sinceUpload >= 0)
            continue;
        if (!entry.changed && !silent) {
            // An unchanged value restarts the period: with 1000 ms, unchanged at 1000 and changed
            // at 1200, it goes out at 2000.
            entry.lastUploadMs = now;
            continue;
        }
        entry.changed = false;
        const QVariant sent = HMICustomService::tagValue(entry.id);
        entry.lastFloat = sent.toFloat();
        entry.lastDouble = sent.toDouble();
        entry.hasLastNumber = true;
        entry.value = sent;
        entry.lastUploadMs = now;
        m_batch.add(entry, sent);
        m_table->storeUpload(entry);
    }
    m_batch.flush();
    const bool sent = m_batch.takeSentFrames() > 0;
    if (sent)
        m_lastBatchMs = clockMs();
    return sent;
}
