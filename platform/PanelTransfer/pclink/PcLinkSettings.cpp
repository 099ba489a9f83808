/*
 * Holds one process-wide set of transfer settings, callbacks and in-use flags that several links
 * share. Setters store under one mutex and getters hand out copies, so callers work on them after
 * the lock is released. An update result travels by counter and wait condition: resultTicket()
 * first, then setResult() from another thread ends waitResult(). beginTransfer() and claimPort()
 * take their resource at once or refuse without waiting, and each success needs its endTransfer()
 * or releasePort().
 */
#include "PcLinkSettings.h"

#include <QtCore/QDeadlineTimer>

PcLinkSettings &PcLinkSettings::instance()
{
    static PcLinkSettings settings;
    return settings;
}

QString PcLinkSettings::path(int kind) const
{
    QMutexLocker locker(&m_lock);
    return kind >= 0 && kind < ServerAutoRun::PathCount ? m_paths[kind] : QString();
}

void PcLinkSettings::setPath(int kind, const QString &folder)
{
    QMutexLocker locker(&m_lock);
    if (kind >= 0 && kind < ServerAutoRun::PathCount)
        m_paths[kind] = folder;
}

QString PcLinkSettings::model() const
{
    QMutexLocker locker(&m_lock);
    return m_model;
}

tagVersionsInfo PcLinkSettings::versions() const
{
    QMutexLocker locker(&m_lock);
    return m_versions;
}

void PcLinkSettings::setDevInfo(const QString &model, const tagVersionsInfo &versions)
{
    QMutexLocker locker(&m_lock);
    m_model = model;
    m_versions = versions;
}

PcLinkVerifier PcLinkSettings::verifier(int user) const
{
    QMutexLocker locker(&m_lock);
    // A user out of range gets a verifier in state Empty, whose check() fails every proof.
    return user >= 0 && user < ServerAutoRun::UserCount ? m_verifiers[user] : PcLinkVerifier::fromStored(QString());
}

void PcLinkSettings::setVerifier(int user, const PcLinkVerifier &verifier)
{
    QMutexLocker locker(&m_lock);
    if (user >= 0 && user < ServerAutoRun::UserCount)
        m_verifiers[user] = verifier;
}

bool PcLinkSettings::uploadDisabled() const
{
    QMutexLocker locker(&m_lock);
    return m_uploadDisabled;
}

void PcLinkSettings::setUploadDisabled(bool disabled)
{
    QMutexLocker locker(&m_lock);
    m_uploadDisabled = disabled;
}

// The getter returns a copy, so the callback runs without m_lock held and may itself use these
// settings. A std::function that was never set comes back empty and must be tested before the
// call.
#define PCLINK_CALLBACK(getter, setter, member, type) \
    type PcLinkSettings::getter() const { QMutexLocker locker(&m_lock); return member; } \
    void PcLinkSettings::setter(type f) { QMutexLocker locker(&m_lock); member = std::move(f); }

PCLINK_CALLBACK(checkFile, setCheckFile, m_checkFile, std::function<bool()>)
PCLINK_CALLBACK(uploadSettingCheck, setUploadSettingCheck, m_uploadSettingCheck, std::function<bool(bool)>)
PCLINK_CALLBACK(uploadCheck, setUploadCheck, m_uploadCheck, std::function<bool()>)
PCLINK_CALLBACK(stopRuntime, setStopRuntime, m_stopRuntime, std::function<void()>)
PCLINK_CALLBACK(startRuntime, setStartRuntime, m_startRuntime, std::function<void()>)
PCLINK_CALLBACK(confirmAccess, setConfirmAccess, m_confirmAccess, ServerAutoRun::AccessQuestion)
PCLINK_CALLBACK(accessRefused, setAccessRefused, m_accessRefused, ServerAutoRun::AccessRefusal)
PCLINK_CALLBACK(lendPort, setLendPort, m_lendPort, std::function<int(int, bool)>)

#undef PCLINK_CALLBACK

quint64 PcLinkSettings::resultTicket() const
{
    QMutexLocker locker(&m_lock);
    return m_resultCount;
}

void PcLinkSettings::setResult(unsigned short result)
{
    QMutexLocker locker(&m_lock);
    m_result = result;
    // Counting, rather than comparing values, lets the same result given twice still be seen as
    // new. With ticket 4, this step makes the count 5, so waitResult(4) returns even if it starts
    // only afterwards.
    ++m_resultCount;
    m_resultCame.wakeAll();
}

int PcLinkSettings::waitResult(quint64 ticket, int ms, const std::function<bool()> &stopping)
{
    // Fixed once, so neither the short slices nor early wake-ups lengthen the total wait.
    const QDeadlineTimer deadline(ms);
    QMutexLocker locker(&m_lock);
    while (m_resultCount == ticket) {
        // `stopping` is called with m_lock held and the mutex is not recursive, so it must not
        // call the locking methods of this class.
        if (deadline.hasExpired() || (stopping && stopping()))
            return -1;
        // Short slices: a stop of the server is seen soon.
        m_resultCame.wait(&m_lock, QDeadlineTimer(qMin<qint64>(200, deadline.remainingTime())));
    }
    // The newest result, should several have come since the ticket; being unsigned, it cannot be
    // mistaken for -1.
    return m_result;
}

void PcLinkSettings::setDownload(bool whole, quint32 crc)
{
    QMutexLocker locker(&m_lock);
    m_downloadWhole = whole;
    m_downloadCrc = crc;
}

bool PcLinkSettings::download(quint32 *crc) const
{
    QMutexLocker locker(&m_lock);
    // The CRC is handed out even when the answer is false; a null pointer skips it.
    if (crc)
        *crc = m_downloadCrc;
    return m_downloadWhole;
}

int PcLinkSettings::idleMs() const
{
    QMutexLocker locker(&m_lock);
    return m_idleMs;
}

int PcLinkSettings::updateMs() const
{
    QMutexLocker locker(&m_lock);
    return m_updateMs;
}

int PcLinkSettings::tunnelIdleMs() const
{
    QMutexLocker locker(&m_lock);
    return m_tunnelIdleMs;
}

void PcLinkSettings::setTimeouts(int idleMs, int updateMs, int tunnelIdleMs)
{
    QMutexLocker locker(&m_lock);
    m_idleMs = idleMs;
    m_updateMs = updateMs;
    m_tunnelIdleMs = tunnelIdleMs;
}

bool PcLinkSettings::claimPort(int port)
{
    QMutexLocker locker(&m_lock);
    // Ports 1 to 3 index m_portsLent directly, which leaves element 0 unused.
    if (port < 1 || port > 3 || m_portsLent[port])
        return false;
    m_portsLent[port] = true;
    return true;
}

void PcLinkSettings::releasePort(int port)
{
    // The holder is not recorded, so only a caller whose claimPort() returned true may release the
    // port.
    QMutexLocker locker(&m_lock);
    if (port >= 1 && port <= 3)
        m_portsLent[port] = false;
}

bool PcLinkSettings::beginTransfer()
{
    QMutexLocker locker(&m_lock);
    if (m_transferring)
        return false;
    m_transferring = true;
    return true;
}

void PcLinkSettings::endTransfer()
{
    QMutexLocker locker(&m_lock);
    m_transferring = false;
}
