#ifndef SMTPCLIENT_H
#define SMTPCLIENT_H

#include <QString>

#include <functional>

class MimeMessage;

// An SMTP client on libcurl: one call sends one message, from the
// connection to QUIT.
//
// Connection types: 0 plain TCP, 1 TLS from the start ("smtps"), 2 STARTTLS
// required. With a login, type 0 also requires STARTTLS: the login (AUTH
// LOGIN) never goes over a channel the server's certificate does not
// secure. Wherever TLS is used the server's certificate is checked (the
// given CA file, else the system's) with its name, at TLS 1.2 or later.
class SmtpClient
{
public:
    enum ConnectionType { TcpConnection = 0, SslConnection = 1, TlsConnection = 2 };

    // What one send came to.
    struct Result
    {
        int curlCode = 0;       // CURLcode; 0 sent
        long responseCode = 0;  // the server's last reply code
        bool aborted = false;   // the abort check asked to stop

        bool sent() const { return curlCode == 0; }
        // The socket error Qt would report (QAbstractSocket::SocketError),
        // -1 (unknown) for refusals by the server; 23 for a server that
        // could not be connected (Qt's 0 would read as no error).
        int socketError() const;
        // The server refused the login (its user name or password).
        bool isLoginRefused() const;
        // Worth trying again later: no connection, a time-out, a 4xx reply.
        bool isTransient() const;
        // "Failed to connect to host!", "Failed to login!" or "Failed to send mail!".
        const char *failureText() const;
    };

    SmtpClient(const QString &host, int port, ConnectionType type);

    void setUser(const QString &user) { m_user = user; }
    void setPassword(const QString &password) { m_password = password; }
    void setAuthentication(bool on) { m_authentication = on; }
    // The CA the server's certificate must chain to; empty: the system's.
    void setCaFile(const QString &file) { m_caFile = file; }
    void setConnectTimeout(int seconds) { m_connectTimeoutS = seconds; }
    // How long a reply may keep the client waiting.
    void setResponseTimeout(int seconds) { m_responseTimeoutS = seconds; }

    // Whether the host name can stand in a URL as it is (letters, digits,
    // ".", "-", "_", or an IPv6 address in brackets).
    static bool isValidHost(const QString &host);

    // Sends; `abort` is asked at least once a second and ends the send when
    // it returns true.
    Result send(const MimeMessage &message, const std::function<bool()> &abort) const;

private:
    QString m_host;
    int m_port;
    ConnectionType m_type;
    QString m_user;
    QString m_password;
    bool m_authentication = false;
    QString m_caFile;
    int m_connectTimeoutS = 10;
    int m_responseTimeoutS = 30;
};

#endif
