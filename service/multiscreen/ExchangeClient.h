#ifndef EXCHANGECLIENT_H
#define EXCHANGECLIENT_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

class CommConnection;
class MultiScreenIntro;

// One slave panel connected to the master's exchange server: its socket and
// what its introduction said about the controller it wants to reach.
// The socket is closed when the record goes.
class ExchangeClient
{
public:
    enum Kind : int { NetworkController = 0, SerialPort = 1 };

    ExchangeClient(int socket, const QString &peerAddress);
    ~ExchangeClient();
    ExchangeClient(const ExchangeClient &) = delete;
    ExchangeClient &operator=(const ExchangeClient &) = delete;

    int socket() const { return m_socket; }
    bool isOpen() const { return m_socket >= 0; }
    const QString &peerAddress() const { return m_peerAddress; }
    Kind kind() const { return m_kind; }
    const QString &controllerAddress() const { return m_controllerAddress; }
    quint16 controllerPort() const { return m_controllerPort; }
    const QString &portName() const { return m_portName; }
    int protocolId() const { return m_protocolId; }
    bool isAlive() const { return m_alive; }
    // Bytes of a request not whole yet (a request framed by its own header).
    QByteArray &pending() { return m_pending; }
    void setAlive(bool alive) { m_alive = alive; }

    // Takes kind, address or port name and protocol id of a parsed introduction.
    void introduce(const MultiScreenIntro &intro);
    // Whether the connection reaches the controller this client asked for.
    bool matches(const CommConnection &connection) const;
    // Shuts the socket down in both directions and closes it; false when it was closed already.
    bool close();

private:
    int m_socket = -1;
    Kind m_kind = NetworkController;
    QString m_peerAddress;
    QString m_controllerAddress;
    quint16 m_controllerPort = 0;
    QString m_portName;
    int m_protocolId = -1;
    bool m_alive = true;
    QByteArray m_pending;
};

#endif
