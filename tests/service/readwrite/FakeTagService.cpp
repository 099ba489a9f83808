/*
 * Builds tags, connections and drivers on request and implements the service hooks on top of them.
 * Nodes and connection objects are owned in vectors and looked up through id maps, while register
 * access goes to a real RegisterMemory. The notification hooks do no work of their own: they
 * append a record with the calling thread, which a test reads afterwards. Once a driver is added,
 * requests made through comm reach the real connection objects, and connections created from then
 * on are attached to that driver.
 */
#include "FakeTagService.h"

#include "RegAddr.h"
#include "TagValueConverter.h"

FakeTagService::FakeTagService()
    : m_default(std::make_unique<UDRuntime::TagNode>())
{
    // Marks the node that tagNode() hands out for unknown ids.
    m_default->id = -1;
}

FakeTagService::~FakeTagService()
{
    // The drivers are stopped while the connections they poll still exist. The rest is released
    // from user to used: a connection was given raw pointers to its driver and device, and a
    // device one to its transport.
    for (auto &driver : m_drivers)
        driver->stop(true);
    m_connectionObjects.clear();
    m_drivers.clear();
    m_devices.clear();
    m_transports.clear();
}

UDRuntime::TagNode *FakeTagService::addTag(int id, TagDataType type, bool internal, int connectionId, int count)
{
    m_tags.push_back(std::make_unique<UDRuntime::TagNode>());
    // The node lives on the heap, so this pointer stays valid when m_tags grows.
    UDRuntime::TagNode *node = m_tags.back().get();
    node->id = id;
    node->nodeKind = 3;
    node->name = QStringLiteral("tag%1").arg(id);
    node->addressText = QStringLiteral("1#%1").arg(id);
    node->dataType = type;
    node->count = count;
    node->arrayCount = 1;
    node->area = 1;
    // Start addresses are eight apart, for example 108 for id 1 and 116 for id 2, so a tag of up
    // to eight registers does not overlap the next.
    node->address = 100 + 8 * id;
    node->internal = internal;
    node->online = true;
    // An internal tag has no device behind it and counts as connected at once. A device tag starts
    // unconnected, which the tests rely on.
    node->connected = internal;
    node->connectionId = internal ? -1 : connectionId;
    node->indexTagId = -1;
    // Sized by byteSize(), so it comes after the type and count fields and before the first value
    // is stored.
    node->initData(node->byteSize());
    node->setValue(QVariant(0));
    m_byId.insert(id, node);
    manager.addTag(node);
    return node;
}

CommConnection *FakeTagService::addConnection(int id, FakePhysicalDevice::Kind kind, const QByteArray &port,
                                              const QByteArray &driverName)
{
    m_transports.push_back(std::make_unique<FakePhysicalDevice>(kind, port));
    m_devices.push_back(std::make_unique<FakeProtocolDevice>(id));
    FakeProtocolDevice *device = m_devices.back().get();
    device->setPhysicalDevice(m_transports.back().get());
    device->addProperty("timeout", 100);
    device->addProperty("resendCounts", 0);
    m_connectionObjects.push_back(std::make_unique<CommConnection>());
    CommConnection *connection = m_connectionObjects.back().get();
    // m_nextDriver is null until addDriver() has been called. Such a connection is attached
    // without a driver and is not registered with the manager.
    connection->attach(m_nextDriver, device, "Connection" + QByteArray::number(id), driverName, QByteArray());
    if (m_nextDriver)
        manager.addConnection(connection);
    m_connections.insert(id, connection);
    m_devicesById.insert(id, device);
    m_transportsById.insert(id, m_transports.back().get());
    return connection;
}

CommDriver *FakeTagService::addDriver(const QByteArray &port)
{
    m_drivers.push_back(std::make_unique<CommDriver>());
    CommDriver *driver = m_drivers.back().get();
    driver->setObjectName(QStringLiteral("CommDrive") + QString::fromLatin1(port));
    manager.addDriver(driver);
    // Later addConnection() calls use this driver until another one is added; connections made
    // earlier keep what they were attached to.
    m_nextDriver = driver;
    // Routing covers all connections, including those made before the driver. An unknown id yields
    // null, which comm answers as a refusal.
    comm.route = [this](int connectionId) { return connection(connectionId); };
    return driver;
}

FakeProtocolDevice *FakeTagService::device(int connectionId) const
{
    return m_devicesById.value(connectionId);
}

FakePhysicalDevice *FakeTagService::transport(int connectionId) const
{
    return m_transportsById.value(connectionId);
}

QVector<FakeTagService::Call> FakeTagService::callsOf(const QString &what) const
{
    QVector<Call> result;
    for (const Call &call : calls) {
        if (call.what == what)
            result.append(call);
    }
    return result;
}

quint16 FakeTagService::word(int address) const
{
    RegAddr addr;
    addr.area = 1;
    addr.address = address;
    // Keeps its 0 when nothing can be read, so the result alone does not tell an unreadable
    // address from a zero register.
    quint16 value = 0;
    memory.readRegisters(addr, &value, 2);
    return value;
}

// Never returns null: an unknown id gives the shared default node, recognisable by its id of -1.
UDRuntime::TagNode *FakeTagService::tagNode(int tagId) const
{
    UDRuntime::TagNode *node = m_byId.value(tagId);
    return node ? node : m_default.get();
}

int FakeTagService::tagIdByName(const QString &name) const
{
    for (const auto &node : m_tags) {
        if (node->name == name)
            return node->id;
    }
    return -1;
}

bool FakeTagService::tagScaling(int tagId, TagScaling *out) const
{
    // Without a scaling for the tag, out is left untouched and the caller must go by the return
    // value.
    if (!scalings.contains(tagId))
        return false;
    *out = scalings.value(tagId);
    return true;
}

bool FakeTagService::testLimit(int tagId, const QVariant &value)
{
    // A tag without an entry passes every value. Otherwise both bounds are included: with lower 0
    // and upper 100, 100 passes and 100.5 does not.
    if (!limits.contains(tagId))
        return true;
    const Limit limit = limits.value(tagId);
    const double v = value.toDouble();
    return v <= limit.upper && v >= limit.lower;
}

bool FakeTagService::updateTagNodeValue(UDRuntime::TagNode *node, const QVariant &value, bool isUpdateFromPLC)
{
    if (!node)
        return false;
    bool ok = false;
    // Converts to the tag's type and size first. A value that cannot be converted leaves the node
    // as it was and sends no notice.
    const QVariant stored = TagValueConverter::storedValue(value, node->dataType, node->byteSize(), &ok);
    if (!ok)
        return false;
    const QVariant old = node->value();
    node->setValue(stored);
    // The old value is compared with the value passed in, not with its stored form, and the notice
    // carries that same value.
    if (old != value)
        handleArrayTagLimit(node->id, value, isUpdateFromPLC);
    return true;
}

void FakeTagService::dataLog(UDRuntime::TagNode *node, const QVariant &value)
{
    calls.append({ QStringLiteral("dataLog"), node->id, value, QVariant(), 0, QThread::currentThread() });
}

void FakeTagService::alarmDisposal(UDRuntime::TagNode *node, const QVariant &previousValue)
{
    // The value is taken from the node at the moment of the call, so the record shows what the
    // node held then.
    calls.append({ QStringLiteral("alarm"), node->id, node->value(), previousValue, 0, QThread::currentThread() });
}

void FakeTagService::limitDisposal(UDRuntime::TagNode *node, const QVariant &previousValue, bool always, bool)
{
    // The state field carries the always flag as 1 or 0; the last argument is not recorded.
    calls.append({ QStringLiteral("limit"), node->id, node->value(), previousValue, always ? 1 : 0,
                   QThread::currentThread() });
}

void FakeTagService::handleTagLimit(int tagId, int state, const QVariant &value, const QByteArray &)
{
    calls.append({ QStringLiteral("tagLimit"), tagId, value, QVariant(), state, QThread::currentThread() });
}

void FakeTagService::handleArrayTagLimit(int tagId, const QVariant &value, bool)
{
    calls.append({ QStringLiteral("arrayTag"), tagId, value, QVariant(), 0, QThread::currentThread() });
}

void FakeTagService::handleSystemAlarm(int alarmId, const QString &connectName, const QString &content)
{
    alarms.append({ alarmId, connectName, content, QThread::currentThread() });
}

void FakeTagService::emitTagErrorType(int tagId, int errorKind)
{
    calls.append({ QStringLiteral("errorType"), tagId, QVariant(), QVariant(), errorKind, QThread::currentThread() });
}

CommConnection *FakeTagService::connection(int connectionId) const
{
    return m_connections.value(connectionId);
}

QString FakeTagService::connectionName(int connectionId) const
{
    const CommConnection *c = connection(connectionId);
    return c ? c->name() : QString();
}

int FakeTagService::readInternalRegisters(RegAddr &addr, void *out, int bytes)
{
    return memory.readRegisters(addr, out, bytes);
}

int FakeTagService::writeInternalRegisters(RegAddr &addr, const void *data, int bytes, bool system)
{
    return memory.writeRegisters(addr, data, bytes, system);
}
