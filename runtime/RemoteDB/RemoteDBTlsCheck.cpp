#include "RemoteDBTlsCheck.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QtEndian>

namespace remotedbtlscheck {

// Capability flags of the client-server protocol.
constexpr quint32 kLongPassword = 0x1;
constexpr quint32 kProtocol41 = 0x200;
constexpr quint32 kSsl = 0x800;
constexpr quint32 kSecureConnection = 0x8000;
constexpr quint32 kMaxPacket = 16 * 1024 * 1024;
constexpr quint8 kUtf8Charset = 33;
// A greeting is some hundred bytes; a server that announces more is not
// taken at its word.
constexpr int kMaxGreeting = 4096;

// One packet: 3 bytes of length (little-endian) and a sequence number, then
// the payload. Empty on a time-out or a length beyond the bound.
QByteArray readPacket(QSslSocket &socket, int timeoutMs)
{
    while (socket.bytesAvailable() < 4) {
        if (!socket.waitForReadyRead(timeoutMs))
            return QByteArray();
    }
    const QByteArray header = socket.read(4);
    const int length = quint8(header[0]) | quint8(header[1]) << 8 | quint8(header[2]) << 16;
    if (length <= 0 || length > kMaxGreeting)
        return QByteArray();
    while (socket.bytesAvailable() < length) {
        if (!socket.waitForReadyRead(timeoutMs))
            return QByteArray();
    }
    return socket.read(length);
}

// The capability flags of the greeting (their low half is enough to see
// TLS); 0 for a packet that is no greeting.
quint32 capabilitiesOf(const QByteArray &greeting)
{
    if (greeting.isEmpty() || quint8(greeting[0]) != 10)
        return 0;
    const int versionEnd = greeting.indexOf('\0', 1);
    // Thread id (4), the first part of the scramble (8), a filler (1).
    const int at = versionEnd + 1 + 4 + 8 + 1;
    if (versionEnd < 0 || at + 2 > greeting.size())
        return 0;
    return qFromLittleEndian<quint16>(greeting.constData() + at);
}

QByteArray sslRequest()
{
    QByteArray packet(4 + 32, '\0');
    packet[0] = 32;   // the payload's length
    packet[3] = 1;    // the packet after the greeting
    char *payload = packet.data() + 4;
    qToLittleEndian<quint32>(kLongPassword | kProtocol41 | kSsl | kSecureConnection, payload);
    qToLittleEndian<quint32>(kMaxPacket, payload + 4);
    payload[8] = char(kUtf8Charset);
    return packet;
}

// Qt compares a name with the certificate's common and DNS names only: a
// host given as an address is found among its IP addresses here.
bool namesAddress(const QSslCertificate &certificate, const QHostAddress &address)
{
    const auto entries = certificate.subjectAlternativeNames().equal_range(QSsl::IpAddressEntry);
    for (auto it = entries.first; it != entries.second; ++it) {
        if (QHostAddress(it.value()) == address)
            return true;
    }
    return false;
}

} // namespace remotedbtlscheck

using namespace remotedbtlscheck;

QString RemoteDBTlsCheck::check(const QString &host, quint16 port, const QString &caFile, int timeoutMs)
{
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
    if (authorities.isEmpty())
        return QStringLiteral("no certificate in %1").arg(caFile);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(authorities);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);

    QSslSocket socket;
    socket.setSslConfiguration(tls);
    socket.setPeerVerifyName(host);
    const QHostAddress address(host);
    QObject::connect(&socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), &socket,
                     [&socket, &address](const QList<QSslError> &errors) {
                         if (address.isNull())
                             return;
                         for (const QSslError &error : errors) {
                             if (error.error() != QSslError::HostNameMismatch
                                 || !namesAddress(error.certificate(), address))
                                 return;
                         }
                         socket.ignoreSslErrors(errors);
                     });
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(timeoutMs))
        return QStringLiteral("no connection: %1").arg(socket.errorString());
    const QByteArray greeting = readPacket(socket, timeoutMs);
    if (!greeting.isEmpty() && quint8(greeting[0]) == 0xFF)
        return QStringLiteral("refused: %1").arg(QString::fromUtf8(greeting.mid(3)).left(200));
    const quint32 capabilities = capabilitiesOf(greeting);
    if (!capabilities)
        return QStringLiteral("no greeting of a MySQL server");
    if (!(capabilities & kSsl))
        return QStringLiteral("the server offers no TLS");
    // The request goes out in plain before the handshake's first message.
    socket.write(sslRequest());
    if (!socket.waitForBytesWritten(timeoutMs))
        return QStringLiteral("no connection: %1").arg(socket.errorString());
    socket.startClientEncryption();
    if (!socket.waitForEncrypted(timeoutMs)) {
        QStringList reasons;
        for (const QSslError &error : socket.sslHandshakeErrors())
            reasons << error.errorString();
        return reasons.isEmpty() ? socket.errorString() : reasons.join(QStringLiteral("; "));
    }
    socket.abort();
    return QString();
}
