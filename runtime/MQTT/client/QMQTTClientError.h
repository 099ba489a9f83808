#ifndef QMQTTCLIENTERROR_H
#define QMQTTCLIENTERROR_H

#include <QMetaType>

namespace QMQTT {

// Why a connection failed or ended, as the error tag shows it: a socket
// error is Qt's QAbstractSocket::SocketError + 1, a refusal by the broker
// 65536 + its CONNACK code; then the client's own reasons.
enum ClientError {
    UnknownError = 0,
    SocketConnectionRefusedError = 1,
    SocketRemoteHostClosedError = 2,
    SocketHostNotFoundError = 3,
    SocketAccessError = 4,
    SocketResourceError = 5,
    SocketTimeoutError = 6,
    SocketNetworkError = 8,
    SocketSslHandshakeFailedError = 14,
    MqttUnacceptableProtocolVersionError = 65537,
    MqttIdentifierRejectedError = 65538,
    MqttServerUnavailableError = 65539,
    MqttBadUserNameOrPasswordError = 65540,
    MqttNotAuthorizedError = 65541,
    MqttNoPingResponse = 65542,
    // The settings cannot make a connection (a port beyond 65535, a user
    // name missing, credentials without TLS): none is tried.
    MqttSettingsRefusedError = 65543,
    // A value of a received message that its tag did not take (no whole
    // number for an integer tag, beyond the tag's range or limits, a text
    // longer than the tag holds): written by the link, not the client.
    MqttValueRefusedError = 65544,
};

} // namespace QMQTT

Q_DECLARE_METATYPE(QMQTT::ClientError)

#endif
