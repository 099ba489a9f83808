/*
 * Runs the service against small generated projects and checks what it reports through its public
 * calls. A test fills a ServiceProject, and start() writes it, registers its resources and creates
 * the one process-wide service with the fixture's window and alarm doubles. The test then reads or
 * writes tags, emits window signals or makes the link drop. cleanup() stops the service after
 * every test and data row, so the next one begins without any. The restart tests also call it
 * midway, then release the first project's resources before a second project with the same tags
 * starts.
 */
#include "AlarmLogInfo.h"
#include "FakeMainWindow.h"
#include "HMICustomService.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "PanelRuntimeService.h"
#include "DataLogThread.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "RecordingCommandRunner.h"
#include "RetainedDataFile.h"
#include "ServiceErrorTexts.h"
#include "ServiceProject.h"
#include "SqliteShell.h"
#include "TagNode.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

namespace {

// A version 2 connection list without records, for tests that need a running service but no peer.
// The tags of those tests belong to connection 0.
QJsonObject noConnections()
{
    return QJsonObject{ { "connections", QJsonObject{ { "version", 2 }, { "records", QJsonArray() } } } };
}

// Three older-format records: a disabled one on COM2, one to a TCP port
// where nothing listens, and a Modbus master on COM2 that the settings turn
// into the panel's own serial slave.
QJsonObject oldFormatProject()
{
    // The ids are what oldFormatConnections() looks up: 5 and 7 share COM2, so both must be listed
    // for port 2, while 6 is found by its name. The station 9 and text1 of record 5 show that its
    // fields survive the conversion.
    const QJsonArray records{
        QJsonObject{ { "id", 5 }, { "name", "Old A" }, { "port", "COM2" }, { "station", 9 }, { "enabled", false },
                     { "text1", "carried" } },
        QJsonObject{ { "id", 6 }, { "name", "Old TCP" }, { "port", "127.0.0.1" }, { "tcpPort", 1 }, { "commType", 4 } },
        QJsonObject{ { "id", 7 }, { "name", "Old slave" }, { "port", "COM2" }, { "commType", 1 } },
    };
    // Version 1 marks the older layout and is also the number projectDataVersion() must give back.
    // The com2_slave setting is what changes record 7 from commType 1 to 32.
    return QJsonObject{ { "connections", QJsonObject{ { "version", 1 }, { "records", records } } },
                        { "runtimeIni", QJsonObject{ { "connect/com2_slave", true } } } };
}

// The board's controller side of the power-down link: answers each start
// signal of the panel with its ten bytes, as often as the supply drops.
const char *const kControllerSide = R"(
import os, sys
hmi, plc = sys.argv[1], sys.argv[2]
for path in (hmi, plc):
    if not os.path.exists(path):
        os.mkfifo(path, 0o600)
signal = os.open(hmi, os.O_RDWR)
answer = os.open(plc, os.O_RDWR)
print("ready", flush=True)
while True:
    got = b""
    while len(got) < 10:
        got += os.read(signal, 10 - len(got))
    os.write(answer, b"\x01" * 10)
    print("answered", flush=True)
)";

// A data log of tag 1 every second, an alarm log and a group of tag 1 on
// the data log.
QJsonObject powerDownLogs()
{
    // Data and alarm logs take the same fields here, so one helper builds both and only id and
    // name differ.
    auto log = [](int id, const char *name) {
        return QJsonObject{ { "id", id }, { "name", name }, { "maxRows", 1000 }, { "mode", 2 }, { "location", "0" },
                            { "enabled", true }, { "keep", true } };
    };
    // The ids decide the table names that powerDownLink() counts: log 1 gives dataLog_1 and
    // alarmLog_1, group 2 gives GroupLog_2. The group's recordId 1 points to data log d1, and its
    // tagIds name the one tag that test defines.
    return QJsonObject{ { "dataLogs", QJsonArray{ log(1, "d1") } },
                        { "alarmLogs", QJsonArray{ log(1, "a1") } },
                        { "groups", QJsonArray{ QJsonObject{ { "groupId", 2 }, { "recordId", 1 }, { "logType", 1 },
                                                             { "logCycle", 1000 }, { "tagIds", QJsonArray{ 1 } } } } } };
}

// A complete alarm row for the alarm log of powerDownLogs(). Its alarmLogId must stay 1, or the
// row would not raise the alarmLog_1 count the test waits for.
AlarmLogInfo powerDownAlarmRow()
{
    AlarmLogInfo row;
    row.alarmLogId = 1;
    row.number = 7;
    row.classId = 2;
    row.category = 1;
    row.state = 1;
    row.text1 = QStringLiteral("during the drop");
    row.date = QStringLiteral("2026-01-02");
    row.time = QStringLiteral("03:04:05");
    return row;
}

} // namespace

// One fixture object serves all tests, so the root directory and the two doubles outlive every
// service that is handed their addresses. Files under the root stay from one data row to the next,
// and a test that depends on their absence has to remove them itself.
class tst_HMIService : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot after each test function and each data row, also when a check
    // failed.
    void cleanup();

    void withoutService();
    void attachWithoutServiceCreatesNothing();
    void errorTexts_data();
    void errorTexts();
    void setDateTime_data();
    void setDateTime();
    void backlightPayload();
    void pagesAndState();
    void storedValues_data();
    void storedValues();
    void textReferences();
    void retainedTagsSurviveRestart();
    void powerDownLink_data();
    void powerDownLink();
    void iotTagList();
    void outArrayLimit();
    void oldFormatConnections();
    void damagedProjectFilesStillStart_data();
    void damagedProjectFilesStillStart();

private:
    // Returns false instead of failing the test itself, so callers wrap it in QVERIFY and stop
    // there; without a service the pointer they fetch next would be null.
    bool start(ServiceProject &project, const QJsonObject &description);

    PanelRootDir m_root;
    FakeMainWindow m_window;
    FakeAlarmManager m_alarmManager;
};

// Writes the project, registers its files as resources and only then creates the service, which
// gets them by way of the project's path. Any failing step ends in false, and a write error is
// also printed, since the caller's QVERIFY shows only the expression.
bool tst_HMIService::start(ServiceProject &project, const QJsonObject &description)
{
    QString error;
    if (!project.write(description, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!project.registerResources())
        return false;
    HMIService::createHMIService(false, project.path(), &m_window, &m_alarmManager, {}, {});
    // Creation returns nothing that is checked here, so the service counts as started when the
    // global accessor finds it.
    return HMIService::getHMIService() != nullptr;
}

// Stops the service before clearing its state, then empties the window double so that system
// alarms of one test are not found by the next. It must also work when no service exists, because
// the restart tests call it by hand and Qt Test may call it again straight afterwards.
void tst_HMIService::cleanup()
{
    HMIService::stop();
    HMIService::setClean();
    HMIService::setClean();   // a second call finds nothing to do
    m_window.clear();
}

// The static calls must answer without a service: -1 for a type, an invalid QVariant for a value,
// and 0 for lengths, writes and array reads. Nothing here calls start(), so the first check also
// shows that no service is left over.
void tst_HMIService::withoutService()
{
    QVERIFY(!HMIService::getHMIService());
    QCOMPARE(HMICustomService::tagDataType(1), -1);
    QVERIFY(!HMICustomService::tagValue(1).isValid());
    QCOMPARE(HMICustomService::tagLength(1), 0);
    QCOMPARE(HMICustomService::setTagValue(1, 5), 0);
    QList<QVariant> values;
    QCOMPARE(HMICustomService::arrayTagValue(1, values, 0), 0);
    QCOMPARE(HMICustomService::beginArrayTagRead(1), 0);
    QVERIFY(!HMICustomService::iot_det_all_ip(0x7F000001));
}

// With the first argument true, the call only attaches to a service that already exists. None does
// and the path leads nowhere, so the accessor must still return null.
void tst_HMIService::attachWithoutServiceCreatesNothing()
{
    HMIService::createHMIService(true, QStringLiteral("/nowhere"), &m_window, &m_alarmManager, {}, {});
    QVERIFY(!HMIService::getHMIService());
}

void tst_HMIService::errorTexts_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("known") << 0x10000101u << QStringLiteral("Uninitialized communication");
    // The text comes back with its %d untouched; filling in the instance number is not part of the
    // lookup.
    QTest::newRow("placeholder kept") << 0x20000002u
                                      << QStringLiteral("Connection with instance %d failed. Target is online but did "
                                                        "not respond to the connection request");
    // A code without a text is shown as lower-case hexadecimal without padding: 0x1234ABCD gives
    // "1234abcd", 0x100 gives "100" and 0 gives "0", not an empty string.
    QTest::newRow("unknown") << 0x1234ABCDu << QStringLiteral("1234abcd");
    QTest::newRow("no leading zeros") << 0x00000100u << QStringLiteral("100");
    QTest::newRow("zero") << 0u << QStringLiteral("0");
}

void tst_HMIService::errorTexts()
{
    QFETCH(uint, code);
    QFETCH(QString, text);
    QCOMPARE(ServiceErrorTexts::text(code), text);
}

void tst_HMIService::setDateTime_data()
{
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("clock");

    // 2024 is a leap year, so 29 February is accepted, and the month is passed counting from 1. An
    // empty clock text in the rows below means that no command at all may be run.
    QTest::newRow("valid") << QList<int>{ 2024, 2, 29, 23, 59, 58 } << 0 << QStringLiteral("date -s 2024-02-29 23:59:58");
    QTest::newRow("month 13") << QList<int>{ 2024, 13, 5, 10, 0, 10 } << -1 << QString();
    QTest::newRow("month 0") << QList<int>{ 2024, 0, 5, 10, 0, 10 } << -1 << QString();
    QTest::newRow("no 30 February") << QList<int>{ 2024, 2, 30, 10, 0, 10 } << -1 << QString();
    QTest::newRow("hour 25") << QList<int>{ 2024, 3, 5, 25, 0, 10 } << -1 << QString();
    QTest::newRow("minute 61") << QList<int>{ 2024, 3, 5, 10, 61, 10 } << -1 << QString();
    QTest::newRow("negative second") << QList<int>{ 2024, 3, 5, 10, 0, -1 } << -1 << QString();
}

void tst_HMIService::setDateTime()
{
    QFETCH(QList<int>, fields);
    QFETCH(int, result);
    QFETCH(QString, clock);

    RecordingCommandRunner runner;
    // The recording runner takes the place of the real one, so that the valid row does not set the
    // clock of the machine running the test.
    CommandRunner::setInstance(&runner);
    const int got = HMICustomService::setDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    // Put back before any check: a failing QCOMPARE returns at once and would leave the global
    // pointer aimed at a local object that is gone.
    CommandRunner::setInstance(nullptr);
    QCOMPARE(got, result);
    // Only the first command is compared for a valid date, so further commands may follow it. A
    // rejected date must leave the list empty, as a partly run sequence would already have changed
    // the clock.
    const QStringList lines = runner.commandLines();
    if (clock.isEmpty())
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char(';'))));
    else
        QVERIFY2(!lines.isEmpty() && lines.first() == clock, qPrintable(lines.join(QLatin1Char(';'))));
}

void tst_HMIService::backlightPayload()
{
    // The value is sent with its highest byte first, whatever the byte order of the machine:
    // 0x01020304 becomes 01 02 03 04.
    QCOMPARE(HMICustomService::backlightPayload(0x01020304), QByteArray::fromHex("01020304"));
}

void tst_HMIService::pagesAndState()
{
    ServiceProject project;
    QVERIFY(start(project, noConnections()));
    HMIService *service = HMIService::getHMIService();
    // No page has been shown yet, which is reported as -1.
    QCOMPARE(service->getCurrentPageId(), -1);
    emit m_window.screenChanged(4, false);
    QCOMPARE(service->getCurrentPageId(), 4);
    // The second argument marks a popup. Page 9 becomes the current page, while the call that
    // leaves popups out still answers 4.
    emit m_window.screenChanged(9, true);
    QCOMPARE(service->getCurrentPageId(), 9);
    QCOMPARE(service->getCurrentPageIdWithoutPupop(), 4);
    // The popup connections are queued.
    emit m_window.popupAboutToHide(9, true);
    // Still 9 straight after the signal, because a queued slot needs the event loop. QTRY_COMPARE
    // runs it, the popup is taken away and page 4 is current again.
    QCOMPARE(service->getCurrentPageId(), 9);
    QTRY_COMPARE(service->getCurrentPageId(), 4);

    QVERIFY(service->getNoUserOperationTimeStatus());
    service->setNoUserOperationTimeStatus(false);
    QVERIFY(!service->getNoUserOperationTimeStatus());
    // The project has no connections, so id 1 is unknown: 0xFFFF stands for no driver type and -1
    // for no serial port.
    QCOMPARE(service->connectionDriverType(1), 0xFFFF);
    QCOMPARE(service->connectComNumber(1), -1);
    QCOMPARE(service->getErrorMsgByErrCode(0x10000101), QStringLiteral("Uninitialized communication"));
}

void tst_HMIService::storedValues_data()
{
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("byteLength");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored");

    // The fraction is cut off before the value is stored. Rounding 127.9 would give 128, which the
    // next row shows to be out of range.
    QTest::newRow("int8 truncated") << int(TagType_Int8) << 1 << QVariant(127.9) << true << QVariant(127);
    QTest::newRow("int8 too large") << int(TagType_Int8) << 1 << QVariant(128) << false << QVariant();
    QTest::newRow("uint32 negative") << int(TagType_UInt32) << 4 << QVariant(-1) << false << QVariant();
    // The largest 32-bit value goes in as a double and must not come out negative or rounded, so
    // the expected value is held in a 64-bit integer.
    QTest::newRow("uint32 top") << int(TagType_UInt32) << 4 << QVariant(4294967295.0) << true
                                << QVariant(qlonglong(4294967295LL));
    // A text tag of 10 bytes keeps 9 characters: of the 12 given, "ABCDEFGHI" remains. Text that
    // is too long is shortened and accepted, unlike a number out of range.
    QTest::newRow("text cut to capacity") << int(TagType_String) << 10 << QVariant(QStringLiteral("ABCDEFGHIJKL"))
                                          << true << QVariant(QStringLiteral("ABCDEFGHI"));
}

void tst_HMIService::storedValues()
{
    QFETCH(int, dataType);
    QFETCH(int, byteLength);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);

    ServiceProject project;
    TagDefinition def = ServiceProject::tag(1, dataType, 0, QStringLiteral("1#200#-1"));
    // Set before start(), as the length goes into the written project and limits what the tag can
    // hold.
    def.byteLength = byteLength;
    project.tags = { def };
    QVERIFY(start(project, noConnections()));
    HMIService *service = HMIService::getHMIService();
    UDRuntime::TagNode *node = service->tagNode(1);
    const QVariant before = node->value();
    // Created after the start, so that only changes made by this test are counted.
    QSignalSpy changed(service, &HMIService::arrayTagValueChanged);

    QCOMPARE(service->updateTagNodeValue(node, value, false), accepted);
    if (!accepted) {
        // A rejected value must leave no trace: the old value stays and no signal is sent.
        QCOMPARE(node->value(), before);
        QCOMPARE(changed.count(), 0);
        return;
    }
    // Compared as text, because the variant in the node may hold another numeric type than the
    // expected one.
    QCOMPARE(node->value().toString(), stored.toString());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(1).toString(), stored.toString());
    // Storing the same value again reports nothing.
    QVERIFY(service->updateTagNodeValue(node, value, false));
    QCOMPARE(changed.count(), 1);
}

void tst_HMIService::textReferences()
{
    ServiceProject project;
    TagDefinition speed = ServiceProject::tag(5, TagType_UInt16, 0, QStringLiteral("1#300#-1"), QStringLiteral("Motor"));
    speed.initialValue = QStringLiteral("12");
    project.tags = { speed };
    QVERIFY(start(project, noConnections()));
    HMIService *service = HMIService::getHMIService();

    QString values;
    // With the second argument false, the tags are looked up and the values used are handed back
    // through the pointer: tag 5 starts at 12, so both the text and the list contain 12.
    QCOMPARE(service->fromTagValue(QStringLiteral("Speed <Tag:Motor@5> rpm"), false, &values, false).toString(),
             QStringLiteral("Speed 12 rpm"));
    QCOMPARE(values, QStringLiteral("12"));
    values = QStringLiteral("3##7");
    // With the argument true, the direction turns round: the values come from the caller,
    // separated by ##, and fill the references in order. Tags a and b do not exist, which shows
    // that no lookup takes place.
    QCOMPARE(service->fromTagValue(QStringLiteral("<Tag:a>/<Tag:b>"), true, &values, false).toString(),
             QStringLiteral("3/7"));
    // Text that only resembles a reference is left as it is, and the value pointer may be null.
    QCOMPARE(service->fromTagValue(QStringLiteral("<Tag> <Tg:x>"), false, nullptr, false).toString(),
             QStringLiteral("<Tag> <Tg:x>"));

    // This form names the tag without an id. Resolving it also records under "rec" which tag id
    // the reference led to, and the next two checks read that map.
    QCOMPARE(service->fromDataRecordTagValue(QStringLiteral("v=<Tag:Motor>"), QStringLiteral("rec")).toString(),
             QStringLiteral("v=12"));
    QCOMPARE(service->getRecipeTextMap(QStringLiteral("rec")), (QMap<QString, int>{ { "<Tag:Motor>", 5 } }));
    QVERIFY(service->isRecipeTextTag(5));
    // The first map of a record stays.
    service->setRecipeTextMap(QStringLiteral("rec"), {});
    QCOMPARE(service->getRecipeTextMap(QStringLiteral("rec")).size(), 1);
}

void tst_HMIService::retainedTagsSurviveRestart()
{
    // Internal tags of the retained area (2): one byte, and two words.
    auto fill = [](ServiceProject &project) {
        // Each tag's start value differs from the value written later, so after the restart it is
        // clear which of the two was loaded.
        TagDefinition small = ServiceProject::tag(1, TagType_UInt8, 0, QStringLiteral("2#10#-1"));
        small.initialValue = QStringLiteral("5");
        TagDefinition wide = ServiceProject::tag(2, TagType_Int32, 0, QStringLiteral("2#12#-1"));
        wide.initialValue = QStringLiteral("-7");
        TagDefinition plain = ServiceProject::tag(3, TagType_UInt16, 0, QStringLiteral("1#12#-1"));
        plain.initialValue = QStringLiteral("9");
        project.tags = { small, wide, plain };
    };
    ServiceProject first;
    fill(first);
    QVERIFY(start(first, noConnections()));
    HMIService *service = HMIService::getHMIService();
    // Nothing retained yet: the start values.
    QCOMPARE(service->tagValue(1).toInt(), 5);
    QCOMPARE(service->tagValue(2).toInt(), -7);
    QCOMPARE(service->writeTagValue(1, 77, WriteInfo()), 1);
    // -100000 does not fit into 16 bits, so it comes back correctly only if both words of the tag
    // are kept.
    QCOMPARE(service->writeTagValue(2, -100000, WriteInfo()), 1);
    QCOMPARE(service->writeTagValue(3, 1000, WriteInfo()), 1);
    service->writeRetainTagData();
    // The first service has to be gone before its resources are released and the second project is
    // registered under the same resource names.
    cleanup();
    first.unregisterResources();
    // The second argument false fetches the default connection without opening it. It is closed
    // and removed so that the next service does not find the first project's database under that
    // name.
    QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));

    ServiceProject second;
    fill(second);
    QVERIFY(start(second, noConnections()));
    service = HMIService::getHMIService();
    QCOMPARE(service->tagValue(1).toInt(), 77);
    QCOMPARE(service->tagValue(2).toInt(), -100000);
    QCOMPARE(service->tagValue(3).toInt(), 9);   // not retained: the start value again
}

void tst_HMIService::powerDownLink_data()
{
    QTest::addColumn<bool>("linkPresent");
    QTest::newRow("link starts") << true;
    QTest::newRow("link does not start") << false;
}

// A board with the power-down link keeps the retained area in the link's
// image; when the link cannot start, the project still comes up, keeps the
// area in files and says so with a system alarm. A board that runs on after
// a drop (the supply came back) logs again: data, alarm and group rows, once
// the last drop is a whole wait behind.
void tst_HMIService::powerDownLink()
{
    QFETCH(bool, linkPresent);
    const QString line = m_root.path() + QStringLiteral("/dev/vel_ptp");
    const QString image = m_root.path() + QStringLiteral("/var/lib/vel_ptp/retain.img");
    const QString files = RetainedDataFile::defaultDirectory() + QStringLiteral("/rw.dat");
    // Both data rows use the same root. A file left by the row before would satisfy or spoil the
    // existence checks below, and mkfifo() fails when the path is already there.
    QFile::remove(image);
    QFile::remove(files);
    QFile::remove(line);
    QVERIFY(QDir().mkpath(m_root.path() + QStringLiteral("/dev")));
    if (linkPresent)
        QCOMPARE(::mkfifo(QFile::encodeName(line).constData(), 0600), 0);
    // A process-wide switch, so the guard resets it however the test ends; otherwise later tests
    // would run as a board with the link.
    HMIMetaInfo::setA40iNewSDKHasPTP(true);
    auto restore = qScopeGuard([] { HMIMetaInfo::setA40iNewSDKHasPTP(false); });

    auto fill = [](ServiceProject &project) {
        // Word 20 of the retained area begins at byte 40, which is where the saved image is
        // examined further down.
        TagDefinition kept = ServiceProject::tag(1, TagType_UInt16, 0, QStringLiteral("2#20#-1"));
        kept.initialValue = QStringLiteral("3");
        kept.dataLogId = 1;
        kept.logMode = 2;   // cyclic, every second
        kept.logCycleMs = 1000;
        project.tags = { kept };
    };
    ServiceProject first;
    fill(first);
    // The groups are read from the project database on the default connection.
    QJsonObject description = noConnections();
    description.insert(QStringLiteral("logs"), powerDownLogs());
    // Opened here on the default connection with the first project's runtime.db. The guard closes
    // it on every way out, including a failed check.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE")).setDatabaseName(first.path() + QStringLiteral("/runtime.db"));
    auto closeProject = qScopeGuard([] {
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    });
    QVERIFY(start(first, description));
    QVERIFY(QSqlDatabase::database().isOpen());
    // The system alarm 100028 must appear exactly when the link could not start.
    QCOMPARE(m_window.systemAlarms.contains(100028), !linkPresent);
    HMIService *service = HMIService::getHMIService();
    QCOMPARE(service->writeTagValue(1, 41, WriteInfo()), 1);
    service->writeRetainTagData();
    // The same call saves to one place or the other, never to both: the image with the link,
    // rw.dat without it.
    QCOMPARE(QFile::exists(image), linkPresent);
    QCOMPARE(QFile::exists(files), !linkPresent);
    // Shortened from the 10000 ms the guard puts back, so that two drops and the wait after them
    // fit into a test. All times below are fractions or multiples of this value.
    constexpr int SupplyBackMs = 4000;
    PanelRuntimeService::setSupplyBackMs(SupplyBackMs);
    auto supplyBack = qScopeGuard([] { PanelRuntimeService::setSupplyBackMs(10000); });
    if (linkPresent) {
        PeerProcess controller(QStringLiteral("/usr/bin/python3"),
                               { QStringLiteral("-c"), QString::fromLatin1(kControllerSide),
                                 m_root.path() + QStringLiteral("/dev/HMI_PTP"),
                                 m_root.path() + QStringLiteral("/dev/PLC_PTP") });
        QVERIFY2(controller.start(), qPrintable(controller.errorString()));
        // Stands in for a failing supply: one byte into the pipe, then a line from the controller
        // process. True means that the panel sent its ten-byte start signal and got its answer.
        auto drop = [&line, &controller] {
            QFile pipe(line);
            if (!pipe.open(QIODevice::WriteOnly) || pipe.write("x", 1) != 1)
                return false;
            pipe.close();
            return controller.readLine().startsWith(QLatin1String("answered"));
        };
        const QString logs = UtilsHelper::HMIFunctionPath(HMIFunction_LocalLog);
        // Reads the three counts in one statement, as "data,alarm,group", for example "3,0,3", so
        // that they belong to the same moment.
        auto rows = [&logs] {
            return sqliteQuery(logs, "select (select count(*) from dataLog_1)||','||(select count(*) from alarmLog_1)"
                                     "||','||(select count(*) from GroupLog_2)");
        };
        // The supply fails: the watcher saves the newest value through the link.
        QCOMPARE(service->writeTagValue(1, 42, WriteInfo()), 1);
        // What the files hold before the drop, for the check that saving through the link leaves
        // them alone.
        const QByteArray before = RetainedDataFile().load();
        QElapsedTimer sinceFirst;
        sinceFirst.start();
        QVERIFY(drop());
        QByteArray saved;
        // The image may be absent or half written while it is polled, so it must first decode.
        // Bytes 40 and 41 then hold 42 with the low byte first, 2a 00.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            QFile f(image);
            return f.open(QIODevice::ReadOnly) && RetainedDataFile::decodeImage(f.readAll(), &saved)
                && saved.mid(40, 2) == QByteArray("\x2a\x00", 2);
        }()), 5000);
        QCOMPARE(RetainedDataFile().load(), before);   // the files were not touched
        // No pass runs once the sequence has settled the log thread (waiting,
        // or held since it saw the flag): nothing is written from here.
        QTRY_VERIFY_WITH_TIMEOUT(DataLogThread::logThreadState.load() == 1 || DataLogThread::logThreadState.load() == 3,
                                 5000);
        // Taken only after the log thread has settled; a pass still running could add rows and
        // make the later comparison fail.
        const QString held = rows();
        // Handed over while logging is held. It must not be written yet, but it must not be lost
        // either: the last check waits for it.
        service->alarmLog(powerDownAlarmRow());
        // A second drop half a wait later: the first one's end does not
        // count, the supply is back only a whole wait after the second.
        QTest::qWait(SupplyBackMs / 2);
        QVERIFY(drop());
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        // Waits until 5000 ms after the first drop. The first wait of 4000 ms is then over, but
        // the second drop came at about 2000 ms, so only some 3000 ms of its own wait have passed.
        // qMax keeps the delay from going negative when the steps before took longer.
        QTest::qWait(int(qMax<qint64>(0, SupplyBackMs * 5 / 4 - sinceFirst.elapsed())));
        // On a slow machine the second wait might be over as well. The checks that follow would
        // then prove nothing, so the test fails here with its own message.
        QVERIFY2(sinceSecond.elapsed() < SupplyBackMs, "the check came too late to tell");
        // Still held: the flag is set, no row was added and the alarm that tells of the returned
        // supply has not been raised.
        QCOMPARE(DataLogThread::powerDownFlag.load(), 1);
        QCOMPARE(rows(), held);
        QVERIFY(!m_window.systemAlarms.contains(100027));
        // The alarm 100027 marks the end of the whole wait after the second drop, and by then the
        // flag must be cleared.
        QTRY_VERIFY_WITH_TIMEOUT(m_window.systemAlarms.contains(100027), 3 * SupplyBackMs);
        QCOMPARE(DataLogThread::powerDownFlag.load(), 0);
        // Logging goes on: the rows queued meanwhile and new ones land.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            // Polled, since rows are written later by the log thread. Data and group logs need at
            // least two new rows, so one leftover row is not enough; the alarm log needs only the
            // queued one. The size test guards at() against a query that returned nothing usable.
            const QStringList now = rows().split(QLatin1Char(','));
            const QStringList then = held.split(QLatin1Char(','));
            return now.size() == 3 && now.at(0).toInt() > then.value(0).toInt() + 1
                && now.at(1).toInt() > then.value(1).toInt() && now.at(2).toInt() > then.value(2).toInt() + 1;
        }()), 15000);
        controller.stop();
    }
    cleanup();
    first.unregisterResources();

    ServiceProject second;
    fill(second);
    QVERIFY(start(second, noConnections()));
    // With the link the value is 42, saved by the drop itself. Without it no drop was made, and 41
    // comes from the files.
    QCOMPARE(HMIService::getHMIService()->tagValue(1).toInt(), linkPresent ? 42 : 41);
}

void tst_HMIService::iotTagList()
{
    ServiceProject project;
    project.tags = { ServiceProject::tag(5, TagType_UInt32, 0, QStringLiteral("1#500#-1"), QStringLiteral("Motor")) };
    QByteArray ids;
    {
        // The list of ids is written with QDataStream's default big-endian order, whereas the
        // answer below is read as little-endian. The inner block ends the stream before a byte is
        // appended to the same array.
        QDataStream out(&ids, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        out << qint32(5) << qint32(99);
        ids.append(char(1));   // a cut id at the end is not listed
    }
    project.rawResources.insert(QStringLiteral("IOTtag.dat"), ids);
    QVERIFY(start(project, noConnections()));
    HMIService *service = HMIService::getHMIService();

    // The call appends to the caller's array. The four bytes put in first must survive, and
    // reading starts behind them.
    QByteArray list("keep");
    service->tagGetIOTTag(&list);
    QDataStream in(list.mid(4));
    in.setVersion(QDataStream::Qt_4_8);
    in.setByteOrder(QDataStream::LittleEndian);
    qint32 id = 0;
    QString name;
    qint8 type = 0;
    qint32 size = 0;
    in >> id >> name >> type >> size;
    QCOMPARE(id, 5);
    QCOMPARE(name, QStringLiteral("Motor"));
    QCOMPARE(int(type), int(TagType_UInt32));
    QCOMPARE(size, 4);
    in >> id >> name >> type >> size;   // the unknown id comes as the default node
    // Id 99 has no tag, yet it still takes an entry, recognisable by its negative id. That nothing
    // follows it shows that the single stray byte was dropped.
    QVERIFY(id < 0);
    QVERIFY(in.atEnd());
    QCOMPARE(list.left(4), QByteArray("keep"));
}

void tst_HMIService::outArrayLimit()
{
    ServiceProject project;
    // Ids count from 1 in this order, so arr[3] is tag 1 and x[2] is tag 6. The gaps and the odd
    // names make neighbouring ids differ from neighbouring elements.
    const QStringList names{ "arr[3]", "arr[4]", "arr[6]", "arr", "arr[1]", "x[2]" };
    for (int i = 0; i < names.size(); ++i)
        project.tags.append(ServiceProject::tag(i + 1, TagType_UInt16, 0, QStringLiteral("1#%1#-1").arg(600 + i),
                                                names.at(i)));
    QVERIFY(start(project, noConnections()));
    HMIService *service = HMIService::getHMIService();

    struct Case
    {
        int tagId;
        int offset;
        bool result;
    };
    // The offset is added to the tag id, and the tag found there must have the same base name and
    // an index higher by that offset. True means that it fits: 1 + 1 leads to arr[4], as wanted,
    // but 1 + 2 leads to arr[6] where arr[5] would be needed.
    const Case cases[] = {
        { 1, 1, true },    // arr[3] -> arr[4]
        { 1, 2, false },   // arr[3] -> arr[6]: wrong index
        { 4, 1, false },   // "arr" has no index
        { 5, 1, false },   // arr[1] -> x[2]: other base
        { 1, 20, false },  // no such tag
    };
    for (const Case &c : cases)
        QVERIFY2(service->isOutArrayLimit(c.tagId, c.offset) == c.result,
                 qPrintable(QStringLiteral("tag %1 offset %2").arg(c.tagId).arg(c.offset)));
}

void tst_HMIService::oldFormatConnections()
{
    ServiceProject project;
    QVERIFY(start(project, oldFormatProject()));
    HMIService *service = HMIService::getHMIService();

    QCOMPARE(service->projectDataVersion(), 1);
    // The disabled connection is listed for its port as well, next to the one that became the
    // slave.
    QCOMPARE(service->connectionsOfPort(2), (QList<int>{ 5, 7 }));
    QCOMPARE(service->connectionPort(5), 2);
    QCOMPARE(service->connectionPort(99), -1);
    QCOMPARE(service->connectionIdByName(QStringLiteral("Old TCP")), 6);
    QCOMPARE(service->connectionIdByName(QStringLiteral("nobody")), -1);
    QCOMPARE(service->connectionDriverType(6), 0xFFFF);

    const UD::OldConnectCfg disabled = service->connectionInfo(5);
    QVERIFY(!disabled.enabled);
    QCOMPARE(disabled.text1, QStringLiteral("carried"));
    QCOMPARE(int(disabled.station), 9);
    QCOMPARE(int(service->connectionInfo(7).commType), 32);   // became the panel's serial slave
    QVERIFY(service->connectionInfo(7).enabled);
    // An unknown id gives a default-built record, not an error, so callers cannot tell it from an
    // empty one.
    QCOMPARE(service->connectionInfo(99), UD::OldConnectCfg());

    // Raised once, for the disabled record: the text carries its name Old A and its station 9.
    QCOMPARE(m_window.systemAlarms.count(100022), 1);
    QVERIFY(m_window.systemAlarmTexts.contains(QStringLiteral("Old A|__#ARG#__Old A##9")));
}

void tst_HMIService::damagedProjectFilesStillStart_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("cut");   // bytes taken from the end; -1: the file is replaced by garbage

    // Cutting leaves a valid beginning, garbage leaves none; the checks at the end of the test
    // depend on this difference.
    QTest::newRow("tags cut") << QStringLiteral("Tags.dat") << 10;
    QTest::newRow("tags garbage") << QStringLiteral("Tags.dat") << -1;
    QTest::newRow("alarms cut") << QStringLiteral("alarm.dat") << 10;
    QTest::newRow("alarms garbage") << QStringLiteral("alarm.dat") << -1;
    QTest::newRow("connections cut") << QStringLiteral("connect.dat") << 2;
}

void tst_HMIService::damagedProjectFilesStillStart()
{
    QFETCH(QString, resource);
    QFETCH(int, cut);

    ServiceProject project;
    TagDefinition first = ServiceProject::tag(1, TagType_UInt16, 0, QStringLiteral("1#400#-1"));
    first.initialValue = QStringLiteral("41");
    project.tags = { first, ServiceProject::tag(2, TagType_UInt16, 0, QStringLiteral("1#401#-1")) };
    AnalogAlarm alarm;
    alarm.id = 1;
    alarm.tagId = 1;
    alarm.limitKind = AnalogAlarm::ConstantLimit;
    alarm.limit = 10;
    project.analogAlarms = { alarm };

    // Written whole once, then the chosen file is damaged.
    QString error;
    QVERIFY2(project.write(noConnections(), &error), qPrintable(error));
    QVERIFY(project.registerResources());
    // Read back through the resource path, so the damage is done to exactly the bytes the service
    // would have been given.
    QFile whole(QStringLiteral(":/") + resource);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    // start() registers the project again, so the whole version has to be released first.
    project.unregisterResources();
    // The raw entry replaces the generated file of that name when start() writes the project:
    // either 97 bytes of 0xA5, or the real content without its last bytes.
    project.rawResources.insert(resource, cut < 0 ? QByteArray(97, char(0xA5)) : bytes.left(bytes.size() - cut));

    QVERIFY(start(project, noConnections()));
    HMIService *service = HMIService::getHMIService();
    const bool tagsDamaged = resource == QLatin1String("Tags.dat");
    // What was read before the damage is kept.
    if (!tagsDamaged || cut > 0) {
        // Ten bytes off the end hit only what was written last, so tag1 and its start value 41 are
        // still read.
        QCOMPARE(service->tagIdByName(QStringLiteral("tag1")), 1);
        QCOMPARE(service->tagValue(1).toInt(), 41);
    } else {
        // With no readable tag the name is unknown, and tagNode() still returns a node, whose
        // negative id marks it as the default one.
        QCOMPARE(service->tagIdByName(QStringLiteral("tag1")), -1);
        QVERIFY(service->tagNode(1)->id < 0);
    }
    if (!tagsDamaged && resource != QLatin1String("alarm.dat"))
        QVERIFY(service->analogAlarmInfo(1));
    // Alarm 2 was never defined, so it must be absent in every row, also when the alarm file is
    // garbage.
    QVERIFY(!service->analogAlarmInfo(2));
}

// Supplies an event loop without a display, which the queued popup signals and the polling checks
// need.
QTEST_GUILESS_MAIN(tst_HMIService)
#include "tst_HMIService.moc"
