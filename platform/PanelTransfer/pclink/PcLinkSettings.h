#ifndef PCLINKSETTINGS_H
#define PCLINKSETTINGS_H

#include "PcLinkQuestionGate.h"
#include "PcLinkVerifier.h"
#include "ServerAutoRun.h"

#include <QtCore/QMutex>
#include <QtCore/QWaitCondition>

#include <functional>

// (internal) The settings the PC-tool servers share, and the mailbox of the
// update result. Every member is read and written under the lock; a session
// takes copies.
class PcLinkSettings
{
public:
    static PcLinkSettings &instance();

    QString path(int kind) const;
    void setPath(int kind, const QString &folder);
    QString model() const;
    tagVersionsInfo versions() const;
    void setDevInfo(const QString &model, const tagVersionsInfo &versions);
    PcLinkVerifier verifier(int user) const;
    void setVerifier(int user, const PcLinkVerifier &verifier);
    bool uploadDisabled() const;
    void setUploadDisabled(bool disabled);

    std::function<bool()> checkFile() const;
    std::function<bool(bool)> uploadSettingCheck() const;
    std::function<bool()> uploadCheck() const;
    std::function<void()> stopRuntime() const;
    std::function<void()> startRuntime() const;
    ServerAutoRun::AccessQuestion confirmAccess() const;
    // Lends a serial port to the tunnel (true) or gives it back; the
    // runtime's answer, negative when it did not answer.
    std::function<int(int, bool)> lendPort() const;
    void setCheckFile(std::function<bool()> f);
    void setUploadSettingCheck(std::function<bool(bool)> f);
    void setUploadCheck(std::function<bool()> f);
    void setStopRuntime(std::function<void()> f);
    void setStartRuntime(std::function<void()> f);
    void setConfirmAccess(ServerAutoRun::AccessQuestion f);
    void setLendPort(std::function<int(int, bool)> f);

    // A session takes a ticket before it posts the update event, then waits
    // for a result given after it.
    quint64 resultTicket() const;
    void setResult(unsigned short result);
    // -1 when none came within `ms` or `stopping` said so.
    int waitResult(quint64 ticket, int ms, const std::function<bool()> &stopping);

    void setDownload(bool whole, quint32 crc);
    bool download(quint32 *crc) const;

    // One transfer at a time across the links: the received and the uploaded
    // archive share the tmp folder's "project.zip".
    bool beginTransfer();
    void endTransfer();

    int idleMs() const;
    int updateMs() const;
    int tunnelIdleMs() const;
    void setTimeouts(int idleMs, int updateMs, int tunnelIdleMs);

    // Who may be asked at the panel, and when (one gate across the links).
    PcLinkQuestionGate &questions() { return m_questions; }
    ServerAutoRun::AccessRefusal accessRefused() const;
    void setAccessRefused(ServerAutoRun::AccessRefusal f);

    // One tunnel per serial port (1..3) across the links.
    bool claimPort(int port);
    void releasePort(int port);

private:
    PcLinkSettings() = default;

    mutable QMutex m_lock;
    QWaitCondition m_resultCame;
    QString m_paths[ServerAutoRun::PathCount];
    QString m_model;
    tagVersionsInfo m_versions;
    PcLinkVerifier m_verifiers[ServerAutoRun::UserCount];
    bool m_uploadDisabled = false;
    std::function<bool()> m_checkFile;
    std::function<bool(bool)> m_uploadSettingCheck;
    std::function<bool()> m_uploadCheck;
    std::function<void()> m_stopRuntime;
    std::function<void()> m_startRuntime;
    ServerAutoRun::AccessQuestion m_confirmAccess;
    ServerAutoRun::AccessRefusal m_accessRefused;
    std::function<int(int, bool)> m_lendPort;
    quint64 m_resultCount = 0;
    unsigned short m_result = 0;
    bool m_downloadWhole = false;
    quint32 m_downloadCrc = 0;
    bool m_transferring = false;
    int m_idleMs = 30000;
    int m_updateMs = 15 * 60 * 1000;
    int m_tunnelIdleMs = 60000;
    bool m_portsLent[4] = {};
    PcLinkQuestionGate m_questions;
};

#endif
