#ifndef REMOTEDBTLSCHECK_H
#define REMOTEDBTLSCHECK_H

#include <QString>

// Checks, before the database driver connects, that a MySQL or MariaDB
// server proves with its certificate the name the panel was given.
//
// The driver checks the server's certificate chain against the project's
// CA but cannot be asked to compare the name in it (Qt 5.15 passes no
// MYSQL_OPT_SSL_VERIFY_SERVER_CERT). This check speaks the protocol up to
// the TLS handshake on a connection of its own: the server's greeting, the
// client's request for TLS, then the handshake against the CA with the
// host's name (a host given as an address must be one of the certificate's
// IP addresses), and hangs up before any login.
class RemoteDBTlsCheck
{
public:
    // Empty when the server proved `host`; otherwise why not. Waits at most
    // `timeoutMs` for each step.
    static QString check(const QString &host, quint16 port, const QString &caFile, int timeoutMs);
};

#endif
