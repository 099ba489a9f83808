#ifndef MQTTROUTES_H
#define MQTTROUTES_H

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The ways to a broker, tried in turn within one connection attempt.
//
// The library connects without blocking and so takes only the first address
// a name gives: a broker listening on 127.0.0.1 alone is never reached by a
// name whose first address is ::1. A name is therefore resolved here, and
// - without TLS, each of its addresses is a route of its own;
// - with TLS the library must keep the name (the broker's certificate is
//   checked against it), so each address family is a route, the family
//   chosen by the local address the socket is bound to.
class MQTTRoutes
{
public:
    struct Route
    {
        QByteArray host;          // what the library connects to
        QByteArray bindAddress;   // empty: none
    };
    using Resolver = std::function<QList<QHostAddress>(const QString &name)>;

    // The name's addresses in the order the system's resolver gives them
    // (the order the library would use), each once.
    static QList<QHostAddress> resolve(const QString &name);

    // An address as host name (empty name) gives its one route; a name the
    // resolver knows nothing of gives the name alone, for the library to
    // report the failed lookup.
    static std::vector<Route> plan(const QString &hostName, const QHostAddress &address, bool tls,
                                   const QList<QHostAddress> &resolved);
};

#endif
