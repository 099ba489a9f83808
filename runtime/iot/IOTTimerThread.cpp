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
    m_stop.store(true);
    quit();
    wait();
}

void IOTTimerThread::run()
{
    // Silence is counted from the thread's start.
    m_lastBatch = UtilsHelper::getCurrentDateTime();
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

bool IOTTimerThread::runPass()
{
    m_table->subscribed(&m_entries);
    for (IOTTagInfo &entry : m_entries) {
        if (m_stop.load()) {
            PANEL_DEBUG << " 2 stop rtvalue thread";
            return false;
        }
        entry.changed = false;
        const QVariant value = HMICustomService::tagValue(entry.id);
        const QDateTime now = UtilsHelper::getCurrentDateTime();
        if (changedSinceUpload(entry, value)) {
            entry.changed = true;
            entry.stampMs = now.toMSecsSinceEpoch();
        }
        const qint64 sinceUpload = entry.lastUpload.msecsTo(now);
        if (sinceUpload < entry.periodMs && sinceUpload >= 0) {
            m_table->storeUpload(entry);
            continue;
        }
        if (!entry.changed && m_lastBatch.secsTo(now) <= m_longTimeNoValue.load()) {
            entry.lastUpload = now;
            m_table->storeUpload(entry);
            continue;
        }
        entry.changed = false;
        const QVariant sent = HMICustomService::tagValue(entry.id);
        entry.lastFloat = sent.toFloat();
        entry.lastDouble = sent.toDouble();
        entry.hasLastNumber = true;
        entry.value = sent;
        entry.lastUpload = now;
        m_batch.add(entry, sent);
        m_table->storeUpload(entry);
    }
    m_batch.flush();
    const bool sent = m_batch.takeSentFrames() > 0;
    if (sent)
        m_lastBatch = UtilsHelper::getCurrentDateTime();
    return sent;
}
