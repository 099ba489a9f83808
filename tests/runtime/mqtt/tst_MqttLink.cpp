/*
 * Runs the panel's main window on a generated project against real mosquitto brokers and judges it
 * from outside. A test describes the "mqtt" part as JSON, open() writes it into a fresh project
 * and builds the window, and the test then drives the link through tags or the window's publish
 * calls. Results are read from the status and error tags, the broker's log, the alarms and
 * messages, and from a separate Python subscriber. The link works on its own thread, so tests poll
 * for expected values, and they show that something did not happen by a later marker or a quiet
 * wait. Broker, project and window are members that cleanup() brings back to a known state between
 * cases.
 */
#include "AlarmManager.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "MQTTPublishNotice.h"
#include "MainWindow.h"
#include "MessageLog.h"
#include "MosquittoBroker.h"
#include "QSSMessageBox.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "RequirePeer.h"
#include "RuntimeProject.h"
#include "SystemAlarmText.h"
#include "TestTimeScale.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// An upper bound for polling: a passing wait ends as soon as the value shows, so raising it slows
// only failing runs. QuietMs below is slept in full when used with qWait.
const int WaitMs = scaledMs(15000);
// Long enough for a publication or a write that was going to happen to show.
const int QuietMs = scaledMs(1500);

// Internal tags of the test project.
enum Tag { A = 1, B = 2, C = 3, Status = 10, Error = 11, Start = 12, Verify = 13, PortText = 14,
           // The subscription targets start at 0 (the default of internalTag), so another value in
           // them shows that a message was written.
           In1 = 20, In2 = 21, In3 = 22 };

// One tag record of the project. The address is the caller's to keep free of overlaps:
// description() leaves a step of two after a 32-bit tag and more room after the string.
QJsonObject internalTag(int id, const char *type, int address, const QString &initial = QStringLiteral("0"))
{
    // internalTag(A, "uint16", 100, "1") gives the name "T1" and the address "1#100#-1".
    QJsonObject record{ { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "type", type },
                        { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(address) } };
    // Only a null string leaves the element out; an empty one is still written as an initial
    // value.
    if (!initial.isNull())
        record.insert("initial", initial);
    // The QByteArray makes this a comparison of text; two char pointers would be compared by
    // address. The length of 12 holds a port number but not the 16 characters that
    // valuesTheTagsRefuse sends.
    if (QByteArray(type) == "string")
        record.insert("byteLength", 12);
    return record;
}

// The broker settings: plain, on `port`, started by tag Start, reconnecting
// every second; `changes` replaces or adds elements.
QJsonObject serverOn(quint16 port, const QJsonObject &changes = {})
{
    // Status and Error name the tags nearly every test polls, and Start holds 1 from the
    // beginning, so the link connects as soon as the window is open.
    QJsonObject server{
        { "IP", QJsonObject{ { "ipValueMode", 1 }, { "ipValue", "127.0.0.1" } } },
        { "Port", QJsonObject{ { "portValueMode", 1 }, { "portValue", QString::number(port) } } },
        { "Start", QJsonObject{ { "startMark", 1 }, { "startMarkTagId", Start } } },
        { "Other", QJsonObject{ { "statusTagId", Status }, { "errorTagId", Error }, { "autoConnect", 1 },
                                { "idleTime", 1 }, { "heartCycle", 5 } } },
    };
    // A change replaces a whole top-level element and is not merged into it: a test that changes
    // "Other" must repeat the status and error tag ids, or the link has no tags to report to.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        server.insert(it.key(), it.value());
    return server;
}

// One value of a group: `name` is the key in the JSON payload, `tag` the tag it is read from or
// written to. The id counts for publish groups, where AddPublishTag picks entries by it; the
// subscribe groups here pass 0.
QJsonObject entry(int id, const char *name, int tag)
{
    return QJsonObject{ { "id", id }, { "name", name }, { "tag", tag } };
}

// Mode 0 publishes on request and mode 1 in cycles of `cycle` seconds. Retain stays 0, so a
// Watcher that subscribes later on the shared broker is not handed the message of an earlier case.
QJsonObject publishGroup(int id, const char *topic, int mode, int cycle, int qos, const QJsonArray &entries)
{
    return QJsonObject{ { "id", id }, { "name", QStringLiteral("g%1").arg(id) }, { "topic", topic }, { "mode", mode },
                        { "cycle", cycle }, { "retain", 0 }, { "qos", qos }, { "entries", entries } };
}

// The topic is a filter here and may hold the wildcards + and #.
QJsonObject subscribeGroup(int id, const char *topic, int qos, const QJsonArray &entries)
{
    return QJsonObject{ { "id", id }, { "name", QStringLiteral("s%1").arg(id) }, { "topic", topic }, { "qos", qos },
                        { "entries", entries } };
}

// The whole project around one "mqtt" element. Status and Error start at 9, a value no test
// expects from the link, so a 0 or 1 read later was really written. PortText starts as "1", a port
// on which the tests expect a refused connection.
QJsonObject description(const QJsonObject &mqtt)
{
    const QJsonArray tags{
        internalTag(A, "uint16", 100, "1"), internalTag(B, "uint16", 101, "2"), internalTag(C, "uint16", 102, "3"),
        internalTag(Status, "uint16", 110, "9"), internalTag(Error, "uint32", 112, "9"),
        internalTag(Start, "uint16", 114, "1"), internalTag(Verify, "uint16", 115, "0"),
        internalTag(PortText, "string", 120, "1"), internalTag(In1, "int32", 140), internalTag(In2, "int32", 142),
        internalTag(In3, "int32", 144),
    };
    QJsonObject d = RuntimeProject::withScreens(QJsonArray(), QJsonArray{ 1 });
    d.insert("tags", QJsonObject{ { "records", tags } });
    d.insert("mqtt", mqtt);
    return d;
}

// Blocks until mosquitto_pub has ended. At the default QoS 1 that tool waits for the broker's
// acknowledgement, so true means the broker has the message, not that the panel has taken it.
bool publishWith(quint16 port, const QString &topic, const QByteArray &payload, int qos = 1)
{
    return QProcess::execute(QStringLiteral("mosquitto_pub"),
                             { "-h", "127.0.0.1", "-p", QString::number(port), "-q", QString::number(qos), "-t",
                               topic, "-m", QString::fromUtf8(payload) }) == 0;
}

// How many connections the broker saw (its log, from `since` on), taken or refused.
int connectionsIn(const QString &log, int since = 0)
{
    // `since` is a character offset, taken as log().size() before the step under test; on the
    // shared broker this leaves out the connections of earlier cases.
    return log.mid(since).count(QStringLiteral("New connection from"));
}

} // namespace

// An independent subscriber (paho) whose messages the test reads.
class Watcher
{
public:
    // Returns once the script has printed "ready", so a test can publish right afterwards. A
    // client id is passed on for tests that stop the broker and need the subscriber's session kept
    // meanwhile.
    bool start(quint16 port, const QString &filter, int qos, const QString &clientId = QString())
    {
        QStringList arguments{ QStringLiteral(PANEL_MQTT_WATCH), QString::number(port), filter, QString::number(qos) };
        if (!clientId.isEmpty())
            arguments << QStringLiteral("--id") << clientId;
        m_peer = std::make_unique<PeerProcess>(QStringLiteral("/usr/bin/python3"), arguments);
        return m_peer->start(QStringLiteral("ready"));
    }
    // The next message, or an empty object when none came in time.
    QJsonObject next(int timeoutMs)
    {
        // A null line means that the time ran out. A line that is no JSON object also ends as an
        // empty object, so callers need a single isEmpty() check for both.
        const QString line = m_peer->readLine(timeoutMs);
        return line.isNull() ? QJsonObject() : QJsonDocument::fromJson(line.toUtf8()).object();
    }

private:
    // Empty until start() has run, so next() must not be called before it; a second start()
    // replaces the running peer.
    std::unique_ptr<PeerProcess> m_peer;
};

// The MQTT link of the runtime against mosquitto brokers of the test's own:
// publishing by system functions and scripts, cyclic timing, the start tag,
// subscriptions and the values their tags refuse, status, error and alarms,
// refused settings, a broker that refuses the panel's password, an outage
// without loss, what a "Publish" the broker does not get tells the operator,
// kept sessions and TLS.
class tst_MqttLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    // Qt Test takes a slot ending in _data as the table of the slot without the ending and runs
    // that slot once for each row, with cleanup() after each.
    void publishOnRequest_data();
    void publishOnRequest();
    void cyclicPublishing_data();
    void cyclicPublishing();
    void startTagAppliesSettings();
    void subscriptionsWriteTags();
    void valuesTheTagsRefuse_data();
    void valuesTheTagsRefuse();
    void statusErrorAndLinkAlarms();
    void settingsRefused_data();
    void settingsRefused();
    void credentialsOnlyWhenVerified();
    void refusedPasswordAskedAgainKindly();
    void noLossAcrossAnOutage();
    void publishTheBrokerDoesNotGet_data();
    void publishTheBrokerDoesNotGet();
    void keptSession_data();
    void keptSession();
    void tls_data();
    void tls();
    void noServerSettingsNoConnection();

private:
    MainWindow *open(const QJsonObject &mqtt, const QStringList &certificates = {});
    HMIService *service() const { return HMIService::getHMIService(); }
    // A value that does not convert reads as 0. Waiting for 0 still proves something for Status
    // and Error, because they start at 9.
    int tagInt(int tagId) const { return service()->tagValue(tagId).toInt(); }
    void setTag(int tagId, const QVariant &value);

    PanelRootDir m_root;
    QTemporaryDir m_certificates;
    // The plain broker shared by the tests that need no users, TLS or persistence; the others
    // start one of their own, so their settings do not reach the next case.
    MosquittoBroker m_broker;
    std::unique_ptr<RuntimeProject> m_project;
    // Declared after the project and so destroyed before it: the window goes while the project it
    // was opened on still exists. cleanup() keeps the same order.
    std::unique_ptr<MainWindow> m_window;
};

// A failure here keeps the other slots from running, since they all depend on the broker or the
// certificates.
void tst_MqttLink::initTestCase()
{
    PANEL_REQUIRE_PEER(MosquittoBroker::available(), QStringLiteral("mosquitto"),
                       debianPackage(QStringLiteral("mosquitto")));
    QVERIFY(m_root.isValid());
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
    // The script fills m_certificates with the files that later tests name, such as server.crt,
    // wrong-name.crt, expired.crt and other-ca.crt.
    QCOMPARE(QProcess::execute(QStringLiteral("bash"), { QStringLiteral(PANEL_TEST_CERTS), m_certificates.path() }), 0);
}

// Runs after each row, also after one that failed half way. A test that gave up between stopping
// and starting the shared broker would otherwise leave the next ones without it.
void tst_MqttLink::cleanup()
{
    m_window.reset();
    m_project.reset();
    if (!m_broker.isRunning())
        QVERIFY(m_broker.start());
}

// Opens a window on a new project with these MQTT settings. The window stays owned by m_window, so
// the returned pointer holds until cleanup() or the next open(). Null means the project could not
// be written; callers check that before anything else. The link may already be connecting when
// this returns.
MainWindow *tst_MqttLink::open(const QJsonObject &mqtt, const QStringList &certificates)
{
    // The old window must go before the next line destroys the project it runs on.
    m_window.reset();
    m_project = std::make_unique<RuntimeProject>();
    if (!m_project->write(description(mqtt)))
        return nullptr;
    // The TLS files the panel takes: "<project>/crt/<name>", from "<made file>:<name>".
    QDir().mkpath(m_project->path() + QStringLiteral("/crt"));
    // "other-ca.crt:ca.crt" puts a foreign CA under the name the panel looks for; an empty list
    // leaves the panel without any certificate file.
    for (const QString &pair : certificates) {
        QFile::copy(m_certificates.filePath(pair.section(':', 0, 0)),
                    m_project->path() + QStringLiteral("/crt/") + pair.section(':', 1, 1));
    }
    // This path is shared by the whole process; left alone it would still name the project of the
    // previous case.
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", -1, false, true);
    return m_window.get();
}

// Writes a tag and waits until it reads back, so that a publication or a start command that
// follows sees the new value. The comparison is by text, which lets a number and a string tag
// share one check.
void tst_MqttLink::setTag(int tagId, const QVariant &value)
{
    service()->setTagValue(tagId, value, 0, 0, false, true, 0, false);
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(tagId).toString(), value.toString(), WaitMs);
}

void tst_MqttLink::publishOnRequest_data()
{
    QTest::addColumn<QStringList>("calls");   // "fn:<text>", "add:<text>", "js:<id>,<flag>", "js1:<id>", "jsadd:<id>,<entry>"
    QTest::addColumn<QString>("payload");     // JSON of group 3's message, or empty for none
    QTest::newRow("all tags") << QStringList{ "fn:3" } << "{\"a\":1,\"b\":2}";
    // "add:3,32" marks entry 32 of group 3 and the 0 in "fn:3,0" asks for the marked entries
    // alone, so only b is in the payload. Without the 0, as in the row above, the whole group goes
    // out.
    QTest::newRow("the marked entry") << QStringList{ "add:3,32", "fn:3,0" } << "{\"b\":2}";
    QTest::newRow("a flag that is no number") << QStringList{ "fn:3,x" } << "";
    // "{}" is a message that must arrive with no values in it; the empty text of the row above
    // means that no message may arrive at all.
    QTest::newRow("nothing marked") << QStringList{ "fn:3,0" } << "{}";
    // Group 3 has the entries 31 and 32, so id 1 marks nothing and the outcome is the same as with
    // no mark.
    QTest::newRow("an entry id that is no entry") << QStringList{ "add:3,1", "fn:3,0" } << "{}";
    QTest::newRow("script: marked") << QStringList{ "jsadd:3,31", "js:3,0" } << "{\"a\":1}";
    QTest::newRow("script: all") << QStringList{ "js1:3" } << "{\"a\":1,\"b\":2}";
    QTest::newRow("script: a negative group") << QStringList{ "js1:-1" } << "";
    // The only entry of group 4 has tag 0, which is no tag: unlike a group with nothing marked, it
    // must send no message, not even "{}".
    QTest::newRow("a group of tag 0 only") << QStringList{ "fn:4" } << "";
}

// Each case ends with a publication of group 9, so that "nothing" shows as
// the marker coming first.
void tst_MqttLink::publishOnRequest()
{
    QFETCH(QStringList, calls);
    QFETCH(QString, payload);
    const QJsonObject mqtt{ { "server", serverOn(m_broker.port()) },
                            { "publish", QJsonArray{ publishGroup(3, "line/g3", 0, 1, 1, { entry(31, "a", A), entry(32, "b", B) }),
                                                     publishGroup(4, "line/g4", 0, 1, 1, { entry(41, "z", 0) }),
                                                     publishGroup(9, "line/marker", 0, 1, 1, { entry(91, "m", C) }) } } };
    // Subscribed before the window opens and to all of "line/", so a publication by the wrong
    // group is caught as well.
    Watcher watcher;
    QVERIFY(watcher.start(m_broker.port(), QStringLiteral("line/#"), 1));
    MainWindow *window = open(mqtt);
    QVERIFY(window);
    // Requests made before the link is up would test the waiting and dropping of messages, which
    // publishTheBrokerDoesNotGet covers.
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    // "jsadd:3,31" splits into the kind "jsadd", first 3 and second 31. The "fn" and "add" calls
    // get the text untouched, so that the "x" of "fn:3,x" reaches the panel and is not turned into
    // 0 here.
    for (const QString &call : calls) {
        const QString kind = call.section(':', 0, 0);
        const QString text = call.section(':', 1);
        const int first = text.section(',', 0, 0).toInt();
        const int second = text.section(',', 1, 1).toInt();
        if (kind == "fn")
            window->PublishTag(text);
        else if (kind == "add")
            window->AddPublishTag(text);
        else if (kind == "js")
            window->JS_PublishTag(first, second != 0);
        else if (kind == "js1")
            window->JS_PublishTag(first);
        else if (kind == "jsadd")
            window->JS_AddPublishTag(first, second);
    }
    QTest::qWait(200);   // the posted calls reach the MQTT thread first
    window->PublishTag(QStringLiteral("9"));
    QJsonObject message = watcher.next(WaitMs);
    // A row that expects a payload must see it first, and then the marker; a row that expects none
    // goes straight to the marker check, where a stray message fails by its topic.
    if (!payload.isEmpty()) {
        QCOMPARE(message.value("topic").toString(), QStringLiteral("line/g3"));
        QCOMPARE(message.value("payload").toString(), payload);
        QCOMPARE(message.value("qos").toInt(), 1);
        message = watcher.next(WaitMs);
    }
    QCOMPARE(message.value("topic").toString(), QStringLiteral("line/marker"));
    QCOMPARE(message.value("payload").toString(), QStringLiteral("{\"m\":3}"));
}

void tst_MqttLink::cyclicPublishing_data()
{
    QTest::addColumn<int>("cycle");
    QTest::addColumn<int>("expectedMs");
    // The rows take the tick as 250 ms: a cycle of 1 s is expected on the fifth tick, 5 * 250 =
    // 1250 ms, and a cycle of 0 on each tick.
    QTest::newRow("1 s: every 1250 ms") << 1 << 1250;
    QTest::newRow("0 s: every tick") << 0 << 250;
}

void tst_MqttLink::cyclicPublishing()
{
    QFETCH(int, cycle);
    QFETCH(int, expectedMs);
    Watcher watcher;
    QVERIFY(watcher.start(m_broker.port(), QStringLiteral("line/cyclic"), 0));
    QVERIFY(open(QJsonObject{ { "server", serverOn(m_broker.port()) },
                              { "publish", QJsonArray{ publishGroup(1, "line/cyclic", 1, cycle, 0, { entry(1, "a", A) }) } } }));
    // Nine arrival times in milliseconds, from the seconds in the message's own "at", so the
    // moment this loop reads the line does not matter.
    QList<double> at;
    while (at.size() < 9) {
        const QJsonObject message = watcher.next(WaitMs);
        QVERIFY2(!message.isEmpty(), "the group stopped publishing");
        QCOMPARE(message.value("payload").toString(), QStringLiteral("{\"a\":1}"));
        at << message.value("at").toDouble() * 1000;
    }
    QList<double> intervals;
    // Starting at 2 drops the interval between the first two messages: nine times give seven
    // intervals, and the median is the one at index 3 after sorting.
    for (int i = 2; i < at.size(); ++i)   // the first may follow the connection, not the tick
        intervals << at.at(i) - at.at(i - 1);
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals.at(intervals.size() / 2);
    // The median lets a few late messages pass. At time scale 1 the 120 ms allowed are less than
    // half a tick, so a group publishing at 1000 or 1500 ms fails the 1250 ms row.
    QVERIFY2(qAbs(median - expectedMs) <= 120 * testTimeScale(),
             qPrintable(QStringLiteral("median interval %1 ms").arg(median)));
}

// The start tag: a value that changes nothing is ignored; 2 applies the
// tag-driven settings again and connects.
void tst_MqttLink::startTagAppliesSettings()
{
    // In mode 2 the port value is a tag id: "14" stands for PortText, whose text is the port.
    const QJsonObject port{ { "portValueMode", 2 }, { "portValue", QString::number(PortText) } };
    // With autoConnect 0 the refused attempt is the last one, so a connection seen later can only
    // come from the start tag. The two tag ids are repeated because this element replaces the
    // default one.
    const QJsonObject once{ { "statusTagId", Status }, { "errorTagId", Error }, { "autoConnect", 0 } };
    QVERIFY(open(QJsonObject{ { "server", serverOn(m_broker.port(), { { "Port", port }, { "Other", once } }) } }));
    // Port 1 from the tag: refused, and no retry.
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 2, WaitMs);
    QCOMPARE(tagInt(Error), 1);
    const int seen = m_broker.log().size();
    // The port tag now holds a good port, but neither this write nor writing 1 to a start tag that
    // is 1 already may connect. The wait and the two checks below show that.
    setTag(PortText, QString::number(m_broker.port()));
    setTag(Start, 1);
    QTest::qWait(QuietMs);
    QCOMPARE(tagInt(Status), 2);
    QCOMPARE(connectionsIn(m_broker.log(), seen), 0);
    setTag(Start, 2);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    QCOMPARE(tagInt(Error), 0);
    // Exactly one connection since `seen`: the one that the 2 asked for.
    QCOMPARE(connectionsIn(m_broker.log(), seen), 1);
    setTag(Start, 0);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 0, WaitMs);
}

// Every group whose filter matches takes the message; a malformed payload
// writes nothing.
void tst_MqttLink::subscriptionsWriteTags()
{
    // "p/x/q" matches the first two filters and "p/z" only "p/#"; "other" matches neither, so In3
    // must keep its 0.
    QVERIFY(open(QJsonObject{ { "server", serverOn(m_broker.port()) },
                              { "subscribe", QJsonArray{ subscribeGroup(1, "p/+/q", 1, { entry(0, "v", In1) }),
                                                         subscribeGroup(2, "p/#", 1, { entry(0, "v", In2) }),
                                                         subscribeGroup(3, "other", 1, { entry(0, "v", In3) }) } } }));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    QTest::qWait(300);   // the subscriptions granted
    QVERIFY(publishWith(m_broker.port(), "p/x/q", "{\"v\": 7}"));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(In1), 7, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(In2), 7, WaitMs);
    QVERIFY(publishWith(m_broker.port(), "p/x/q", "{\"v\": "));
    // Sent after the malformed payload: once In2 reads 9, the broken message has had its turn, and
    // the 7 still in In1 shows that it wrote nothing.
    QVERIFY(publishWith(m_broker.port(), "p/z", "{\"v\": 9}"));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(In2), 9, WaitMs);
    QCOMPARE(tagInt(In1), 7);
    QCOMPARE(tagInt(In3), 0);
}

void tst_MqttLink::valuesTheTagsRefuse_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("value");   // the tag's value afterwards
    QTest::addColumn<bool>("refused");
    // The "1" expected in the refused rows is the initial value of A, and of PortText in the text
    // row: it must be left as it was.
    QTest::newRow("70000 into a uint16") << QByteArray("{\"a\": 70000}") << int(A) << "1" << true;
    QTest::newRow("-5 into a uint16") << QByteArray("{\"a\": -5}") << int(A) << "1" << true;
    QTest::newRow("12.7 into a uint16: not cut to 12") << QByteArray("{\"a\": 12.7}") << int(A) << "1" << true;
    QTest::newRow("a text that is no number") << QByteArray("{\"a\": \"x7\"}") << int(A) << "1" << true;
    // 16 characters against the tag's 12 bytes.
    QTest::newRow("a text longer than the tag")
        << QByteArray("{\"s\": \"0123456789abcdef\"}") << int(PortText) << "1" << true;
    // The number is judged by its value, not by how it is written: 12.0 loses nothing in a uint16,
    // while 12.7 above would.
    QTest::newRow("12.0 is whole") << QByteArray("{\"a\": 12.0}") << int(A) << "12" << false;
    QTest::newRow("the text 77") << QByteArray("{\"a\": \"77\"}") << int(A) << "77" << false;
    QTest::newRow("65535 fits") << QByteArray("{\"a\": 65535}") << int(A) << "65535" << false;
}

// A value its tag cannot hold as it is is refused, never cut: the tag keeps
// its value, the error tag says 65544 and the log names it; the next message
// taken whole sets the error tag back to 0.
void tst_MqttLink::valuesTheTagsRefuse()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, tag);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    // Made before the window opens, so it covers all the link's messages of this row.
    const MessageLog messages;
    QVERIFY(open(QJsonObject{ { "server", serverOn(m_broker.port()) },
                              { "subscribe", QJsonArray{ subscribeGroup(1, "demo/cmd", 1,
                                                                        { entry(0, "a", A), entry(0, "s", PortText),
                                                                          entry(0, "b", B) }) } } }));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    // Waits for the 9 to give way to 0, so that the code seen later comes from this row's message.
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 0, WaitMs);
    QTest::qWait(300);   // subscribed
    // The marker in the same message shows it was taken in.
    QByteArray message = payload;
    // Inserting after the opening brace turns {"a": 70000} into {"b": 5, "a": 70000}. B must take
    // its 5 although its neighbour is refused: a refusal counts for one value, not for the
    // message.
    message.insert(1, "\"b\": 5, ");
    QVERIFY(publishWith(m_broker.port(), "demo/cmd", message));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(B), 5, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), refused ? 65544 : 0, WaitMs);
    QCOMPARE(service()->tagValue(tag).toString(), value);
    const QStringList lines = messages.messages(QtWarningMsg, QStringLiteral("refused by tag"));
    QCOMPARE(lines.size(), refused ? 1 : 0);
    if (!refused)
        return;
    QVERIFY2(lines.first().contains(QStringLiteral("demo/cmd")), qPrintable(lines.first()));
    // Both values fit, so this message is taken whole and clears the error, also in the row where
    // the text tag had refused.
    QVERIFY(publishWith(m_broker.port(), "demo/cmd", "{\"a\": 7, \"b\": 6}"));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(A), 7, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 0, WaitMs);
}

void tst_MqttLink::statusErrorAndLinkAlarms()
{
    QVERIFY(open(QJsonObject{ { "server", serverOn(m_broker.port()) } }));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    QCOMPARE(tagInt(Error), 0);
    QVERIFY(AlarmManager::instance());
    // Created once the link is up, so that index 0 is the alarm of the outage and index 1 the one
    // of the return.
    QSignalSpy alarms(AlarmManager::instance(), &AlarmManager::systemAlarmAdded);
    const QString link = QStringLiteral("MQTT 127.0.0.1:%1").arg(m_broker.port());

    m_broker.stop();
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 2, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(alarms.size(), 1, WaitMs);
    // The signal's arguments are read as the alarm number, the link's name and the stored text,
    // which composeSystemAlarmText turns into words. 100024 is the link going down, 100025 coming
    // up.
    QCOMPARE(alarms.at(0).at(0).toInt(), 100024);
    QCOMPARE(alarms.at(0).at(1).toString(), link);
    // The alarm keeps the error of the moment the connection was lost, 2. The error tag moves on
    // to 1 when the following attempts are refused.
    QCOMPARE(composeSystemAlarmText(alarms.at(0).at(2).toString(), 100024),
             QStringLiteral("Remote link down: %1.err:2").arg(link));
    // The attempts that follow are refused: the error says so, no second alarm.
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 1, WaitMs);
    QTest::qWait(QuietMs);
    QCOMPARE(alarms.size(), 1);

    // The project holds a fixed port, so the link can only come back because the broker listens on
    // the same port again. No start command is given: the automatic reconnection must do it.
    QVERIFY(m_broker.start());
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    QCOMPARE(tagInt(Error), 0);
    QTRY_COMPARE_WITH_TIMEOUT(alarms.size(), 2, WaitMs);
    QCOMPARE(alarms.at(1).at(0).toInt(), 100025);
    QCOMPARE(composeSystemAlarmText(alarms.at(1).at(2).toString(), 100025), QStringLiteral("Remote link up: %1.").arg(link));

    setTag(Start, 0);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 0, WaitMs);
}

void tst_MqttLink::settingsRefused_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::newRow("a port beyond 16 bits")
        << QJsonObject{ { "Port", QJsonObject{ { "portValueMode", 1 }, { "portValue", "70000" } } } };
    QTest::newRow("a port that is no number")
        << QJsonObject{ { "Port", QJsonObject{ { "portValueMode", 1 }, { "portValue", "18x" } } } };
    QTest::newRow("verify without a user name") << QJsonObject{ { "Verify", QJsonObject{ { "verifyMark", 1 } } } };
    // Name and password are complete, but no certificate element turns TLS on. Plain MQTT would
    // carry them readable, so the link must not even try.
    QTest::newRow("credentials without TLS")
        << QJsonObject{ { "Verify", QJsonObject{ { "verifyMark", 1 } } },
                        { "Username", QJsonObject{ { "usernameValueMode", 1 }, { "usernameValue", "panel" } } },
                        { "Password", QJsonObject{ { "passwordValueMode", 1 }, { "passwordValue", "Pw-9z" } } } };
}

// Settings that cannot make a connection: none is tried, the error tag says
// so (65543) and the link alarm is raised.
void tst_MqttLink::settingsRefused()
{
    QFETCH(QJsonObject, changes);
    // Earlier cases have connected to this broker, so only log text after this point counts.
    const int seen = m_broker.log().size();
    const MessageLog messages;
    QVERIFY(open(QJsonObject{ { "server", serverOn(m_broker.port(), changes) } }));
    // The link writes the error tag before the status tag, from its own thread.
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 65543, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 2, WaitMs);
    // The settings ask for an attempt every second, and this wait is longer than that at time
    // scale 1, so an attempt by the reconnection timer would show as well.
    QTest::qWait(QuietMs);
    QCOMPARE(connectionsIn(m_broker.log(), seen), 0);
    // The password of the last row must not turn up in the log, whatever the refusal writes there.
    for (QtMsgType type : { QtDebugMsg, QtWarningMsg, QtCriticalMsg })
        QVERIFY(messages.messages(type, QStringLiteral("Pw-9z")).isEmpty());
}

// With the verify mark off the record's user name and password stay home:
// a broker that wants them refuses the panel.
void tst_MqttLink::credentialsOnlyWhenVerified()
{
    MosquittoBroker::Options options;
    options.users.insert(QStringLiteral("panel"), QStringLiteral("Pw-9z"));
    MosquittoBroker guarded(options);
    QVERIFY2(guarded.start(), qPrintable(guarded.errorString()));
    // The verify mark must be 0 here: set to 1 without TLS, the settings themselves would be
    // refused with 65543 and the broker would not be asked.
    const QJsonObject account{
        { "Username", QJsonObject{ { "usernameValueMode", 1 }, { "usernameValue", "panel" } } },
        { "Password", QJsonObject{ { "passwordValueMode", 1 }, { "passwordValue", "Pw-9z" } } },
        { "Verify", QJsonObject{ { "verifyMark", 0 } } } };
    QVERIFY(open(QJsonObject{ { "server", serverOn(guarded.port(), account) } }));
    // Not authorised: an anonymous client; the right user name and password would have been taken.
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Error), 65541, WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 2, WaitMs);
    // At least one, since the link keeps asking. It also proves that the refusal came from the
    // broker and not from the check of the settings.
    QVERIFY(connectionsIn(guarded.log()) >= 1);
}

// A broker that refuses the panel's password for two minutes is asked
// again after 1, 2, 4, 8 s... (at 0, 1, 3, 7, 15, 31 and 63 s), not every
// second, and the link raises one alarm.
void tst_MqttLink::refusedPasswordAskedAgainKindly()
{
    // TLS is needed although the test is about the password: without it the link refuses the
    // credentials before any attempt.
    MosquittoBroker::Options options;
    options.certFile = m_certificates.filePath(QStringLiteral("server.crt"));
    options.keyFile = m_certificates.filePath(QStringLiteral("server.key"));
    options.caFile = m_certificates.filePath(QStringLiteral("ca.crt"));
    options.users.insert(QStringLiteral("panel"), QStringLiteral("Tls-Pw-4k"));
    MosquittoBroker broker(options);
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const QJsonObject account{
        { "ServerCert", QJsonObject{ { "serverCACheck", 1 } } },
        { "Verify", QJsonObject{ { "verifyMark", 1 } } },
        { "Username", QJsonObject{ { "usernameValueMode", 1 }, { "usernameValue", "panel" } } },
        { "Password", QJsonObject{ { "passwordValueMode", 1 }, { "passwordValue", "Not-it-7" } } } };
    // The link logs each alarm it raises (the first may come before a spy could listen).
    const MessageLog messages;
    QVERIFY(open(QJsonObject{ { "server", serverOn(broker.port(), account) } }, { "ca.crt:ca.crt" }));
    QSignalSpy alarms(AlarmManager::instance(), &AlarmManager::systemAlarmAdded);
    QTRY_VERIFY_WITH_TIMEOUT(connectionsIn(broker.log()) >= 1, WaitMs);
    // The clock starts at about the first attempt, the 0 s of the schedule above.
    QElapsedTimer since;
    since.start();
    QTRY_VERIFY2_WITH_TIMEOUT(tagInt(Error) == 65540 || tagInt(Error) == 65541,
                              qPrintable(QString::number(tagInt(Error))), WaitMs);
    // The status follows the error as the link's own disconnection is told.
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 2, WaitMs);
    // The third attempt is due about 3 s in; reaching it shows that a refusal does not end the
    // asking.
    QTRY_VERIFY_WITH_TIMEOUT(connectionsIn(broker.log()) >= 3, WaitMs);
    while (since.elapsed() < 120000)
        QTest::qWait(500);
    // One attempt a second would have made 120.
    const int attempts = connectionsIn(broker.log());
    // The schedule gives seven attempts up to 63 s and the next only at 127 s, after the loop has
    // ended. One more is allowed for timing, and at least five show that the link was still asking
    // after the first steps.
    QVERIFY2(attempts <= 8, qPrintable(QStringLiteral("%1 attempts in %2 ms").arg(attempts).arg(since.elapsed())));
    QVERIFY2(attempts >= 5, qPrintable(QStringLiteral("%1 attempts: asked again no more").arg(attempts)));
    QCOMPARE(messages.messages(QtDebugMsg, QStringLiteral("down, error")).size(), 1);
    // Only the link-down alarms count. None is possible too, when the alarm came before the spy
    // existed; the log line checked above covers that case.
    const auto linkAlarms = std::count_if(alarms.cbegin(), alarms.cend(),
                                          [](const QList<QVariant> &alarm) { return alarm.at(0).toInt() == 100024; });
    QVERIFY2(linkAlarms <= 1, "a second link alarm");
    QVERIFY(messages.messages(QtDebugMsg, QStringLiteral("Not-it-7")).isEmpty());
}

// The broker goes away for five seconds: every QoS 1 publication reaches a
// subscriber with a kept session once, in order; QoS 0 ones of the outage
// do not.
void tst_MqttLink::noLossAcrossAnOutage()
{
    // Persistence lets the subscriber's session outlive the broker's stop; without it the
    // publications after the restart would find no subscription to go to until the subscriber had
    // renewed it.
    MosquittoBroker::Options options;
    options.persistence = true;
    MosquittoBroker broker(options);
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    Watcher kept;
    QVERIFY(kept.start(broker.port(), QStringLiteral("line/#"), 1, QStringLiteral("watcher-1")));
    QVERIFY(open(QJsonObject{ { "server", serverOn(broker.port()) },
                              { "publish", QJsonArray{ publishGroup(1, "line/q1", 0, 1, 1, { entry(1, "n", A) }),
                                                       publishGroup(2, "line/q0", 0, 1, 0, { entry(2, "n", A) }) } } }));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    constexpr int Count = 24;
    constexpr int StopAt = 6;     // published while the broker is away: StopAt + 1 .. RestartAt
    constexpr int RestartAt = 16;
    // Values 1 to 6 are published with the broker up, 7 to 16 while it is away (ten steps of 500
    // ms, the five seconds) and 17 to 24 after its return.
    for (int n = 1; n <= Count; ++n) {
        if (n == StopAt + 1)
            broker.stop();
        if (n == RestartAt + 1)
            QVERIFY(broker.start());
        // setTag returns only when the tag reads n, so that both publications carry this step's
        // value.
        setTag(A, n);
        m_window->PublishTag(QStringLiteral("1"));
        m_window->PublishTag(QStringLiteral("2"));
        QTest::qWait(500);
    }
    QList<int> atLeastOnce;
    QList<int> atMostOnce;
    QElapsedTimer waited;
    waited.start();
    // Ends on the last QoS 1 value, on a read without a message or when the time is up. In the
    // last two cases the comparison below shows which values are missing.
    while ((atLeastOnce.isEmpty() || atLeastOnce.last() != Count) && waited.elapsed() < WaitMs) {
        const QJsonObject message = kept.next(WaitMs);
        if (message.isEmpty())
            break;
        const int n = QJsonDocument::fromJson(message.value("payload").toString().toUtf8()).object().value("n").toInt();
        (message.value("topic").toString() == "line/q1" ? atLeastOnce : atMostOnce) << n;
    }
    QList<int> all;
    for (int n = 1; n <= Count; ++n)
        all << n;
    // Comparing the whole list with 1 to 24 catches a lost value, one delivered twice and a wrong
    // order alike.
    QCOMPARE(atLeastOnce, all);
    // Only the values of the outage are checked for QoS 0, since QoS 0 promises nothing for the
    // others either.
    for (int n = StopAt + 1; n <= RestartAt; ++n)
        QVERIFY2(!atMostOnce.contains(n), qPrintable(QStringLiteral("QoS 0 value %1 of the outage arrived").arg(n)));
}

void tst_MqttLink::publishTheBrokerDoesNotGet_data()
{
    QTest::addColumn<QString>("state");   // "stopped": Start 0; "away": the broker stopped
    QTest::addColumn<int>("group");       // 1 QoS 1, 2 QoS 0
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sent");       // the message reaches the broker once it is back
    // QoS 1 does not help here: a link stopped on purpose keeps no message for later, while one
    // that lost its broker does.
    QTest::newRow("the link stopped") << "stopped" << 1 << "Not published: the MQTT link is stopped." << false;
    QTest::newRow("the broker away, QoS 1")
        << "away" << 1 << "The MQTT link is not connected: the message waits and is sent when the link is back."
        << true;
    QTest::newRow("the broker away, QoS 0") << "away" << 2 << "Not published: the MQTT link is not connected."
                                            << false;
}

// "Publish" that the broker does not get at once is answered on screen in
// words; a message kept for the broker's return carries the value of the
// press, not of the moment it is sent.
void tst_MqttLink::publishTheBrokerDoesNotGet()
{
    QFETCH(QString, state);
    QFETCH(int, group);
    QFETCH(QString, text);
    QFETCH(bool, sent);
    // With the persistent broker and the client id below, the subscriber's session survives the
    // restart, so messages sent right after the broker's return are not missed.
    MosquittoBroker::Options options;
    options.persistence = true;
    MosquittoBroker broker(options);
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    Watcher watcher;
    QVERIFY(watcher.start(broker.port(), QStringLiteral("line/#"), 1, QStringLiteral("watcher-2")));
    QVERIFY(open(QJsonObject{ { "server", serverOn(broker.port()) },
                              { "publish", QJsonArray{ publishGroup(1, "line/q1", 0, 1, 1, { entry(1, "n", A) }),
                                                       publishGroup(2, "line/q0", 0, 1, 0, { entry(2, "n", A) }) } } }));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    if (state == QLatin1String("stopped")) {
        setTag(Start, 0);
        QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 0, WaitMs);
    } else {
        broker.stop();
        QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 2, WaitMs);
    }
    // The value of the press. It becomes 42 before the link is back, so a payload built only at
    // sending time would read 42 and fail.
    setTag(A, 41);
    MQTTPublishNotice *notice = m_window->findChild<MQTTPublishNotice *>();
    QVERIFY(notice);
    m_window->PublishTag(QString::number(group));
    QTRY_VERIFY_WITH_TIMEOUT(notice->box() && notice->box()->isVisible(), WaitMs);
    QCOMPARE(notice->box()->text(), text);
    // A second press while the box shows adds none.
    QPointer<QSSMessageBox> box = notice->box();
    // Only the box is held back, not the publication: with QoS 1 and the broker away this press is
    // kept as well, which is why two messages with 41 are expected further down.
    m_window->PublishTag(QString::number(group));
    QTest::qWait(QuietMs);
    QCOMPARE(m_window->findChildren<QSSMessageBox *>().size(), 1);
    box->accept();
    // The QPointer turns null when the box is deleted, so this waits for the box to be gone and
    // not merely hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!box, WaitMs);
    setTag(A, 42);
    if (state == QLatin1String("stopped"))
        setTag(Start, 1);
    else
        QVERIFY(broker.start());
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    // Group 1 in all rows, with the tag at 42. Where nothing may have been kept, this must be the
    // first message the watcher gets.
    m_window->PublishTag(QStringLiteral("1"));   // the marker, once connected
    QJsonObject message = watcher.next(WaitMs);
    if (sent) {
        QCOMPARE(message.value("payload").toString(), QStringLiteral("{\"n\":41}"));
        message = watcher.next(WaitMs);   // the second press's, kept too
        QCOMPARE(message.value("payload").toString(), QStringLiteral("{\"n\":41}"));
        message = watcher.next(WaitMs);
    }
    QCOMPARE(message.value("payload").toString(), QStringLiteral("{\"n\":42}"));
    QVERIFY(!notice->box());   // published: nothing to say
}

void tst_MqttLink::keptSession_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<bool>("delivered");
    // An MQTT broker stores a session under its client id, so only a panel that comes back with
    // the same id can be given what arrived in between.
    QTest::newRow("under a client id") << "panel-1" << true;
    QTest::newRow("without one") << "" << false;
}

// A QoS 1 command sent while the link is stopped is written once the link
// starts again, when the broker kept the panel's session.
void tst_MqttLink::keptSession()
{
    QFETCH(QString, clientId);
    QFETCH(bool, delivered);
    const QJsonObject id{ { "registrationValueMode", 1 }, { "registrationValue", clientId } };
    QVERIFY(open(QJsonObject{ { "server", serverOn(m_broker.port(), { { "Registration", id } }) },
                              { "subscribe", QJsonArray{ subscribeGroup(1, "demo/cmd", 1, { entry(0, "setpoint", In1) }) } } }));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    QTest::qWait(500);   // subscribed
    setTag(Start, 0);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 0, WaitMs);
    // Status 0 is the panel's side of the story; this gives the broker time to see the
    // disconnection, so that the command is queued and not sent to the old connection.
    QTest::qWait(300);
    // QoS 1 by default, which a broker queues for an absent session. The shared broker keeps
    // running here, so no persistence is needed.
    QVERIFY(publishWith(m_broker.port(), "demo/cmd", "{\"setpoint\": 42}"));
    setTag(Start, 1);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), 1, WaitMs);
    if (delivered) {
        QTRY_COMPARE_WITH_TIMEOUT(tagInt(In1), 42, WaitMs);
    } else {
        // Nothing is due to arrive, so there is no value to poll for: the tag must still hold its
        // initial 0 after a full quiet wait.
        QTest::qWait(QuietMs);
        QCOMPARE(tagInt(In1), 0);
    }
}

void tst_MqttLink::tls_data()
{
    QTest::addColumn<QString>("brokerCertificate");   // base name of the made files
    QTest::addColumn<bool>("clientsChecked");
    QTest::addColumn<QStringList>("panelFiles");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("clientCheck");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<int>>("errors");
    const QStringList ca{ "ca.crt:ca.crt" };
    QTest::newRow("trusted, by address") << "server" << false << ca << "127.0.0.1" << false << 1 << QList<int>{ 0 };
    QTest::newRow("trusted, by name") << "server" << false << ca << "localhost" << false << 1 << QList<int>{ 0 };
    // The file is in its place but belongs to another CA. Together with the row without a file it
    // shows that neither case falls back to an unchecked connection.
    QTest::newRow("another CA") << "server" << false << QStringList{ "other-ca.crt:ca.crt" } << "127.0.0.1" << false
                                << 2 << QList<int>{ 14 };
    QTest::newRow("another name") << "wrong-name" << false << ca << "127.0.0.1" << false << 2 << QList<int>{ 14 };
    QTest::newRow("expired") << "expired" << false << ca << "127.0.0.1" << false << 2 << QList<int>{ 14 };
    QTest::newRow("no CA file") << "server" << false << QStringList() << "127.0.0.1" << false << 2 << QList<int>{ 14 };
    QTest::newRow("client certificate taken")
        << "server" << true << QStringList{ "ca.crt:ca.crt", "client.crt:client.crt", "client.key:client.key" }
        << "127.0.0.1" << true << 1 << QList<int>{ 0 };
    // Two errors are accepted: under TLS 1.3 a client can finish its side of the handshake before
    // the server turns down its missing certificate, so the refusal can look like a failed
    // handshake or a closed connection.
    QTest::newRow("client certificate missing") << "server" << true << ca << "127.0.0.1" << true << 2
                                                << QList<int>{ 2, 14 };
}

void tst_MqttLink::tls()
{
    QFETCH(QString, brokerCertificate);
    QFETCH(bool, clientsChecked);
    QFETCH(QStringList, panelFiles);
    QFETCH(QString, host);
    QFETCH(bool, clientCheck);
    QFETCH(int, status);
    QFETCH(QList<int>, errors);
    // A bare root (no /etc/hosts) knows no "localhost": nothing of the panel's to test then.
    if (host == QLatin1String("localhost") && QHostInfo::fromName(host).addresses().isEmpty())
        QSKIP("this machine resolves no \"localhost\"");
    MosquittoBroker::Options options;
    options.certFile = m_certificates.filePath(brokerCertificate + QStringLiteral(".crt"));
    options.keyFile = m_certificates.filePath(brokerCertificate + QStringLiteral(".key"));
    options.caFile = m_certificates.filePath(QStringLiteral("ca.crt"));
    options.requireClientCertificate = clientsChecked;
    options.users.insert(QStringLiteral("panel"), QStringLiteral("Tls-Pw-4k"));
    MosquittoBroker broker(options);
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const MessageLog messages;
    // The host replaces the default address and becomes the name the broker's certificate is
    // checked against. User name and password are sent in all rows, so the log check at the end
    // has something to look for.
    const QJsonObject changes{
        { "IP", QJsonObject{ { "ipValueMode", 1 }, { "ipValue", host } } },
        { "ServerCert", QJsonObject{ { "serverCACheck", 1 } } },
        { "ClientCert", QJsonObject{ { "clientCACheck", clientCheck ? 1 : 0 } } },
        { "Verify", QJsonObject{ { "verifyMark", 1 } } },
        { "Username", QJsonObject{ { "usernameValueMode", 1 }, { "usernameValue", "panel" } } },
        { "Password", QJsonObject{ { "passwordValueMode", 1 }, { "passwordValue", "Tls-Pw-4k" } } } };
    QVERIFY(open(QJsonObject{ { "server", serverOn(broker.port(), changes) } }, panelFiles));
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(Status), status, WaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(errors.contains(tagInt(Error)), qPrintable(QString::number(tagInt(Error))), WaitMs);
    // A connection alone could also be anonymous; the broker's log line with the user name shows
    // that the credentials arrived.
    if (status == 1)
        QVERIFY2(broker.log().contains(QStringLiteral("u'panel'")), qPrintable(broker.log()));
    for (QtMsgType type : { QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg })
        QVERIFY(messages.messages(type, QStringLiteral("Tls-Pw-4k")).isEmpty());
}

// An empty settings row: MQTT is not configured, nothing connects.
void tst_MqttLink::noServerSettingsNoConnection()
{
    const int seen = m_broker.log().size();
    // "serverXml" is empty and there is no "server" element. The group is cyclic with cycle 0, so
    // a link that did start would have something to publish at each tick.
    QVERIFY(open(QJsonObject{ { "serverXml", "" },
                              { "publish", QJsonArray{ publishGroup(1, "line/a", 1, 0, 0, { entry(1, "a", A) }) } } }));
    QTest::qWait(QuietMs);
    QCOMPARE(connectionsIn(m_broker.log(), seen), 0);
    // Still the initial 9: the status tag was not written at all, not even with the 0 of a stopped
    // link.
    QCOMPARE(tagInt(Status), 9);
}

// The test class has Q_OBJECT in a .cpp file, so the output of moc has to be included after it;
// without that the signal and slot tables are missing at link time.
QTEST_MAIN(tst_MqttLink)
#include "tst_MqttLink.moc"
