/*
 * One message becomes one blocking libcurl transfer in the caller's thread. send() configures a
 * fresh handle from the fields the setters filled; while it runs, libcurl pulls the message
 * through curlReadData() and asks curlProgress() whether to go on. What comes back is a Result of
 * curl code, last reply code and abort flag, and its methods sort these into retry or refusal, a
 * socket error number and a log text. The object keeps nothing of a send, so it can be called
 * again with the same settings.
 */
#include "SmtpClient.h"

#include "MimeMessage.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

#include <sys/socket.h>

namespace smtpclient {

// Qt's QAbstractSocket::SocketError numbers.
constexpr int kRemoteHostClosed = 1;
constexpr int kHostNotFound = 2;
constexpr int kSocketTimeout = 5;
constexpr int kNetworkError = 7;
constexpr int kSslHandshakeFailed = 13;
constexpr int kUnknownSocketError = -1;
// Qt numbers a refused connection 0, which the error tag also reads when all
// is well: "could not connect" takes the first number past Qt's own (its
// last, TemporaryError, is 22).
constexpr int kCouldNotConnect = 23;

// libcurl's global set-up must be complete before a handle is made; call_once also makes a second
// thread wait until the first has finished it.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The message and how much of it libcurl has taken; `at` never passes the size of `data`.
struct CurlUpload
{
    QByteArray data;
    size_t at = 0;
};

size_t curlReadData(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<CurlUpload *>(user);
    // Copies what fits and moves on; 0 tells libcurl the message is complete. With 20000 bytes and
    // a buffer of 16384, the calls return 16384, 3616 and 0.
    const size_t n = std::min(size * count, size_t(upload->data.size()) - upload->at);
    std::memcpy(buffer, upload->data.constData() + upload->at, n);
    upload->at += n;
    return n;
}

// Points to the caller's check, which must outlive the transfer, and notes whether that check
// ended it.
struct CurlProgress
{
    const std::function<bool()> *abort;
    bool aborted = false;
};

int curlProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *p = static_cast<CurlProgress *>(user);
    // An empty function means the send cannot be aborted. A return value other than 0 makes
    // curl_easy_perform() end with CURLE_ABORTED_BY_CALLBACK.
    if (*p->abort && (*p->abort)()) {
        p->aborted = true;
        return 1;
    }
    return 0;
}

// Owns the handle and the recipient list, so each return from send() frees both.
struct CurlHandle
{
    CURL *curl = curl_easy_init();
    curl_slist *recipients = nullptr;
    ~CurlHandle()
    {
        curl_slist_free_all(recipients);
        if (curl)
            curl_easy_cleanup(curl);
    }
};

} // namespace smtpclient

using namespace smtpclient;

SmtpClient::SmtpClient(const QString &host, int port, ConnectionType type)
    : m_host(host)
    , m_port(port)
    , m_type(type)
{
}

bool SmtpClient::isValidHost(const QString &host)
{
    // 253 characters is the longest a DNS name can be.
    if (host.isEmpty() || host.size() > 253)
        return false;
    // An IPv6 literal: hex digits and colons, with dots for an embedded IPv4 tail. A zone suffix
    // with "%" is refused.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        for (const QChar c : host.mid(1, host.size() - 2)) {
            if (!(c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                  || c == QLatin1Char(':') || c == QLatin1Char('.')))
                return false;
        }
        return true;
    }
    for (const QChar c : host) {
        // The ASCII test is needed because isLetterOrNumber() also accepts letters of other
        // scripts. Characters such as ":", "/" and "@" fail, as they would change the port, path
        // or user part of the URL.
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')
                                   || c == QLatin1Char('_')))
            return false;
    }
    return true;
}

SmtpClient::Result SmtpClient::send(const MimeMessage &message, const std::function<bool()> &abort) const
{
    initCurl();
    Result result;
    CurlHandle handle;
    CURL *curl = handle.curl;
    if (!curl) {
        // This code falls to the default cases below: not transient, socket error -1.
        result.curlCode = CURLE_FAILED_INIT;
        return result;
    }
    const bool implicitTls = m_type == SslConnection;
    // Type 0 without a login sets neither flag: the mail then goes over plain TCP and the TLS
    // options are left alone.
    const bool startTls = m_type == TlsConnection || (m_type == TcpConnection && m_authentication);
    // The host enters the URL unescaped, so the caller must have put it through isValidHost()
    // first, as SendEmailThread::sendOnce() does.
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                                           m_host).arg(m_port).toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Keeps libcurl from using signals for time-outs, which does not work with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m_connectTimeoutS));
    // Limits the wait for each server reply, not the length of the whole transfer.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_responseTimeoutS));
    // CURLUSESSL_ALL makes the send fail when the server offers no STARTTLS, where a weaker level
    // would go on unencrypted.
    if (startTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray caFile = m_caFile.toLocal8Bit();
    if (implicitTls || startTls) {
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        // 2 makes libcurl compare the certificate's name with the host; a valid chain alone is not
        // enough.
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    }
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    if (m_authentication) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // Fixes the mechanism; otherwise libcurl would choose among those the server offers.
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    const QByteArray from = "<" + message.sender().address().toUtf8() + ">";
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    // Here the blind copies become real recipients. curl_slist_append() copies the string, so `to`
    // may end with each round.
    for (const EmailAddress &recipient : message.envelopeRecipients()) {
        const QByteArray to = "<" + recipient.address().toUtf8() + ">";
        handle.recipients = curl_slist_append(handle.recipients, to.constData());
    }
    // libcurl keeps just the pointer, so the list has to live in `handle` until the transfer is
    // over.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, handle.recipients);
    CurlUpload upload{ message.toBytes() };
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, curlReadData);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    CurlProgress watch{ &abort };
    // Progress is off by default, and curlProgress() would then never be called and no stop would
    // get through.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, curlProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);

    result.curlCode = curl_easy_perform(curl);
    // Stays 0 when the server never replied; isTransient() and socketError() rely on that.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.responseCode);
    result.aborted = watch.aborted;
    if (result.aborted) {
        // Cleaning up would say QUIT and wait for a server that may hang:
        // the connection is cut first, so a stop ends at once.
        curl_socket_t socket = CURL_SOCKET_BAD;
        // shutdown() cuts the connection but leaves the descriptor open, as it belongs to libcurl,
        // which closes it during clean-up.
        if (curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
            ::shutdown(socket, SHUT_RDWR);
    }
    return result;
}

int SmtpClient::Result::socketError() const
{
    switch (curlCode) {
    case CURLE_OK:
        return kUnknownSocketError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kHostNotFound;
    case CURLE_COULDNT_CONNECT:
        return kCouldNotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return kSocketTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CERTPROBLEM:
        return kSslHandshakeFailed;
    // With no reply code a lost connection gives 1; after a reply such as 550 the same curl code
    // gives -1.
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        // A reply code means the server answered and refused.
        return responseCode > 0 ? kUnknownSocketError : kRemoteHostClosed;
    case CURLE_ABORTED_BY_CALLBACK:
        return kNetworkError;
    default:
        return kUnknownSocketError;
    }
}

bool SmtpClient::Result::isLoginRefused() const
{
    return curlCode == CURLE_LOGIN_DENIED;
}

// The reply code outranks the curl code: CURLE_RECV_ERROR with 451 is transient and with 550 is
// not. With no reply, or one below 400, the curl code decides. TLS failures reach the default and
// are final. A login refused with 535 is final here too, so sendOnce() asks isLoginRefused()
// separately.
bool SmtpClient::Result::isTransient() const
{
    if (aborted)
        return true;
    if (responseCode >= 400 && responseCode < 500)
        return true;
    if (responseCode >= 500)
        return false;
    switch (curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return true;
    default:
        return false;
    }
}

// The texts are literals: the caller must not free them and may keep the pointer.
const char *SmtpClient::Result::failureText() const
{
    switch (curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return "Failed to connect to host!";
    case CURLE_LOGIN_DENIED:
        return "Failed to login!";
    default:
        return "Failed to send mail!";
    }
}
