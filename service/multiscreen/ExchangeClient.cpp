/*
 * Keeps a slave panel's socket and the controller it asked for. introduce() stores the wanted
 * target, and matches() then compares it with the device behind a connection, by address and port
 * or by port name.
 */
#include "ExchangeClient.h"

#include "CommConnection.h"
#include "CommunicationDevice.h"
#include "MultiScreenIntro.h"
#include "PhysicalDevice.h"

#include <sys/socket.h>
#include <unistd.h>

ExchangeClient::ExchangeClient(int socket, const QString &peerAddress)
    : m_socket(socket), m_peerAddress(peerAddress)
{
}

ExchangeClient::~ExchangeClient()
{
    close();
}

void ExchangeClient::introduce(const MultiScreenIntro &intro)
{
    m_protocolId = intro.protocolId();
    if (intro.kind() == MultiScreenIntro::Network) {
        m_kind = NetworkController;
        m_controllerAddress = intro.ip();
        m_controllerPort = intro.port();
    } else if (intro.kind() == MultiScreenIntro::Serial) {
        m_kind = SerialPort;
        m_portName = intro.portName();
    }
}

bool ExchangeClient::matches(const CommConnection &connection) const
{
    const UDRuntime::CommunicationDevice *device = connection.device();
    // Before an introduction the protocol id is -1, so such a client matches nothing.
    if (!device || m_protocolId < 0 || device->protocolId() != m_protocolId)
        return false;
    if (m_kind == NetworkController) {
        // Without the check for empty, a client that named no address would match a device whose
        // address property is empty.
        return !m_controllerAddress.isEmpty()
            && device->propertyValue("IP_Address").toString() == m_controllerAddress
            && quint16(device->propertyValue("Port").toInt()) == m_controllerPort;
    }
    const UDRuntime::PhysicalDevice *link = device->physicalDevice();
    return link && !m_portName.isEmpty() && QString::fromLatin1(link->shortName()) == m_portName;
}

bool ExchangeClient::close()
{
    if (m_socket < 0)
        return false;
    const int fd = m_socket;
    // Cleared before closing, so that a second call, such as the destructor's, cannot close a
    // descriptor number already reused elsewhere.
    m_socket = -1;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    return true;
}
