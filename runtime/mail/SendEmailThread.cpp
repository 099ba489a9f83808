/*
 * Mail ids are queued from any thread, and run() works on the one at the front: it looks up the
 * record, builds a message with buildMessage() and hands it to SmtpClient. An id stays at the
 * front until its mail is sent, refused or given up, so a failing mail holds back those behind it.
 * Settings and tag references in the body are resolved again for each attempt. m_lock guards the
 * queue alone; the mails, settings and CA path are filled by the constructor and only read later,
 * and m_stop is atomic.
 */
#include "SendEmailThread.h"

#include "HMICustomService.h"
#include "HMIMetaInfo.h"
#include "MimeMessage.h"
#include "PanelDebug.h"
#include "ServerPropertyXml.h"
#include "SmtpClient.h"
#include "UtilsHelper.h"

#include <QFile>
#include <QFileInfo>

namespace sendemailthread {

QString mailTagText(int tagId)
{
    return HMICustomService::tagValue(tagId).toString();
}

// In tag mode the tag is read at the moment of the call and `value` is ignored; any other mode
// takes the configured text.
QString mailSettingText(int mode, int tagId, const QString &value)
{
    return mode == ServerPropertyXml::kTagValueMode ? mailTagText(tagId) : value;
}

} // namespace sendemailthread

using namespace sendemailthread;

SendEmailThread::SendEmailThread(QObject *parent, const QString &resource)
    : QThread(parent)
{
    QFile file(resource);
    // A file that cannot be opened gives empty data, which goes through the same parser.
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    m_mails = MailRecord::readMails(data, &m_settings);
    const QString ca = HMIMetaInfo::projectPath() + QStringLiteral("/crt/smtp_ca.crt");
    // Without this file m_caFile stays empty, and SmtpClient then leaves the system's CAs in
    // force.
    if (QFileInfo(ca).isFile())
        m_caFile = ca;
}

SendEmailThread::~SendEmailThread()
{
    // stop() has to come first: wait() blocks until run() returns, and run() uses members that are
    // about to be destroyed.
    stop();
    wait();
}

void SendEmailThread::addMail(int id)
{
    const QMutexLocker lock(&m_lock);
    // An id over the limit is dropped without telling the caller. The same id may wait more than
    // once.
    if (m_queue.size() < kMaxWaiting)
        m_queue.append(id);
}

void SendEmailThread::stop()
{
    m_stop = true;
}

int SendEmailThread::waitingCount() const
{
    const QMutexLocker lock(&m_lock);
    return m_queue.size();
}

int SendEmailThread::firstWaiting() const
{
    const QMutexLocker lock(&m_lock);
    // The id is only looked at, so a mail being sent still counts as waiting. The lock is released
    // before dropFirst(), yet both mean the same id: new ids go to the end, and run() alone
    // removes any.
    return m_queue.isEmpty() ? -1 : m_queue.first();
}

void SendEmailThread::dropFirst()
{
    const QMutexLocker lock(&m_lock);
    if (!m_queue.isEmpty())
        m_queue.removeFirst();
}

bool SendEmailThread::pause(int ms)
{
    QElapsedTimer waited;
    waited.start();
    // Short steps let a stop through within about kIdleMs; a pause of 250 ms sleeps about 100, 100
    // and 50.
    while (!m_stop && waited.elapsed() < ms)
        UtilsHelper::sleep(int(std::min<qint64>(kIdleMs, ms - waited.elapsed())));
    return !m_stop;
}

void SendEmailThread::run()
{
    RemoteLinkBackoff retry(kFirstRetryMs);
    QElapsedTimer firstFailure;
    while (!m_stop) {
        const int id = firstWaiting();
        const auto mail = m_mails.constFind(id);
        if (mail == m_mails.constEnd()) {
            // An empty queue (-1) and an id without a record both land here. The latter must be
            // dropped or it would block the queue for good.
            if (id != -1)
                dropFirst();
            pause(kIdleMs);
            continue;
        }
        if (sendOnce(*mail)) {
            dropFirst();
            retry.reset();
            pause(kIdleMs);
            continue;
        }
        // An aborted send also returns false; leaving here keeps a stop from counting as a failed
        // attempt.
        if (m_stop)
            break;
        // The clock starts at the first failure since the last reset, so the time limit belongs to
        // one mail and not to the whole queue.
        if (retry.refusals() == 0)
            firstFailure.start();
        const int delayMs = retry.nextDelayMs();
        // The coming pause counts too: 29.5 minutes after the first failure, a delay of 60 s would
        // end past 30 minutes, so the mail is given up now.
        if (firstFailure.elapsed() + delayMs > kGiveUpMs) {
            PANEL_DEBUG << "mail" << id << "given up after" << retry.refusals() << "attempts";
            dropFirst();
            retry.reset();
            continue;
        }
        PANEL_DEBUG << "mail" << id << "tried again in" << delayMs / 1000 << "s";
        pause(delayMs);
    }
}

// Read for each attempt, so a tag corrected during a retry pause takes effect at the next try.
// Host and sender address are trimmed; login and password are not, as a blank may belong to them.
SendEmailThread::Settings SendEmailThread::currentSettings() const
{
    const SMTPServerProperty &p = m_settings;
    Settings s;
    s.host = mailSettingText(p.serverValueMode, p.serverTagId, p.serverValue).trimmed();
    s.port = p.portValueMode == ServerPropertyXml::kTagValueMode ? HMICustomService::tagValue(p.portTagId).toInt()
                                                                  : p.portValue;
    s.login = mailSettingText(p.loginNameValueMode, p.loginNameTagId, p.loginNameValue);
    s.password = mailSettingText(p.loginPasswordValueMode, p.loginPasswordTagId, p.loginPasswordValue);
    s.senderName = mailSettingText(p.senderNameValueMode, p.senderNameTagId, p.senderNameValue);
    s.senderAddress = mailSettingText(p.senderEmailValueMode, p.senderEmailTagId, p.senderEmailValue).trimmed();
    return s;
}

void SendEmailThread::buildMessage(const MailRecord &mail, const Settings &settings, MimeMessage *message) const
{
    message->setSubject(mail.subject);
    message->setSender(EmailAddress(settings.senderAddress, settings.senderName));
    // Empty parts are skipped: "a;;b;" gives two recipients. Whether they are addresses is judged
    // later by refusal().
    for (const QString &part : mail.recipients.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        message->addRecipient(EmailAddress::fromRecipientText(part));
    // The sender gets a copy of each mail through the envelope, unseen by the To recipients.
    message->addBcc(EmailAddress(settings.senderAddress));
    message->setText(MimeText(MailRecord::expandTagReferences(mail.body, mailTagText)));
    message->setDate(UtilsHelper::getCurrentDateTime());
}

bool SendEmailThread::sendOnce(const MailRecord &mail)
{
    const Settings settings = currentSettings();
    MimeMessage message;
    buildMessage(mail, settings, &message);
    QString refusal = message.refusal();
    if (!SmtpClient::isValidHost(settings.host))
        refusal = QStringLiteral("the server name is refused");
    else if (settings.port < 1 || settings.port > 65535)
        refusal = QStringLiteral("the port is no number from 1 to 65535");
    // Nothing has been connected yet. True makes run() drop the mail, since the text counts as
    // refused and not as a passing fault.
    if (!refusal.isEmpty()) {
        PANEL_DEBUG << "mail" << mail.id << "not sent:" << refusal;
        failed(-1, settings);
        return true;
    }
    // A mode out of range is pulled to the nearest type: 7 becomes 2 (STARTTLS required), -1
    // becomes 0.
    SmtpClient client(settings.host, settings.port, SmtpClient::ConnectionType(qBound(0, m_settings.connectMode, 2)));
    client.setAuthentication(m_settings.authentication != 0);
    client.setUser(settings.login);
    client.setPassword(settings.password);
    client.setCaFile(m_caFile);
    const SmtpClient::Result result = client.send(message, [this] { return bool(m_stop); });
    if (result.sent()) {
        // A number a failure left would say the mail failed.
        if (m_errorShown) {
            m_errorShown = false;
            writeErrorTag(0);
        }
        m_linkAlarm.up(QStringLiteral("mail ") + settings.host);
        return true;
    }
    // A stop is no failure of the server, so neither the error tag nor the alarm is touched.
    if (result.aborted)
        return false;
    PANEL_DEBUG << result.failureText() << "mail" << mail.id << "curl" << result.curlCode << "reply"
                << result.responseCode;
    // Reported on each failed attempt, before it is decided whether to retry: a 451 reply returns
    // false and is retried, a 550 returns true and the mail is dropped.
    failed(result.socketError(), settings);
    // A refused login is asked again, after the growing pause, like a server away.
    return !result.isTransient() && !result.isLoginRefused();
}

void SendEmailThread::failed(int socketError, const Settings &settings)
{
    m_errorShown = true;
    writeErrorTag(socketError);
    m_linkAlarm.down(QStringLiteral("mail ") + settings.host, socketError);
}

void SendEmailThread::writeErrorTag(int value) const
{
    if (m_settings.errorTagId != -1)
        HMICustomService::setTagValue(m_settings.errorTagId, value);
}
