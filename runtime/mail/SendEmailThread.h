#ifndef SENDEMAILTHREAD_H
#define SENDEMAILTHREAD_H

#include "MailRecord.h"
#include "RemoteLinkAlarm.h"
#include "RemoteLinkBackoff.h"
#include "shared_smtp.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>

class MimeMessage;

// The mail thread: the mail server settings and the mails of ":/Email.dat",
// a queue of mail ids (at most 64 waiting) and the loop that sends them one
// after another over SMTP.
//
// A mail that met no server, a time-out, a 4xx reply or a refused login
// stays first in the queue and is tried again after a growing pause
// (RemoteLinkBackoff: 10 s doubling to a minute) until 30 minutes have
// passed since its first failure; a refusal of the mail (5xx, a certificate
// that does not verify, a message that may not be sent) is not tried again.
// Each failure writes the socket error number to the error tag (23 when no
// connection could be made) and raises 100024 "Remote link down: mail
// <host>."; the next mail sent writes 0 over such a number and raises
// 100025.
class SendEmailThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kMaxWaiting = 64;
    static constexpr int kIdleMs = 100;
    static constexpr int kGiveUpMs = 30 * 60 * 1000;
    static constexpr int kFirstRetryMs = 10000;

    // `resource` is the mail file (":/Email.dat" in the panel).
    explicit SendEmailThread(QObject *parent = nullptr,
                             const QString &resource = QStringLiteral(":/Email.dat"));
    ~SendEmailThread() override;

    // Any thread: queues `id` unless 64 wait already.
    void addMail(int id);
    // Any thread: the loop ends at its next look, a send in progress within
    // a second.
    void stop();

    const SMTPServerProperty &settings() const { return m_settings; }
    const QHash<int, MailRecord> &mails() const { return m_mails; }
    int waitingCount() const;

protected:
    void run() override;

private:
    struct Settings
    {
        QString host;
        int port = 25;
        QString login;
        QString password;
        QString senderName;
        QString senderAddress;
    };

    int firstWaiting() const;
    void dropFirst();
    Settings currentSettings() const;
    // Sends mail `id` once; true when it is done with (sent or refused),
    // false when it is to be tried again.
    bool sendOnce(const MailRecord &mail);
    void buildMessage(const MailRecord &mail, const Settings &settings, MimeMessage *message) const;
    void failed(int socketError, const Settings &settings);
    // Waits `ms` in short steps; false when a stop came.
    bool pause(int ms);
    void writeErrorTag(int value) const;

    QList<int> m_queue;
    QHash<int, MailRecord> m_mails;
    SMTPServerProperty m_settings;
    mutable QMutex m_lock;
    std::atomic_bool m_stop{ false };
    RemoteLinkAlarm m_linkAlarm;
    QString m_caFile;
    // The error tag shows a failure this thread wrote.
    bool m_errorShown = false;
};

#endif
