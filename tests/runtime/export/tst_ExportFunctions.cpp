/*
 * Calls the export functions of the main window directly, with a supervisor socket at the other
 * end. initTestCase() builds one project and one window that the tests share; init() sets the
 * status tags back to 0 and clears the USB folder, and cleanup() waits for a running export. The
 * functions report through a status tag named in their arguments: 2 while working, 4 when done, 12
 * when refused or failed. An alarm export asked for by the supervisor answers with messages on the
 * socket instead.
 */
#include "DataExportThread.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "LogFixture.h"
#include "MainWindow.h"
#include "PanelChannel.h"
#include "PanelRootDir.h"
#include "StreamVersion.h"
#include "TcpServer.h"
#include "RuntimeProject.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QJsonArray>
#include <QScriptEngine>
#include <QtTest>

#include <memory>

using namespace LogFixture;

namespace {

constexpr int kWaitMs = 20000;

// Addresses lie four apart: tag 5 gets 620, tag 7 gets 628 and tag 9 gets 636, so no two tags
// share a place.
QJsonObject internalTag(int id)
{
    return QJsonObject{ { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "type", "int16" }, { "connection", 0 },
                        { "address", QStringLiteral("1#%1#-1").arg(600 + 4 * id) }, { "initial", "0" } };
}

QString logScript(int rows)
{
    // A data log and an alarm log, both with id 1 and equally long, so one database serves both
    // kinds of export.
    QString script = logSchema() + dataTable(1) + alarmTable(1);
    script += QStringLiteral("INSERT INTO AlarmLogFileInfo VALUES(1,'Alarms',%1,%1,%1,0,0);\n").arg(rows);
    // The Chinese alarm text makes the codec matter: supervisorAlarmExport() asks for GBK and
    // compares these characters after reading the file back.
    script += QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                             "INSERT INTO alarmLog_1 SELECT i,'\u6db2\u4f4d\u9ad8 '||i,i,'08:00:00','2024-05-01',1,1,1,0,'PLC',0 FROM n;\n")
                  .arg(rows);
    script += QStringLiteral("INSERT INTO DataLogFileInfo VALUES(1,'Tank',%1,%1,%1,0,0);\n").arg(rows);
    script += QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                             "INSERT INTO dataLog_1 SELECT i,'hr 0',i,1,'2024-05-01 08:00:00',i FROM n;\n").arg(rows);
    return script;
}

int tagValue(int tagId)
{
    return HMIService::getHMIService()->tagValue(tagId).toInt();
}

} // namespace

// The export system functions of the main window, on the real tag service,
// with media as folders below the board root.
class tst_ExportFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void supervisorAlarmExport_data();
    void supervisorAlarmExport();
    void dataLogsToUsbDisk();
    void refusals_data();
    void refusals();
    void busyExportRefusesTheSecond();
    void scriptNoValueNameIsRefused();
    void maintainFileCount_data();
    void maintainFileCount();
    void umountWithoutDisk();
    void packetCaptureMovedToMedium();
    void reportQueryRefusals();

private:
    void writeLog(int rows);
    QString usbFolder() const { return m_root.filePath(QStringLiteral("/mnt/udisk")); }

    PanelRootDir m_root;
    std::unique_ptr<TcpServer> m_supervisor;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_ExportFunctions::initTestCase()
{
    const QJsonArray tags{ internalTag(5), internalTag(7), internalTag(9) };
    const QJsonObject description{
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1 }) },
        { "project", QJsonObject{ { "settings", QJsonArray() }, { "alwaysActiveTags", QJsonArray{ 5, 7, 9 } } } },
    };
    // The supervisor must listen before the window is made, so that the window's client finds the
    // socket to connect to.
    m_supervisor = std::make_unique<TcpServer>();
    QVERIFY(m_supervisor->listen(PanelChannel::socketPath()));
    m_project = std::make_unique<RuntimeProject>();
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", -1, false, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_supervisor->hasClient(), kWaitMs);
}

void tst_ExportFunctions::init()
{
    // A 4 or 12 left by the test before could satisfy the next check without any export having
    // run.
    for (int tagId : { 5, 7, 9 })
        HMIService::getHMIService()->setTagValue(tagId, QVariant(0), 0, 0, false, true, 0, false);
    QDir(usbFolder()).removeRecursively();
    UtilsHelper::setMountedUdiskStatus(false);
    UtilsHelper::setMountedSdCardStatus(false);
}

void tst_ExportFunctions::cleanup()
{
    // Without this wait a slow export could run into the next test, where a new start would be
    // refused and a late code could land in a tag already set back.
    QVERIFY(DataExportThread::instance()->wait(60000));
    UtilsHelper::setMountedUdiskStatus(false);
}

void tst_ExportFunctions::cleanupTestCase()
{
    // The window goes first, while the project files and the socket it uses are still there.
    m_window.reset();
    m_project.reset();
    m_supervisor.reset();
}

void tst_ExportFunctions::writeLog(int rows)
{
    const QString path = UtilsHelper::HMIFunctionPath(0);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    // dataLog_1 is created without "if not exists", so a database left by an earlier test would
    // make the script fail.
    QFile::remove(path);
    QCOMPARE(sqlite(path, logScript(rows)), QString());
}

void tst_ExportFunctions::dataLogsToUsbDisk()
{
    writeLog(3);
    QVERIFY(QDir().mkpath(usbFolder()));
    UtilsHelper::setMountedUdiskStatus(true);
    m_window->ExportDataLogs(QStringLiteral("2,3,0,7,Batch"));
    // The function sets 2 before it returns. The final 4 comes from the thread and with a delay,
    // so 2 can still be read here.
    QCOMPARE(tagValue(7), 2);
    QTRY_COMPARE_WITH_TIMEOUT(tagValue(7), 4, kWaitMs);
    const QString file = usbFolder() + QStringLiteral("/LogRecord/Tank_local_Batch.csv");
    const QList<QStringList> csv = readCsv(file);
    // 10 lines of heading and 3 rows, so the last row is at index 12.
    QCOMPARE(csv.size(), 13);
    QCOMPARE(csv.at(12), (QStringList { "3", "hr 0", "3", "1", "2024-05-01 08:00:00", "3" }));
}

void tst_ExportFunctions::refusals_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("usb");
    // Only the storage or the medium is wrong in these rows; the same arguments with storage 2 and
    // a mounted disk pass in dataLogsToUsbDisk().
    QTest::newRow("local storage") << "0,3,0,7,Batch" << true;
    QTest::newRow("storage 3") << "3,3,0,7,Batch" << true;
    QTest::newRow("no medium") << "2,3,0,7,Batch" << false;
    QTest::newRow("storage no number") << "x,3,0,7,Batch" << true;
}

void tst_ExportFunctions::refusals()
{
    QFETCH(QString, arguments);
    QFETCH(bool, usb);
    writeLog(3);
    if (usb) {
        QVERIFY(QDir().mkpath(usbFolder()));
        UtilsHelper::setMountedUdiskStatus(true);
    }
    m_window->ExportDataLogs(arguments);
    QCOMPARE(tagValue(7), 12);
    QVERIFY(!DataExportThread::instance()->isRunning());
    QVERIFY(!QFileInfo::exists(usbFolder() + QStringLiteral("/LogRecord/Tank_local_Batch.csv")));
}

void tst_ExportFunctions::busyExportRefusesTheSecond()
{
    writeLog(300000);
    QVERIFY(QDir().mkpath(usbFolder()));
    UtilsHelper::setMountedUdiskStatus(true);
    m_window->ExportDataLogs(QStringLiteral("2,UTF-8,0,7,first"));
    // Data and alarm exports share one thread, so this one is refused although it reads another
    // log. The refusal goes to its own tag 9 and leaves tag 7 to end with 4.
    m_window->ExportAlarmLogs(QStringLiteral("2,UTF-8,0,9,second"));
    QCOMPARE(tagValue(9), 12);
    QTRY_COMPARE_WITH_TIMEOUT(tagValue(7), 4, 60000);
}

void tst_ExportFunctions::scriptNoValueNameIsRefused()
{
    writeLog(3);
    QVERIFY(QDir().mkpath(usbFolder()));
    UtilsHelper::setMountedUdiskStatus(true);
    QScriptEngine engine;
    // The text "<No value>" in place of a name is refused at once with 12, before an export
    // starts.
    m_window->JS_ExportDataLogsSplitDate(2, QScriptValue(QStringLiteral("<No value>")), 1, QScriptValue(5),
                                         QScriptValue(QStringLiteral("<No value>")), QScriptValue(0));
    QCOMPARE(tagValue(5), 12);
    m_window->JS_ExportDataLogsSplitDate(2, QScriptValue(QStringLiteral("days")), 1, QScriptValue(5), QScriptValue(0),
                                         QScriptValue(0));
    QCOMPARE(tagValue(5), 2);
    QTRY_COMPARE_WITH_TIMEOUT(tagValue(5), 4, kWaitMs);
    QCOMPARE(QDir(usbFolder() + QStringLiteral("/LogRecord/days")).entryList(QDir::Files),
             QStringList { QStringLiteral("Tank_local_2024-05-01.csv") });
}

void tst_ExportFunctions::maintainFileCount_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("status");
    // The folder starts with 120 files. A limit of 150 is cut to 100, so the 20 oldest go; with 5,
    // r115.csv to r119.csv stay.
    QTest::newRow("150 keeps 100") << "2,/reports,150,0,9" << 100 << 4;
    QTest::newRow("keeps 5") << "2,reports,5,0,9" << 5 << 4;
    // From here on the folder is refused: it leads off the medium, is the root or the storage
    // base, or doesn't exist. Nothing may be deleted then, so 120 files remain.
    QTest::newRow("parent folder") << "2,../x,5,0,9" << 120 << 12;
    QTest::newRow("parent inside") << "2,/reports/../..,5,0,9" << 120 << 12;
    QTest::newRow("the base itself") << "0,/,5,0,9" << 120 << 12;
    QTest::newRow("medium root") << "2,/,5,0,9" << 120 << 12;
    QTest::newRow("missing folder") << "2,/nothing,5,0,9" << 120 << 12;
}

void tst_ExportFunctions::maintainFileCount()
{
    QFETCH(QString, arguments);
    QFETCH(int, left);
    QFETCH(int, status);
    QVERIFY(QDir().mkpath(usbFolder() + QStringLiteral("/reports")));
    UtilsHelper::setMountedUdiskStatus(true);
    const QDateTime old = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 120; ++i) {
        QFile file(usbFolder() + QStringLiteral("/reports/r%1.csv").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Times a second apart make the order plain: r000.csv is the oldest, r119.csv the newest.
        // Files written in one go could share a time stamp.
        file.setFileTime(old.addSecs(i), QFileDevice::FileModificationTime);
    }
    m_window->MaintainFileCount(arguments);
    QCOMPARE(tagValue(9), status);
    const QStringList files = QDir(usbFolder() + QStringLiteral("/reports")).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), left);
    QCOMPARE(files.last(), QStringLiteral("r119.csv"));
    QVERIFY(QFileInfo::exists(m_project->path() + QStringLiteral("/runtime.db")));
}

void tst_ExportFunctions::umountWithoutDisk()
{
    // 2 and 12 are both set within one call, so reading the tag shows just the 12; the spy catches
    // both.
    QSignalSpy changes(HMIService::getHMIService(), &HMIService::tagValueChanged);
    m_window->UmountDisk(QStringLiteral("1,5"));
    QCOMPARE(tagValue(5), 12);
    QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 2, kWaitMs);
    QList<int> codes;
    for (const QList<QVariant> &change : qAsConst(changes)) {
        if (change.at(0).toInt() == 5)
            codes.append(change.at(2).toInt());
    }
    QCOMPARE(codes, (QList<int> { 2, 12 }));
}

void tst_ExportFunctions::packetCaptureMovedToMedium()
{
    QVERIFY(QDir().mkpath(usbFolder()));
    UtilsHelper::setMountedUdiskStatus(true);
    QFile capture(m_project->path() + QStringLiteral("/tcpData.cap"));
    QVERIFY(capture.open(QIODevice::WriteOnly));
    capture.write("frames");
    capture.close();
    m_window->ExportTcpDataLog(QStringLiteral("2,0,9"));
    QCOMPARE(tagValue(9), 4);
    // Moved, not copied: the source is gone, so the second call below finds nothing and gives 12.
    QVERIFY(!capture.exists());
    QFile moved(usbFolder() + QStringLiteral("/TcpDatas/tcpData.cap"));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), QByteArray("frames"));
    // nothing left to move
    m_window->ExportTcpDataLog(QStringLiteral("2,0,9"));
    QCOMPARE(tagValue(9), 12);
}

void tst_ExportFunctions::reportQueryRefusals()
{
    // Times that are no dates: the history query is refused with 12.
    HMIService::getHMIService()->setTagValue(5, QVariant(7), 0, 0, false, true, 0, false);
    m_window->QueryHistoryReport(QStringLiteral("1,5%1,3,7,7,9"));
    QCOMPARE(tagValue(9), 12);
    // The query export runs, finds no group row in a log without groups and reports 12.
    writeLog(3);
    QVERIFY(QDir().mkpath(usbFolder()));
    UtilsHelper::setMountedUdiskStatus(true);
    // Clears the 12 of the first half, which could pass for the result of the second.
    HMIService::getHMIService()->setTagValue(9, QVariant(0), 0, 0, false, true, 0, false);
    m_window->ExportDataLogsByQueryParameter(QStringLiteral("2,1,0,5,7,7,9"));
    QCOMPARE(tagValue(9), 2);
    QTRY_COMPARE_WITH_TIMEOUT(tagValue(9), 12, kWaitMs);
    QVERIFY(QDir(usbFolder() + QStringLiteral("/LogRecord")).entryList(QDir::Files).isEmpty());
}

void tst_ExportFunctions::supervisorAlarmExport_data()
{
    QTest::addColumn<QString>("folder"); // as the supervisor names it
    QTest::addColumn<bool>("mounted");
    QTest::addColumn<bool>("result");
    QTest::newRow("mounted USB disk") << "/mnt/udisk/alarms" << true << true;
    QTest::newRow("not mounted") << "/mnt/udisk/alarms" << false << false;
    QTest::newRow("outside the media") << "/home/temp" << true << false;
    QTest::newRow("climbing out") << "/mnt/udisk/../home/temp" << true << false;
    // The link lies on the medium but points to /home/temp, so the path has to be resolved before
    // it is judged.
    QTest::newRow("link leading out") << "/mnt/udisk/out" << true << false;
    QTest::newRow("missing folder") << "/mnt/udisk/none" << true << false;
}

void tst_ExportFunctions::supervisorAlarmExport()
{
    QFETCH(QString, folder);
    QFETCH(bool, mounted);
    QFETCH(bool, result);
    writeLog(200);
    QVERIFY(QDir().mkpath(usbFolder() + QStringLiteral("/alarms")));
    // The folder outside exists, so a refusal of it comes from where it lies and not from its
    // absence.
    QVERIFY(m_root.makeDir(QStringLiteral("/home/temp")));
    QFile::link(m_root.filePath(QStringLiteral("/home/temp")), usbFolder() + QStringLiteral("/out"));
    QVERIFY(QFileInfo(usbFolder() + QStringLiteral("/out")).isSymLink());
    UtilsHelper::setMountedUdiskStatus(mounted);
    QList<QPair<QString, QByteArray>> received;
    const QMetaObject::Connection listening = connect(m_supervisor.get(), &TcpServer::received, this,
            [&received](const QString &name, const QByteArray &payload) { received.append({ name, payload }); });
    // The supervisor outlives this call but received doesn't. The guard also cuts the connection
    // when a failed check returns early.
    const auto disconnect = qScopeGuard([listening] { QObject::disconnect(listening); });

    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // Folder first, then codec name, in the stream version the project uses; the slot has to read
    // them in the same order.
    out << folder << QStringLiteral("GBK");
    m_window->slot_receivedPanelAutoStartMessage(QStringLiteral("exportAlarmRecord"), payload);
    QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty() && received.last().first == QLatin1String("exportAlarmResult"), kWaitMs);
    QCOMPARE(received.last().second, QByteArray(1, result ? '\1' : '\0'));
    int progress = 0;
    for (const auto &message : qAsConst(received))
        progress += message.first == QLatin1String("exportAlarmProcess") ? 1 : 0;
    // 200 rows give 100 progress messages, one for every 2 rows; a refused export sends the result
    // alone.
    QCOMPARE(progress, result ? 100 : 0);
    // Both folders are searched, so a file written through the link or straight to /home/temp
    // would be counted.
    const QStringList written = QDir(usbFolder() + QStringLiteral("/alarms")).entryList(QDir::Files)
                                + QDir(m_root.filePath(QStringLiteral("/home/temp"))).entryList(QDir::Files);
    QCOMPARE(written.size(), result ? 1 : 0);
    if (result) {
        const QList<QStringList> csv = readCsv(usbFolder() + QStringLiteral("/alarms/") + written.first(),
                                               QStringLiteral("gbk"));
        // An alarm file has 14 lines of heading, four more than a data file, so its first row is
        // at index 14.
        QCOMPARE(csv.size(), 14 + 200);
        QCOMPARE(csv.at(14).value(1), QString::fromUtf8("\xe6\xb6\xb2\xe4\xbd\x8d\xe9\xab\x98 1"));
    }
}

QTEST_MAIN(tst_ExportFunctions)
#include "tst_ExportFunctions.moc"
