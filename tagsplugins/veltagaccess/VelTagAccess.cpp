/*
 * Backs the public calls with one process-wide registry that owns the connections and the tag
 * lists. A handle is the address of its object as an integer, and calls that take one look it up
 * in the registry first, so a value not found there is never dereferenced. InitializeCommunication
 * has to come before a connect, and a connect before lists or writes. The registry's lock covers
 * the lookup and the maps; connects, resolves, reads and writes run after it is released, so a
 * slow controller does not hold up calls on other connections.
 */
#include "VelTagAccess.h"

#include "VelConnection.h"
#include "VelTagList.h"

#include <QHostAddress>
#include <QMutex>
#include <QSet>

#include <memory>
#include <unordered_map>

namespace {

constexpr int kMaxConnections = 32;
constexpr quint16 kDefaultPort = 44818;
constexpr int kTickMs = 100;

// The library's live connections and lists: a handle is used only while it is here.
struct Registry
{
    // Guards the count and both maps, not the objects behind the pointers. It is not recursive, so
    // connectionOf, listOf and isInitialized must not be called while it is held.
    QMutex lock;
    int users = 0;
    std::unordered_map<VelHandle, std::unique_ptr<VelConnection>> connections;
    std::unordered_map<VelListHandle, std::unique_ptr<VelTagList>> lists;
};

Registry &registry()
{
    static Registry r;
    return r;
}

VelConnection *connectionOf(VelHandle handle)
{
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    const auto it = r.connections.find(handle);
    // The pointer is used after the lock is gone and lasts only until the connection is closed,
    // hence the rule that calls on one connection come from one thread.
    return it == r.connections.end() ? nullptr : it->second.get();
}

VelTagList *listOf(VelListHandle handle)
{
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    const auto it = r.lists.find(handle);
    return it == r.lists.end() ? nullptr : it->second.get();
}

bool isInitialized()
{
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    return r.users > 0;
}

bool splitAddress(const char *address, QByteArray *host, quint16 *port)
{
    const QByteArray text(address ? address : "");
    const int colon = text.lastIndexOf(':');
    *host = colon < 0 ? text : text.left(colon);
    *port = kDefaultPort;
    if (colon >= 0) {
        bool ok = false;
        const uint p = text.mid(colon + 1).toUInt(&ok);
        if (!ok || p == 0 || p > 0xFFFF)
            return false;
        *port = quint16(p);
    }
    // setAddress only parses a literal and looks nothing up, so a host name is refused, as is
    // IPv6.
    QHostAddress parsed;
    return parsed.setAddress(QString::fromLatin1(*host)) && parsed.protocol() == QAbstractSocket::IPv4Protocol;
}

QVector<QByteArray> namesOf(const char *const *names, int count)
{
    QVector<QByteArray> out;
    // A null entry becomes an empty name instead of being skipped, which keeps each index in step
    // with the caller's arrays.
    for (int i = 0; i < count; ++i)
        out.append(QByteArray(names[i] ? names[i] : ""));
    return out;
}

void setError(int *error, int code)
{
    if (error)
        *error = code;
}

} // namespace

int InitializeCommunication()
{
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    ++r.users;
    return VelOk;
}

void ExitCommunication()
{
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    // Counted per InitializeCommunication: after two of them the first exit leaves everything
    // open. Surplus exits are ignored. Lists go first because they hold plain pointers to the
    // connections.
    if (r.users > 0 && --r.users == 0) {
        r.lists.clear();
        for (auto &c : r.connections)
            c.second->disconnect();
        r.connections.clear();
    }
}

VelHandle ConnectToDeviceWithTimeout(const char *address, int unit, int timeout, int *error)
{
    Q_UNUSED(unit)
    if (!isInitialized()) {
        setError(error, VelNotInitialized);
        return 0;
    }
    QByteArray host;
    quint16 port = 0;
    if (!splitAddress(address, &host, &port)) {
        setError(error, VelConnectFailed);
        return 0;
    }
    {
        // A scope of its own, so that the lock is released before the connect below, which can
        // wait for the whole timeout.
        Registry &r = registry();
        QMutexLocker lock(&r.lock);
        if (int(r.connections.size()) >= kMaxConnections) {
            setError(error, VelTooManyConnections);
            return 0;
        }
    }
    // A timeout of 30 gives 3000 ms; zero and negative values are raised to one tick, 100 ms.
    auto connection = std::make_unique<VelConnection>(host, port, qMax(1, timeout) * kTickMs);
    const int code = connection->connect();
    if (code != VelOk) {
        setError(error, code);
        return 0;
    }
    // Taken before the move below, which leaves the local pointer null.
    const VelHandle handle = VelHandle(connection.get());
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    r.connections.emplace(handle, std::move(connection));
    setError(error, VelOk);
    return handle;
}

VelHandle ConnectToDeviceWithVerification(const char *, int, int, const char *, const char *, int *error)
{
    // CIP has no log-on: rather than connect without checking the credential, the
    // verified connect is refused, and the credential goes nowhere.
    setError(error, isInitialized() ? VelNoLogOn : VelNotInitialized);
    return 0;
}

int DisconnectFromDevice(VelHandle handle)
{
    // Takes over ownership so that the connection leaves the map under the lock but is closed and
    // destroyed after it is released.
    std::unique_ptr<VelConnection> connection;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.lock);
        const auto it = r.connections.find(handle);
        if (it == r.connections.end())
            return VelBadHandle;
        connection = std::move(it->second);
        r.connections.erase(it);
        // Lists on this connection would be left with a dangling pointer, so they go too and their
        // handles become unknown. erase returns the next iterator, so only the other branch
        // advances.
        for (auto list = r.lists.begin(); list != r.lists.end();) {
            if (list->second->connection() == connection.get())
                list = r.lists.erase(list);
            else
                ++list;
        }
    }
    connection->disconnect();
    return VelOk;
}

int MeasureTags(VelHandle handle, const char *const *names, int count, int *fit)
{
    VelConnection *connection = connectionOf(handle);
    if (!connection)
        return VelBadHandle;
    if (!names || count < 1 || !fit)
        return VelBadArgument;
    const QVector<QByteArray> all = namesOf(names, count);
    const int code = connection->resolve(all);
    if (code != VelOk)
        return code;
    *fit = qMax(1, connection->capacity(all, 0));
    return VelOk;
}

VelListHandle DefineTagList(VelHandle handle, const char *const *names, int count, int cycleMs, int, int *error)
{
    VelConnection *connection = connectionOf(handle);
    if (!connection || !names || count < 1) {
        setError(error, connection ? VelBadArgument : VelBadHandle);
        return 0;
    }
    const QVector<QByteArray> all = namesOf(names, count);
    const int code = connection->resolve(all);
    if (code != VelOk) {
        setError(error, code);
        return 0;
    }
    QVector<QByteArray> refused;
    for (const QByteArray &name : all) {
        // A name without an entry yields a default NameInfo, which is unresolved and so counts as
        // refused.
        if (!connection->info(name).resolved)
            refused.append(name);
    }
    // A partial refusal still gives a list: with one of three names refused, the list holds all
    // three in the caller's order and GetNoAccessTags reports one.
    if (refused.size() == all.size()) {
        setError(error, VelNoAccess);
        return 0;
    }
    auto list = std::make_unique<VelTagList>(connection, all, cycleMs);
    list->setRefused(refused);
    const VelListHandle listHandle = VelListHandle(list.get());
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    r.lists.emplace(listHandle, std::move(list));
    setError(error, VelOk);
    return listHandle;
}

int ReadTagListValue(VelListHandle handle, const VelTagValue **values, int *count, int)
{
    VelTagList *list = listOf(handle);
    if (!list)
        return VelBadHandle;
    const int code = list->read();
    if (code != VelOk)
        return code;
    if (values)
        *values = list->values().constData();
    if (count)
        *count = list->values().size();
    return VelOk;
}

int GetNoAccessTags(VelListHandle handle, const char *const **names)
{
    VelTagList *list = listOf(handle);
    if (!list)
        return 0;
    if (names)
        *names = list->refused().constData();
    return list->refused().size();
}

int WriteTagsValue(VelHandle handle, const char *const *names, int count, const char *const *values, const int *sizes)
{
    VelConnection *connection = connectionOf(handle);
    if (!connection)
        return VelBadHandle;
    if (!names || count < 1 || !values || !*values || !sizes)
        return VelBadArgument;
    QVector<QByteArray> slices;
    const char *at = *values;
    for (int i = 0; i < count; ++i) {
        // Must come before the copy: QByteArray takes a negative size as a request to measure up
        // to a terminating zero.
        if (sizes[i] < 0)
            return VelBadArgument;
        // Only the first pointer of values is used, as the data is packed: sizes 2 and 4 give
        // bytes 0 to 1 and 2 to 5.
        slices.append(QByteArray(at, sizes[i]));
        at += sizes[i];
    }
    return connection->write(namesOf(names, count), slices);
}

int DeleteTagList(VelListHandle handle)
{
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    return r.lists.erase(handle) == 1 ? VelOk : VelBadHandle;
}
