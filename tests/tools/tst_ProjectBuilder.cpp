/*
 * Runs the ProjectBuilder program on small JSON descriptions and checks the files it writes by
 * reading them back with the reader classes, QSettings, the sqlite3 shell or Python. A test writes
 * its description into a temporary folder of its own, starts the builder on it, then takes single
 * files out of the resulting runtime.bin as bytes and hands them to a reader. The refusal tests
 * want the opposite: a failing exit code, a telling message and no runtime.bin left behind. Screen
 * values are the exception, converted by a direct call in this process. The builder is found
 * through the PANEL_TEST_BIN environment variable, which has to be set.
 */
#include "AlarmEvaluator.h"
#include "AlarmTableReader.h"
#include "ConnectFileReader.h"
#include "ConnectionRecord.h"
#include "PhysicalDeviceRecord.h"
#include "ScreenValues.h"
#include "TagTableReader.h"
#include "TagValueSource.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPolygon>
#include <QProcess>
#include <QResource>
#include <QSettings>
#include <QTemporaryDir>
#include <QPalette>
#include <QtTest>

namespace {

// One serial port and two connections, chosen to differ where the output must differ. Record 4
// mixes a whole number, a fraction and a boolean and says nothing about being enabled; record 9 is
// disabled and marked for enabling again, which shows up in runtime.ini. Only the physical record
// gives its "kind", the other two are read back as connections. A change here has to be followed
// in writesResourceAndSettings(), which checks the values one by one.
const char Description[] = R"({
  "connections": { "version": 2, "records": [
    { "kind": "physical", "port": "COM2", "type": "SerialPort", "properties": [["baudRate", 19200], ["parity", "Even"]] },
    { "id": 4, "name": "Drücker", "port": "COM2", "driver": "MODBUS", "onlineAtStart": false,
      "deviceTree": "AQIDBA==", "properties": [["stationNum", 3], ["Ratio", 1.5], ["Fast", true]] },
    { "id": 9, "name": "Net", "port": "Ethernet", "driver": "MODBUS TCP/IP", "enabled": false, "reenable": true }
  ] },
  "runtimeIni": { "connect/com2_slave": false, "ConnectsInfo/slave_0_stationNum": 5 }
})";

// With the variable unset the path becomes "/ProjectBuilder", the start fails and runBuilder()
// answers -1.
QString builderPath()
{
    return qEnvironmentVariable("PANEL_TEST_BIN") + QStringLiteral("/ProjectBuilder");
}

// Returns the builder's exit code, or -1 when it did not start, did not finish in 30 seconds or
// crashed, so a test that expects 1 cannot mistake a crash for a refusal. The options go before
// the two positional arguments. The output is left untouched if the builder did not finish.
int runBuilder(const QString &description, const QString &folder, QString *output,
               const QStringList &options = {})
{
    QProcess process;
    // Error messages go to the same text as normal output, so a test can search for them without
    // knowing which channel carried them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(builderPath(), options + QStringList{ description, folder });
    if (!process.waitForFinished(30000))
        return -1;
    *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Returns a null string if the file could not be written in full. The name matters: the "not JSON"
// row expects "project.json" in the message, and picture paths in a description are taken from the
// folder this file is in.
QString writeDescription(const QTemporaryDir &dir, const QByteArray &json)
{
    const QString path = dir.filePath(QStringLiteral("project.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size())
        return QString();
    // The file is closed as the function returns, which flushes it before the builder is started
    // on the path.
    return path;
}

// The bytes of one file of a project's binary resource.
QByteArray resourceFile(const QString &bin, const QString &name)
{
    // A file that cannot be registered and a name that is not in it both give an empty array, so a
    // caller that needs to tell them apart has to check the file itself.
    if (!QResource::registerResource(bin))
        return QByteArray();
    QByteArray bytes;
    {
        // The inner block closes the file before the resource is unregistered; readAll() has
        // copied the bytes by then. The unregistering matters because each project uses the same
        // names: a registration left over could answer for the next project's "Tags.dat".
        QFile file(QStringLiteral(":/") + name);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    QResource::unregisterResource(bin);
    return bytes;
}

// Tags and alarms that refer to one another both by name and by id. Speed names Max as its upper
// limit although Max is listed after it, so the builder cannot resolve names while it is still
// walking the list. Alarm 4 takes its limit from a tag and alarm 5 from a constant; alarm 6 gives
// its bits and alarm 8 leaves them out, which tests the defaults.
const char TagsAndAlarms[] = R"({
  "tags": { "records": [
    { "id": 1, "name": "Speed", "type": "double", "connection": 2, "address": "4x100", "cycle": 500,
      "initial": "12.5", "properties": { "103": 1 },
      "limits": { "upperTag": "Max", "lower": -5 },
      "scaling": { "rawHigh": 1000, "rawLow": 0, "engHigh": 100, "engLow": 0 } },
    { "id": 7, "name": "Max", "type": 3, "connection": 0, "address": "2#10#0" },
    { "id": 9, "name": "Status", "type": "uint16", "connection": 2, "address": "4x200", "arrayCount": 2 }
  ] },
  "alarms": {
    "analog": [
      { "id": 4, "text": "Speed <Tag:Speed@1> high", "classId": 2, "tag": "Speed", "limitTag": "Max",
        "condition": ">", "deadbandMode": 2, "deadband": 5, "logFlag": 1, "groupId": 3, "gradeId": 1,
        "connection": "PLC" },
      { "id": 5, "tag": 1, "limit": 0.5, "condition": "<=", "deadbandPercent": true } ],
    "discrete": [
      { "id": 6, "text": "Door", "tag": "Status", "bit": 3, "ackBit": 4, "trigger": 3, "connection": "PLC" },
      { "id": 8, "tag": 9 } ]
  }
})";

// Values by tag id, as the evaluator sees them.
class TableSource : public TagValueSource
{
public:
    bool tagExists(int tagId) const override { return values.contains(tagId); }
    // The same type for every tag, which is the one Speed is read back with; the alarm under test
    // needs no other.
    int tagDataType(int) const override { return 8; }
    // An id without an entry gives an invalid QVariant, in step with tagExists() answering false
    // for it.
    QVariant storedValue(int tagId) const override { return values.value(tagId); }
    QVariant tagValue(int tagId) const override { return values.value(tagId); }
    bool isTagConnected(int) const override { return true; }
    // Names are not known here: the builder has already turned them into ids, so the evaluator has
    // to manage with ids alone.
    int tagIdByName(const QString &) const override { return -1; }
    QVariant tagValueByName(const QString &) const override { return QVariant(); }

    // Filled by the test before the evaluator asks; the limit of an alarm is looked up here as
    // well.
    QHash<int, QVariant> values;
};

} // namespace

class tst_ProjectBuilder : public QObject
{
    Q_OBJECT

private slots:
    void writesResourceAndSettings();
    void olderFormatHeaderless();
    void tagsAndAlarmsReachTheRuntimeReaders();
    void writesPlainResourcesOnRequest();
    void refusesBrokenDescriptions_data();
    void refusesBrokenDescriptions();
    void copiesImages();
    void typedScreenValues_data();
    void typedScreenValues();
    void refusesAnUnsoundResourceFile();
    void usersWithPeripheralsAndTheNameTrigger();
    void packsTheArchive_data();
    void packsTheArchive();
    void iotTagsAndSettings();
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
    // The reader works through one stream from front to back: header first, then a kind before
    // each record. A record read with the wrong length would shift all that follows, so the later
    // checks also guard the earlier records.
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
    // A stream that runs out of data goes on handing out empty values; the status is what tells
    // that the record was complete.
    QCOMPARE(reader.stream().status(), QDataStream::Ok);
    QCOMPARE(connection.id, 4);
    QCOMPARE(QString::fromUtf8(connection.name), QStringLiteral("Drücker"));
    QVERIFY(!connection.onlineAtStart);
    // The description holds these four bytes as base64 text, "AQIDBA==", and the record has to
    // carry them decoded.
    QCOMPARE(connection.deviceTree, QByteArray::fromHex("01020304"));
    QCOMPARE(connection.properties.at(0).name, QByteArray("stationNum"));
    // JSON has one number type only, so the builder must decide that 3 is an integer while 1.5
    // stays a fraction. The type is checked by itself because QVariant's comparison converts
    // between number types and would accept 3.0 as well.
    QCOMPARE(connection.properties.at(0).value.type(), QVariant::Int);
    QCOMPARE(connection.properties.at(1).value, QVariant(1.5));
    QCOMPARE(connection.properties.at(2).value, QVariant(true));

    QVERIFY(reader.readKind(kind));
    reader.stream() >> connection;
    QCOMPARE(connection.id, 9);
    // Nothing may follow the third record; surplus bytes would be taken for the kind of another
    // one.
    QVERIFY(reader.atEnd());

    QSettings ini(folder + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("ConnectionsIdEnabled/9")).toBool(), false);
    // This second key comes from "reenable" in the description, beside the one that records the
    // connection as disabled.
    QCOMPARE(ini.value(QStringLiteral("ConnectionsIdEnabled/oldConnectionsIdEnabled_9")).toBool(), true);
    // A connection whose description does not mention "enabled" gets no entry at all, rather than
    // one that says true.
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
    // Without a header the file opens with the first record's id: 3 as a big-endian 32-bit number
    // is 00 00 00 03. A header would put other bytes here.
    QCOMPARE(bytes.left(4), QByteArray::fromHex("00000003"));

    ConnectFileReader reader(bytes);
    QVERIFY(reader.readHeader());
    // The description's version 0 is nowhere in the file; the reader has to conclude it from the
    // absent header.
    QCOMPARE(reader.dataVersion(), 0);
    UD::OldConnectCfg cfg;
    QVERIFY(reader.readOldRecord(cfg));
    QCOMPARE(cfg.id, 3);
    // One field serves two purposes: the baud rate of a serial record, 4800 here, and the TCP port
    // of a network record, 1502 in the next one. The description has separate keys for them,
    // "baud" and "tcpPort".
    QCOMPARE(cfg.baudOrTcpPort, 4800u);
    QCOMPARE(cfg.commType, quint16(9));
    QVERIFY(reader.readOldRecord(cfg));
    // The "port" text of a network record is an IP address, which the record stores in its own
    // form and gives back as text.
    QCOMPARE(cfg.ipAddress(), QStringLiteral("10.0.0.9"));
    QCOMPARE(cfg.baudOrTcpPort, 1502u);
    QCOMPARE(cfg.text4, QStringLiteral("kept"));
    QVERIFY(reader.atEnd());
}

void tst_ProjectBuilder::tagsAndAlarmsReachTheRuntimeReaders()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("p"));
    QString output;
    QCOMPARE(runBuilder(writeDescription(dir, TagsAndAlarms), folder, &output), 0);
    const QString bin = folder + QStringLiteral("/runtime.bin");

    TagTableContents tags;
    QVERIFY(TagTableReader(ShortVersionInfo::make(2, 0, 0, 0)).read(resourceFile(bin, QStringLiteral("Tags.dat")), &tags));
    QCOMPARE(tags.formatVersion, 2);
    QCOMPARE(tags.tags.size(), 3);
    const TagDefinition &speed = tags.tags.at(0);
    QCOMPARE(speed.name, QStringLiteral("Speed"));
    QCOMPARE(int(speed.dataType), 8);
    // One double takes 8 bytes; Status below is an array of 2 uint16 values, so 2 times 2 gives 4.
    QCOMPARE(speed.byteLength, 8);
    QCOMPARE(speed.cycleTime, qint64(500));
    QCOMPARE(speed.initialValue, QStringLiteral("12.5"));
    // The description names no index tag, and -1 stands for none.
    QCOMPARE(speed.indexTagId, -1);
    QCOMPARE(speed.properties.toHash().value(QStringLiteral("103")), QVariant(1));
    QCOMPARE(tags.tags.at(2).byteLength, 4);
    QCOMPARE(tags.limits.size(), 1);
    // Limits and scalings are kept apart from the tags as pairs of tag id and values. Speed alone
    // has them, so each list has one entry, for id 1.
    QCOMPARE(tags.limits.at(0).first, 1);
    // The name "Max" has become the id 7.
    QCOMPARE(tags.limits.at(0).second.upperTagId(), 7);
    QCOMPARE(int(tags.limits.at(0).second.lowerKind), int(TagLimit::Constant));
    QCOMPARE(tags.limits.at(0).second.lower, -5.0);
    QCOMPARE(tags.scalings.size(), 1);
    QCOMPARE(tags.scalings.at(0).second.rawHigh, 1000.0);

    AlarmTableContents alarms;
    QVERIFY(AlarmTableReader().read(resourceFile(bin, QStringLiteral("alarm.dat")), &alarms));
    QCOMPARE(alarms.analog.size(), 2);
    const AnalogAlarm &high = alarms.analog.at(0);
    QCOMPARE(high.text, QStringLiteral("Speed <Tag:Speed@1> high"));
    QCOMPARE(high.tagId, 1);
    // The kind tells how the limit is to be read: alarm 4 names a tag, so it holds a tag id, while
    // alarm 5 gives the number 0.5 and is read as a constant.
    QCOMPARE(int(high.limitKind), int(AnalogAlarm::LimitTagValue));
    QCOMPARE(high.limitTagId(), 7);
    QCOMPARE(int(high.condition), int(AnalogAlarm::Greater));
    QCOMPARE(int(high.deadbandMode), 2);
    QCOMPARE(high.connectName, QStringLiteral("PLC"));
    QCOMPARE(int(alarms.analog.at(1).limitKind), int(AnalogAlarm::ConstantLimit));
    QVERIFY(alarms.analog.at(1).deadbandInPercent);
    QCOMPARE(alarms.discrete.size(), 2);
    QCOMPARE(alarms.discrete.at(0).tagId, 9);
    QCOMPARE(int(alarms.discrete.at(0).ackBit), 4);
    QCOMPARE(int(alarms.discrete.at(0).trigger), 3);
    // A bit left out must not become 0, which would be a real bit of the tag; it has a value of
    // its own.
    QCOMPARE(int(alarms.discrete.at(1).bit), int(DiscreteAlarm::kNoBit));

    // The evaluator loads the same resource the runtime loads.
    QVERIFY(QResource::registerResource(bin));
    TableSource source;
    // Max holds 100, which makes 100 the limit of alarm 4.
    source.values.insert(7, 100);
    AlarmEvaluator evaluator(source);
    QVERIFY(evaluator.loadFile(QStringLiteral(":/alarm.dat")));
    // The resource is gone before the sample comes in, so the evaluator has to work from what
    // loadFile() took over.
    QResource::unregisterResource(bin);
    QSignalSpy spy(&evaluator, &AlarmEvaluator::alarmStateChanged);
    AlarmEvaluator::TagSample sample;
    sample.tagId = 1;
    sample.dataType = 8;
    sample.connected = true;
    // 106 is above the limit of 100 and also above 105, the mark with the deadband of 5 added, be
    // it 5 units or 5 percent of 100. The deadband therefore cannot hold the alarm back.
    sample.value = 106.0;
    evaluator.alarmDisposal(sample, 0.0);
    // Alarm 5 watches the same tag, but 106 is not <= 0.5, so one signal is all there should be.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), (QVariantList{ 8, 0 }));
}

// With "--resources" the builder also writes the files that go into runtime.bin to a plain folder.
// They have to match the packed ones byte for byte.
void tst_ProjectBuilder::writesPlainResourcesOnRequest()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("p"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QString output;
    QCOMPARE(runBuilder(writeDescription(dir, TagsAndAlarms), folder, &output,
                        { QStringLiteral("--resources"), plain }),
             0);
    for (const QString &name : { QStringLiteral("Tags.dat"), QStringLiteral("alarm.dat") }) {
        QFile file(plain + QLatin1Char('/') + name);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        QCOMPARE(file.readAll(), resourceFile(folder + QStringLiteral("/runtime.bin"), name));
    }
    // The description has no connections, so no file is written for them, not even an empty one.
    QVERIFY(!QFile::exists(plain + QStringLiteral("/connect.dat")));
}

// Each row is one mistake and a piece of the message that must name it, mostly the offending value
// itself, so that the writer of a description can find the place.
void tst_ProjectBuilder::refusesBrokenDescriptions_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    QTest::newRow("not JSON") << QByteArray("{ nope") << QStringLiteral("project.json");
    QTest::newRow("bad property") << QByteArray(R"({ "connections": { "records": [ { "id": 1, "properties": [["x"]] } ] } })")
                                  << QStringLiteral("[name, value]");
    QTest::newRow("bad version") << QByteArray(R"({ "connections": { "version": 7 } })") << QStringLiteral("version 7");
    // There is no tag list in this description, so no name can be resolved.
    QTest::newRow("unknown alarm tag") << QByteArray(R"({ "alarms": { "analog": [ { "tag": "Nope", "condition": "<" } ] } })")
                                       << QStringLiteral("Nope");
    QTest::newRow("bad alarm condition") << QByteArray(R"({ "alarms": { "analog": [ { "tag": 1, "condition": "=>" } ] } })")
                                         << QStringLiteral("=>");
    // The row sets the bound: a bit number may go up to 255, and 300 must be refused rather than
    // cut down to fit.
    QTest::newRow("bit past 255") << QByteArray(R"({ "alarms": { "discrete": [ { "tag": 1, "bit": 300 } ] } })")
                                  << QStringLiteral("300");
    QTest::newRow("bad tag type") << QByteArray(R"({ "tags": { "records": [ { "id": 1, "type": "quad" } ] } })")
                                  << QStringLiteral("quad");
    QTest::newRow("unknown limit tag") << QByteArray(R"({ "tags": { "records": [ { "id": 1, "type": 4, "limits": { "upperTag": "Max" } } ] } })")
                                       << QStringLiteral("Max");
    QTest::newRow("bad tag format") << QByteArray(R"({ "tags": { "format": 3 } })") << QStringLiteral("format 3");
    // A name with a path would put the picture outside the project's images folder, here one level
    // up.
    QTest::newRow("image name with a path") << QByteArray(R"({ "images": [ { "name": "../x.png", "bytes": "AA==" } ] })")
                                            << QStringLiteral("../x.png");
    QTest::newRow("missing image file") << QByteArray(R"({ "images": [ { "name": "x.png", "file": "nope.png" } ] })")
                                        << QStringLiteral("nope.png");
    QTest::newRow("document name with a path")
        << QByteArray(R"({ "documents": [ { "name": "a/x.html", "bytes": "AA==" } ] })") << QStringLiteral("a/x.html");
    QTest::newRow("bad old port") << QByteArray(R"({ "connections": { "version": 1, "records": [ { "id": 1, "port": "COM9" } ] } })")
                                  << QStringLiteral("COM9");
    // A section in a form no writer reads is refused by its path, not written as empty.
    QTest::newRow("recipe values as a list")
        << QByteArray(R"({ "recipes": [ { "id": 1, "records": [ { "id": 1, "name": "A", "values": [505] } ] } ] })")
        << QStringLiteral("recipes[0].records[0].values: an object of element names and values expected, found a list");
    QTest::newRow("tags as a list") << QByteArray(R"({ "tags": [ { "id": 1 } ] })")
                                    << QStringLiteral("tags: an object expected, found a list");
    QTest::newRow("a language as a text") << QByteArray(R"({ "texts": { "English": "Pump" } })")
                                          << QStringLiteral("texts.English: an object of keys and texts expected, found a text");
    QTest::newRow("object properties as an object")
        << QByteArray(R"({ "screens": [ { "id": 1, "objects": [ { "classId": 10, "id": 1, "props": { "pos": 1 } } ] } ] })")
        << QStringLiteral("screens[0].objects[0].props: a list of [key, value] records expected, found an object");
    QTest::newRow("MQTT entries as an object")
        << QByteArray(R"({ "mqtt": { "publish": [ { "id": 1, "entries": { "line/counter": "Counter" } } ] } })")
        << QStringLiteral("mqtt.publish[0].entries: a list expected, found an object");
    QTest::newRow("an unknown IoT tag") << QByteArray(R"({ "iot": { "tags": [ "Nothing" ] } })")
                                        << QStringLiteral("\"iot.tags\": no tag \"Nothing\"");
}

void tst_ProjectBuilder::refusesBrokenDescriptions()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString output;
    // Exactly 1, the builder's own refusal; a crash or a timeout would come back as -1 and fail
    // here.
    QCOMPARE(runBuilder(writeDescription(dir, json), dir.filePath(QStringLiteral("p")), &output), 1);
    QVERIFY2(output.contains(message), qPrintable(output));
    // A refused description leaves no resource file that could be taken for a finished project.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("p/runtime.bin"))));
}

// Pictures reach the project's images folder from a file beside the
// description or from base64 bytes; documents its documents folder alike.
void tst_ProjectBuilder::copiesImages()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("pictures")));
    QFile picture(dir.filePath(QStringLiteral("pictures/pump.svg")));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("<svg/>");
    // Closed by hand because picture lives until the end of the test: the text could otherwise
    // still sit in its buffer when the builder reads the file.
    picture.close();
    // The name given is the name written, whatever the source is called: pictures/pump.svg becomes
    // images/Pump.svg. The same source serves as a document to show that the two sections go to
    // different folders.
    const QByteArray json = R"({ "images": [ { "name": "Pump.svg", "file": "pictures/pump.svg" },
                                              { "name": "raw.bin", "bytes": "AAEC" } ],
                                 "documents": [ { "name": "manual.html", "file": "pictures/pump.svg" } ] })";
    QString output;
    QCOMPARE(runBuilder(writeDescription(dir, json), dir.filePath(QStringLiteral("p")), &output), 0);
    QFile copied(dir.filePath(QStringLiteral("p/images/Pump.svg")));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("<svg/>"));
    QFile raw(dir.filePath(QStringLiteral("p/images/raw.bin")));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // "AAEC" is base64 for the bytes 0, 1 and 2. The length is passed because the array would
    // otherwise end at the leading zero and be empty.
    QCOMPARE(raw.readAll(), QByteArray("\x00\x01\x02", 3));
    QFile document(dir.filePath(QStringLiteral("p/documents/manual.html")));
    QVERIFY(document.open(QIODevice::ReadOnly));
    QCOMPARE(document.readAll(), QByteArray("<svg/>"));
}

void tst_ProjectBuilder::typedScreenValues_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("polygoni") << QByteArray(R"({"polygoni": [[1, 2], [30, -4], [5, 6]]})")
                              << QVariant::fromValue(QPolygon(QVector<QPoint>{ QPoint(1, 2), QPoint(30, -4), QPoint(5, 6) }));
    // An empty list still has to give a polygon of the integer type, not an invalid value.
    QTest::newRow("polygoni empty") << QByteArray(R"({"polygoni": []})") << QVariant::fromValue(QPolygon());
    QTest::newRow("polygon") << QByteArray(R"({"polygon": [[1.5, 2], [3, 4]]})")
                             << QVariant::fromValue(QPolygonF(QVector<QPointF>{ QPointF(1.5, 2), QPointF(3, 4) }));
    QPalette table;
    // QPalette::All sets the active, inactive and disabled groups at once, which is what a plain
    // colour in the description stands for. The role "Nope" does not exist and is expected to be
    // passed over without an error.
    table.setColor(QPalette::All, QPalette::Base, QColor(255, 255, 0));
    table.setColor(QPalette::All, QPalette::Text, QColor(0x20, 0x20, 0x20));
    QTest::newRow("palette, every group") << QByteArray(R"({"palette": {"Base": "#ffff00", "Text": "#202020", "Nope": "#000000"}})")
                                          << QVariant(table);
}

// Whole-point polygons stay QPolygon so the items that store QPolygon read them back.
void tst_ProjectBuilder::typedScreenValues()
{
    QFETCH(QByteArray, json);
    QFETCH(QVariant, expected);
    QVariant out;
    QString error;
    QVERIFY2(ScreenValues::toVariant(QJsonDocument::fromJson(json).object(), &out, &error), qPrintable(error));
    // Compared before the values, since a QVariant may convert one side to match the other and
    // hide a wrong type.
    QCOMPARE(out.userType(), expected.userType());
    QCOMPARE(out, expected);
}

// A resource compiler that writes a tree pointing past the file: the builder's
// own check keeps such a runtime.bin from ever reaching a panel.
void tst_ProjectBuilder::refusesAnUnsoundResourceFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile fake(dir.filePath(QStringLiteral("fake-rcc")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    // Header (layout 2, every section at byte 20), then the root: five children from node 1 on.
    fake.write("#!/bin/sh\nwhile [ \"$1\" != -o ]; do shift; done\n"
               "printf 'qres\\000\\000\\000\\002\\000\\000\\000\\024\\000\\000\\000\\024\\000\\000\\000\\024"
               "\\000\\000\\000\\000\\000\\002\\000\\000\\000\\005\\000\\000\\000\\001"
               "\\000\\000\\000\\000\\000\\000\\000\\000' > \"$2\"\n");
    // Closed before it is run, as Linux refuses to execute a file that is still open for writing.
    fake.close();
    QVERIFY(fake.setPermissions(fake.permissions() | QFileDevice::ExeOwner));
    // A null array means the variable was not set at all, and it is then removed again below
    // rather than set to an empty text.
    const QByteArray previous = qgetenv("PANEL_RCC");
    qputenv("PANEL_RCC", QFile::encodeName(fake.fileName()));
    const QString folder = dir.filePath(QStringLiteral("project"));
    QString output;
    // The result is kept and checked only after the environment is restored: a failing QVERIFY
    // returns at once and would leave the fake compiler in place for the tests that follow.
    const int code = runBuilder(writeDescription(dir, Description), folder, &output);
    if (previous.isNull())
        qunsetenv("PANEL_RCC");
    else
        qputenv("PANEL_RCC", previous);
    QVERIFY2(code != 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("unsound resource file")), qPrintable(output));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/runtime.bin")));
    // The builder's partly finished file has to be cleared away as well, not just kept from its
    // final name.
    QVERIFY(!QFile::exists(folder + QStringLiteral("/runtime.bin.part")));
}


void tst_ProjectBuilder::usersWithPeripheralsAndTheNameTrigger()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("project"));
    const QByteArray description = R"({ "users": { "groups": [ { "id": 1, "rights": 3, "name": "Managers" } ],
        "list": [ { "id": 1, "name": "admin", "password": "1234", "group": 1 } ],
        "peripheral": [ { "id": 1, "user": 1, "fingerprints": "3,4", "driver1": "d1", "driver2": "" } ] } })";
    QString output;
    QCOMPARE(runBuilder(writeDescription(dir, description), folder, &output), 0);
    // Read back and changed by the sqlite3 shell, as the panel's merge meets it.
    QProcess shell;
    // The three statements run in order on one database. The row inserted as 'x' gets the next
    // free id, 2, and is read back as "x2": the trigger in the database has added the id to the
    // name. The user from the description keeps the plain name "admin".
    shell.start(QStringLiteral("sqlite3"), { folder + QStringLiteral("/runtime.db"),
                                             QStringLiteral("SELECT UserId, FingerprintIdList, Driver_1 FROM PeripheralUsers;"
                                                            "INSERT INTO Users (name, password) VALUES ('x', '');"
                                                            "SELECT id || ' ' || name FROM Users ORDER BY id;") });
    QVERIFY(shell.waitForFinished(20000));
    QCOMPARE(shell.exitCode(), 0);
    // The shell separates columns with "|" and ends each row with a line break; skipping empty
    // parts drops the piece after the last one.
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             (QStringList{ QStringLiteral("1|3,4|d1"), QStringLiteral("1 admin"), QStringLiteral("2 x2") }));
}

void tst_ProjectBuilder::packsTheArchive_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::newRow("long form") << QByteArray(R"({ "form": 40, "version": "1.4.0.70", "deviceType": 2 })");
    QTest::newRow("short form") << QByteArray(R"({ "form": 16, "version": "1.3.0.100", "deviceType": 8 })");
    QTest::newRow("172 bytes") << QByteArray(R"({ "form": 172, "version": "1.4.0.76", "deviceType": 2 })");
    QTest::newRow("marker") << QByteArray(R"({ "form": 16, "version": "1.4.0.76", "deviceType": 2, "marker": true })");
    // Neither form nor device type is given, so the builder's defaults have to agree with those in
    // the check script, 40 and 2. The CRC is taken from the description instead of being computed
    // from the database.
    QTest::newRow("given CRC") << QByteArray(R"({ "version": "1.4.0.76", "crc": 305419896 })");
}

void tst_ProjectBuilder::packsTheArchive()
{
    QFETCH(QByteArray, archive);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("project"));
    const QString zip = dir.filePath(QStringLiteral("project.zip"));
    // The row's JSON is pasted in as the value of "archive", and the final brace closes the whole
    // description. The same text goes to the check script, so both sides work from one source.
    const QByteArray description = R"({ "users": { "list": [ { "id": 1, "name": "admin", "password": "1" } ] }, "archive": )" + archive + "}";
    QString output;
    QCOMPARE(runBuilder(writeDescription(dir, description), folder, &output, { QStringLiteral("--archive"), zip }), 0);
    // Read by Python's zipfile and compared with the test maker's own records.
    const QString check = QStringLiteral(
        "import json,sys,zipfile,zlib\n"
        "sys.path.insert(0,sys.argv[3])\n"
        "from make_project_archive import record\n"
        "a=json.loads(sys.argv[2]); z=zipfile.ZipFile(sys.argv[1]); names=set(z.namelist())\n"
        "db=z.read('runtime.db'); crc=a.get('crc', zlib.crc32(db) & 0xFFFFFFFF)\n"
        "real=record(a.get('form',40),1,a['version'],a.get('deviceType',2),crc)\n"
        "if a.get('marker'):\n"
        "    assert z.read('version')==record(40,1,'0.9.0.9',a.get('deviceType',2),0)\n"
        "    assert z.read('newVersion')==real\n"
        "else:\n"
        "    assert z.read('version')==real and 'newVersion' not in names\n"
        "assert not any(n.startswith('/') or '..' in n for n in names)\n");
    QProcess python;
    // A failed assert prints its traceback to the error channel, which is passed on to the log of
    // this test.
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With "-c" the script's sys.argv[0] is "-c" itself, so the zip file is argv[1], the archive
    // settings argv[2] and the folder of the record maker argv[3].
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), check, zip, QString::fromUtf8(archive),
                                                       QStringLiteral(PANEL_TEST_SUPPORT_DIR) });
    QVERIFY(python.waitForFinished(20000));
    // Python ends with a code other than 0 when an assert fails, a file is absent from the zip or
    // the import does not work.
    QCOMPARE(python.exitCode(), 0);
}

// The IoT tags by name or id into ":/IOTtag.dat", the module's settings into iot.ini.
void tst_ProjectBuilder::iotTagsAndSettings()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("p"));
    QByteArray json(TagsAndAlarms);
    // Cuts off the last closing brace and what follows it, so that another section can be added to
    // the same object; the text appended next brings its own closing brace.
    json.truncate(json.lastIndexOf('}'));
    json += R"(, "iot": { "tags": [ "Status", 1 ], "ini": { "LinkMode": 2, "WiFi/Name": "Plant" } } })";
    QString output;
    QCOMPARE(runBuilder(writeDescription(dir, json), folder, &output), 0);
    // The ids stand one after another as big-endian 32-bit numbers, in the order given and not
    // sorted: "Status" resolves to 9, then comes 1.
    QCOMPARE(resourceFile(folder + QStringLiteral("/runtime.bin"), QStringLiteral("IOTtag.dat")),
             QByteArray::fromHex("0000000900000001"));
    QSettings ini(folder + QStringLiteral("/iot.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("LinkMode")).toInt(), 2);
    // The slash in "WiFi/Name" is QSettings' way to write a group and a key, so the value is
    // stored as Name in the section WiFi.
    QCOMPARE(ini.value(QStringLiteral("WiFi/Name")).toString(), QStringLiteral("Plant"));
}

// No display is needed: the polygons and palettes in the tests are plain values, and no window is
// opened.
QTEST_GUILESS_MAIN(tst_ProjectBuilder)
#include "tst_ProjectBuilder.moc"
