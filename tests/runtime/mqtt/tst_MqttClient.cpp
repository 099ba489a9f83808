#include "MosquittoBroker.h"
#include "QMQTTClient.h"
#include "RequirePeer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The client against a broker that listens on 127.0.0.1 alone, reached by a
// name whose addresses the test chooses: a name that gives ::1 first (as
// "localhost" does on most systems) must still reach the broker.
class tst_MqttClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reachesByName_data();
    void reachesByName();

private:
    QTemporaryDir m_certificates;
};

void tst_MqttClient::initTestCase()
{
    PANEL_REQUIRE_PEER(MosquittoBroker::available(), QStringLiteral("mosquitto"),
                       debianPackage(QStringLiteral("mosquitto")));
    QCOMPARE(QProcess::execute(QStringLiteral("bash"), { QStringLiteral(PANEL_TEST_CERTS), m_certificates.path() }), 0);
}

void tst_MqttClient::reachesByName_data()
{
    QTest::addColumn<QString>("brokerCertificate");   // empty: no TLS
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("addresses");       // what the name resolves to
    QTest::addColumn<int>("error");                   // 0: connected
    const QStringList silentFirst{ "::1", "127.0.0.1" };
    QTest::newRow("plain, the first address silent") << "" << "broker.test" << silentFirst << 0;
    QTest::newRow("plain, only a silent address")
        << "" << "broker.test" << QStringList{ "::1" } << int(QMQTT::SocketConnectionRefusedError);
    QTest::newRow("plain, unknown name") << "" << "broker.invalid" << QStringList() << int(QMQTT::SocketHostNotFoundError);
    // With TLS the library resolves the name itself and checks the
    // certificate against it; the client steps through the address families
    // (whichever comes first where the system resolves "localhost").
    QTest::newRow("TLS, the first family silent") << "server" << "localhost" << silentFirst << 0;
    QTest::newRow("TLS, the next family still checks the name")
        << "wrong-name" << "localhost" << silentFirst << int(QMQTT::SocketSslHandshakeFailedError);
}

void tst_MqttClient::reachesByName()
{
    QFETCH(QString, brokerCertificate);
    QFETCH(QString, name);
    QFETCH(QStringList, addresses);
    QFETCH(int, error);
    const bool tls = !brokerCertificate.isEmpty();
    // The library resolves the TLS rows' "localhost" itself: a bare root (no
    // /etc/hosts) knows no such name.
    if (tls && MQTTRoutes::resolve(QStringLiteral("localhost")).isEmpty())
        QSKIP("this machine resolves no \"localhost\"");
    MosquittoBroker::Options options;
    if (tls) {
        options.certFile = m_certificates.filePath(brokerCertificate + QStringLiteral(".crt"));
        options.keyFile = m_certificates.filePath(brokerCertificate + QStringLiteral(".key"));
    }
    MosquittoBroker broker(options);
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));

    QMQTT::Client::Tls settings;
    settings.enabled = tls;
    settings.serverCheck = true;
    settings.caFile = m_certificates.filePath(QStringLiteral("ca.crt"));
    QMQTT::Client client(name, broker.port(), settings);
    client.setResolver([&](const QString &asked) {
        QList<QHostAddress> resolved;
        if (asked == name) {
            for (const QString &address : addresses)
                resolved.append(QHostAddress(address));
        }
        return resolved;
    });
    QSignalSpy connected(&client, &QMQTT::Client::connected);
    QSignalSpy errors(&client, &QMQTT::Client::error);
    QSignalSpy disconnected(&client, &QMQTT::Client::disconnected);
    client.connectToHost();
    if (error == 0) {
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 20000);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(disconnected.count(), 0);
        return;
    }
    // One attempt, one error, once every route has been tried.
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 20000);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<QMQTT::ClientError>(), QMQTT::ClientError(error));
    QCOMPARE(connected.count(), 0);
}

QTEST_MAIN(tst_MqttClient)
#include "tst_MqttClient.moc"
