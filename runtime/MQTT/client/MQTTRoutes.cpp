/*
 * Turns a broker's name or address into the ordered routes a client tries. resolve() asks the
 * system for the name's addresses; plan() does no lookup itself and gives each route its form, a
 * literal address or the name with a local address to bind to. plan() returns at least one route,
 * so its caller may index the first without a check.
 */
#include "MQTTRoutes.h"

#include <netdb.h>
#include <sys/socket.h>

namespace {

QByteArray bindAddressOf(QAbstractSocket::NetworkLayerProtocol family)
{
    return family == QAbstractSocket::IPv6Protocol ? QByteArrayLiteral("::") : QByteArrayLiteral("0.0.0.0");
}

} // namespace

QList<QHostAddress> MQTTRoutes::resolve(const QString &name)
{
    QList<QHostAddress> addresses;
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    // With no socket type set, getaddrinfo() would list an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo *entry = found; entry; entry = entry->ai_next) {
        const QHostAddress address(entry->ai_addr);
        if (!address.isNull() && !addresses.contains(address))
            addresses.append(address);
    }
    freeaddrinfo(found);
    return addresses;
}

std::vector<MQTTRoutes::Route> MQTTRoutes::plan(const QString &hostName, const QHostAddress &address, bool tls,
                                                 const QList<QHostAddress> &resolved)
{
    if (hostName.isEmpty())
        return { Route { address.toString().toUtf8(), QByteArray() } };
    const Route byName { hostName.toUtf8(), QByteArray() };
    std::vector<Route> routes;
    if (!tls) {
        for (const QHostAddress &each : resolved)
            routes.push_back({ each.toString().toUtf8(), QByteArray() });
    } else {
        QList<QAbstractSocket::NetworkLayerProtocol> families;
        for (const QHostAddress &each : resolved) {
            if (!families.contains(each.protocol()))
                families.append(each.protocol());
        }
        // One family needs no choosing: the library's own way is the route.
        if (families.size() > 1) {
            for (QAbstractSocket::NetworkLayerProtocol family : families)
                routes.push_back({ byName.host, bindAddressOf(family) });
        }
    }
    if (routes.empty())
        routes.push_back(byName);
    return routes;
}
