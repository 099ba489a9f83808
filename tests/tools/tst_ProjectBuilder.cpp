#include "ConnectFileReader.h"
#include "ConnectionRecord.h"
#include "PhysicalDeviceRecord.h"

#include <QFile>
#include <QProcess>
#include <QResource>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char Description[] = R"({
  "connections": { "version": 2, "records": [
    { "kind": "physical", "port": "COM2", "type": "SerialPort", "properties": [["baudRate", 19200], ["parity", "Even"]] },
    { "id": 4, "name": "Drücker", "port": "COM2", "driver": "MODBUS", "onlineAtStart": false,
      "deviceTree": "AQIDBA==", "properties": [["stationNum", 3], ["Ratio", 1.5], ["Fast", true]] },
    { "id": 9, "name": "Net", "port": "Ethernet", "driver": "MODBUS TCP/IP", "enabled": false, "reenable": true }
  ] },
  "runtimeIni": { "connect/com2_slave": false, "ConnectsInfo/slave_0_stationNum": 5 }
})";

QString builderPath()
{
    return qEnvironmentVariable("PANEL_TEST_BIN") + QStringLiteral("/ProjectBuilder");
}

int runBuilder(const QString &description, const QString &folder, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(builderPath(), { description, folder });
    if (!process.waitForFinished(30000))
        return -1;
    *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString writeDescription(const QTemporaryDir &dir, const QByteArray &json)
{
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        return QString();
    return path;
}

// The bytes of one file of a project's binary resource.
QByteArray resourceFile(const QString &bin, const QString &name)
{
    if (!QResource::registerResource(bin))
        return QByteArray();
    QByteArray bytes;
    {
        QFile file(QStringLiteral(":/") + name);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    QResource::unregisterResource(bin);
    return bytes;
}

} // namespace

class tst_ProjectBuilder : public QObject
{
    Q_OBJECT

private slots:
    void writesResourceAndSettings();
    void olderFormatHeaderless();
    void refusesBrokenDescriptions_data();
    void refusesBrokenDescriptions();
};

void tst_ProjectBuilder::writesResourceAndSettings()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("project"));
    QString output;
    QCOMPARE(runBuilder(writeDescription(dir, Description), folder, &output), 0);

    const QByteArray bytes = resourceFile(folder + QStringLiteral("/runtime.bin"), QStringLiteral("connect.dat"));
    QVERIFY(!bytes.isEmpty());
    ConnectFileReader reader(bytes);

    QVERIFY(reader.readHeader());
    QCOMPARE(reader.dataVersion(), 2);
    qint8 kind = 0;
    QVERIFY(reader.readKind(kind));
    QCOMPARE(kind, PhysicalDeviceRecord::Kind);
    PhysicalDeviceRecord physical;
    reader.stream() >> physical;
    QCOMPARE(physical.port, QByteArray("COM2"));
    QCOMPARE(physical.properties.size(), 2);
    QCOMPARE(physical.properties.at(0).value, QVariant(19200));

    QVERIFY(reader.readKind(kind));
    QCOMPARE(kind, ConnectionRecord::Kind);
    ConnectionRecord connection;
    reader.stream() >> connection;
    QCOMPARE(reader.stream().status(), QDataStream::Ok);
    QCOMPARE(connection.id, 4);
    QCOMPARE(QString::fromUtf8(connection.name), QStringLiteral("Drücker"));
    QVERIFY(!connection.onlineAtStart);
    QCOMPARE(connection.deviceTree, QByteArray::fromHex("01020304"));
    QCOMPARE(connection.properties.at(0).name, QByteArray("stationNum"));
    QCOMPARE(connection.properties.at(0).value.type(), QVariant::Int);
    QCOMPARE(connection.properties.at(1).value, QVariant(1.5));
    QCOMPARE(connection.properties.at(2).value, QVariant(true));

    QVERIFY(reader.readKind(kind));
    reader.stream() >> connection;
    QCOMPARE(connection.id, 9);
    QVERIFY(reader.atEnd());

    QSettings ini(folder + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("ConnectionsIdEnabled/9")).toBool(), false);
    QCOMPARE(ini.value(QStringLiteral("ConnectionsIdEnabled/oldConnectionsIdEnabled_9")).toBool(), true);
    QVERIFY(!ini.contains(QStringLiteral("ConnectionsIdEnabled/4")));
    QCOMPARE(ini.value(QStringLiteral("ConnectsInfo/slave_0_stationNum")).toInt(), 5);
    QCOMPARE(ini.value(QStringLiteral("connect/com2_slave")).toBool(), false);
}

void tst_ProjectBuilder::olderFormatHeaderless()
{
    QTemporaryDir dir;
    const QByteArray json = R"({ "connections": { "version": 0, "headerless": true, "records": [
        { "id": 3, "name": "Old", "port": "COM1", "baud": 4800, "commType": 9 },
        { "id": 4, "name": "Old TCP", "port": "10.0.0.9", "tcpPort": 1502, "commType": 4, "text4": "kept" } ] } })";
    const QString folder = dir.filePath(QStringLiteral("p"));
    QString output;
    QCOMPARE(runBuilder(writeDescription(dir, json), folder, &output), 0);
    const QByteArray bytes = resourceFile(folder + QStringLiteral("/runtime.bin"), QStringLiteral("connect.dat"));
    QCOMPARE(bytes.left(4), QByteArray::fromHex("00000003"));

    ConnectFileReader reader(bytes);
    QVERIFY(reader.readHeader());
    QCOMPARE(reader.dataVersion(), 0);
    UD::OldConnectCfg cfg;
    QVERIFY(reader.readOldRecord(cfg));
    QCOMPARE(cfg.id, 3);
    QCOMPARE(cfg.baudOrTcpPort, 4800u);
    QCOMPARE(cfg.commType, quint16(9));
    QVERIFY(reader.readOldRecord(cfg));
    QCOMPARE(cfg.ipAddress(), QStringLiteral("10.0.0.9"));
    QCOMPARE(cfg.baudOrTcpPort, 1502u);
    QCOMPARE(cfg.text4, QStringLiteral("kept"));
    QVERIFY(reader.atEnd());
}

void tst_ProjectBuilder::refusesBrokenDescriptions_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    QTest::newRow("not JSON") << QByteArray("{ nope") << QStringLiteral("project.json");
    QTest::newRow("bad property") << QByteArray(R"({ "connections": { "records": [ { "id": 1, "properties": [["x"]] } ] } })")
                                  << QStringLiteral("[name, value]");
    QTest::newRow("bad version") << QByteArray(R"({ "connections": { "version": 7 } })") << QStringLiteral("version 7");
    QTest::newRow("bad old port") << QByteArray(R"({ "connections": { "version": 1, "records": [ { "id": 1, "port": "COM9" } ] } })")
                                  << QStringLiteral("COM9");
}

void tst_ProjectBuilder::refusesBrokenDescriptions()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString output;
    QCOMPARE(runBuilder(writeDescription(dir, json), dir.filePath(QStringLiteral("p")), &output), 1);
    QVERIFY2(output.contains(message), qPrintable(output));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("p/runtime.bin"))));
}

QTEST_GUILESS_MAIN(tst_ProjectBuilder)
#include "tst_ProjectBuilder.moc"
