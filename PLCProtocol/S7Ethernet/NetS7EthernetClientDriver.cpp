/*
 * Opens and closes the S7 link for one CPU model. open() copies the device properties into
 * members, looks the device kind up in kModels, passes connection type, port and time-outs to the
 * client, and only then connects, because ConnectTo works with those settings. A kind without a
 * row in the table skips the connect, so open() fails with OpenFailed. m_connected records the
 * outcome of the last open() and is separate from the client's own link state.
 */
#include "NetS7EthernetClientDriver.h"

#include <cstring>

namespace {

// Connection type and CPU slot of each model (rack 0).
struct ModelLink
{
    quint16 kind;
    quint16 connectionType;
    int slot;
};

constexpr ModelLink kModels[] = {
    { 26, CONNTYPE_BASIC, 2 },   // S7-300
    { 27, CONNTYPE_BASIC, 3 },   // S7-400
    { 28, CONNTYPE_OP, 1 },      // S7-1200
    { 29, CONNTYPE_OP, 1 },      // S7-200 SMART
};

const ModelLink *modelOf(quint16 kind)
{
    for (const ModelLink &m : kModels) {
        if (m.kind == kind)
            return &m;
    }
    return nullptr;
}

} // namespace

NetS7EthernetClientDriver::NetS7EthernetClientDriver()
{
    addProperty("ip", QStringLiteral("192.168.0.100"));
    addProperty("port", int(DefaultPort));
    addProperty("timeout", 0);
    addProperty("DevType", 0);
}

NetS7EthernetClientDriver::~NetS7EthernetClientDriver() = default;

void NetS7EthernetClientDriver::setConnectParams(quint16 port, const QString &ip, int connectTimeout, int timeout)
{
    m_port = port;
    std::memset(m_ip, 0, sizeof m_ip);
    const QByteArray latin = ip.toLatin1();
    // At most 31 characters are copied, so the zero fill above leaves a terminator; a longer
    // address is cut.
    std::memcpy(m_ip, latin.constData(), size_t(qMin(latin.size(), int(sizeof m_ip) - 1)));
    m_connectTimeout = connectTimeout;
    m_timeout = timeout;
}

bool NetS7EthernetClientDriver::setTimeouts(int milliseconds)
{
    // Both calls run before the results are combined, so a refused send time-out does not keep the
    // receive time-out from being set.
    const bool send = SetParam(p_i32_SendTimeout, milliseconds) == 0;
    const bool receive = SetParam(p_i32_RecvTimeout, milliseconds) == 0;
    return send && receive;
}

bool NetS7EthernetClientDriver::open()
{
    int port = propertyValue("port").toInt();
    if (port <= 0 || port > 0xFFFF)
        port = DefaultPort;
    setConnectParams(quint16(port), propertyValue("ip").toString(), ConnectTimeoutMs,
                     propertyValue("timeout").toInt());

    m_connected = false;
    const ModelLink *model = modelOf(m_deviceKind);
    if (model != nullptr) {
        SetConnectionType(model->connectionType);
        SetParam(p_u16_RemotePort, m_port);
        SetParam(p_i32_ConnectTimeout, m_connectTimeout);
        // A time-out property of 0 or less becomes 3000 ms here.
        setTimeouts(m_timeout > 0 ? m_timeout : DefaultTimeoutMs);
        // The controller is greeted on slot 1 first; only the model's own slot counts.
        ConnectTo(m_ip, 0, 1);
        m_connected = ConnectTo(m_ip, 0, model->slot) == 0;
    }
    lastError = m_connected ? UDRuntime::Error() : UDRuntime::Error(1, UDRuntime::Error::OpenFailed);
    return m_connected;
}

void NetS7EthernetClientDriver::close()
{
    if (m_connected)
        Disconnect();
    m_connected = false;
}
