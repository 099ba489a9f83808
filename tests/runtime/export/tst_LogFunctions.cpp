#include "AlarmLogInfo.h"
#include "AlarmManager.h"
#include "DataLogThread.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "LogFixture.h"
#include "SqliteShell.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "RuntimeProject.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QJsonArray>
#include <QScriptEngine>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 20000;
// The logging thread writes its queued rows in one batch this often.
constexpr int kBatchMs = 5000;

QJsonObject loggedTag(int id, int logMode, int cycleMs)
{
    return QJsonObject{ { "id", id }, { "name", QStringLiteral("T%1").arg(id) }, { "type", "int16" }, { "connection", 0 },
                        { "address", QStringLiteral("1#%1#-1").arg(600 + 4 * id) }, { "initial", "7" },
                        { "logMode", logMode }, { "dataLogId", 3 }, { "logCycle", cycleMs } };
}

} // namespace

// The log system functions on the real tag service and its logging thread;
// the rows are counted by the sqlite3 program.
class tst_LogFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void stopAndStartDataLog();
    void kindWordIsExact();
    void tagAndGroupLoggedAtOnce();
    void scriptClearsDataLogsOnly();
    void scriptCopyWithBadTimeCopiesNothing();
    void groupTitlesFromTheBuilder();

private:
    int rows(const QString &table, const QString &where = QString()) const;
    int settledRows(const QString &table, const QString &where = QString()) const;

    PanelRootDir m_root;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
};

void tst_LogFunctions::initTestCase()
{
    const QJsonObject logs{
        { "dataLogs", QJsonArray{ QJsonObject{ { "id", 3 }, { "name", "Tank" }, { "maxRows", 1000 }, { "mode", 2 },
                                               { "location", "0" }, { "enabled", true }, { "keep", false } },
                                  QJsonObject{ { "id", 4 }, { "name", "Copy" }, { "maxRows", 1000 }, { "mode", 2 },
                                               { "location", "0" }, { "enabled", true }, { "keep", false } } } },
        { "alarmLogs", QJsonArray{ QJsonObject{ { "id", 2 }, { "name", "Alarms" }, { "maxRows", 100 }, { "mode", 2 },
                                                { "location", "0" }, { "enabled", true }, { "keep", false } } } },
        { "groups", QJsonArray{ QJsonObject{ { "groupId", 2 }, { "recordId", 3 }, { "logType", 0 }, { "logCycle", 0 },
                                             { "tagIds", QJsonArray{ 10, 11 } }, { "groupName", "Levels" },
                                             { "tagNames", QJsonArray{ "T10", "T11" } } } } },
    };
    const QJsonObject description{
        { "tags", QJsonObject{ { "records", QJsonArray{ loggedTag(10, 2, 1000), loggedTag(11, 0, 0) } } } },
        { "logs", logs },
        { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1 }) },
        { "project", QJsonObject{ { "settings", QJsonArray() }, { "alwaysActiveTags", QJsonArray{ 10, 11 } } } },
    };
    m_project = std::make_unique<RuntimeProject>();
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", -1, false, true);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rows(QStringLiteral("dataLog_3")) > 0, kWaitMs);
}

void tst_LogFunctions::cleanupTestCase()
{
    m_window.reset();
    m_project.reset();
}

int tst_LogFunctions::rows(const QString &table, const QString &where) const
{
    const QString out = sqliteQuery(UtilsHelper::HMIFunctionPath(0),
                                    QStringLiteral("select count(*) from %1 %2").arg(table, where));
    bool ok = false;
    const int count = out.toInt(&ok);
    return ok ? count : -1;
}

// The count once the logging thread's writes have reached the file: samples
// queued before a stop are still written with the next batch (one each
// 5 s), so the count must hold across two readings more than a batch apart.
int tst_LogFunctions::settledRows(const QString &table, const QString &where) const
{
    QElapsedTimer waited;
    waited.start();
    int last = rows(table, where);
    while (waited.elapsed() < kWaitMs) {
        QTest::qWait(kBatchMs + 1000);
        const int now = rows(table, where);
        if (now == last)
            return now;
        last = now;
    }
    return last;
}

void tst_LogFunctions::stopAndStartDataLog()
{
    m_window->StopLogging(QStringLiteral("Data log,3"));
    const int stopped = settledRows(QStringLiteral("dataLog_3"));
    QTest::qWait(3000);
    QCOMPARE(rows(QStringLiteral("dataLog_3")), stopped);
    m_window->StartLogging(QStringLiteral("Data log,3"));
    QTRY_VERIFY_WITH_TIMEOUT(rows(QStringLiteral("dataLog_3")) > stopped, kWaitMs);
}

void tst_LogFunctions::kindWordIsExact()
{
    // "data log" is no kind word: its number names alarm log 2, and data
    // log 2 (none) or 3 is not touched.
    DataLogThread *thread = HMIService::getHMIService()->logThread();
    QVERIFY(thread && thread->getAlarmLogging(2) && thread->getDataLogging(3));
    m_window->StopLogging(QStringLiteral("data log,2"));
    QVERIFY(!thread->getAlarmLogging(2));
    QVERIFY(thread->getDataLogging(3));
    const int before = rows(QStringLiteral("dataLog_3"));
    QTRY_VERIFY_WITH_TIMEOUT(rows(QStringLiteral("dataLog_3")) > before, kWaitMs);
    m_window->StartLogging(QStringLiteral("data log,2"));
    QVERIFY(thread->getAlarmLogging(2));
}

void tst_LogFunctions::tagAndGroupLoggedAtOnce()
{
    const QString tag11 = QStringLiteral("where TagName = 'T11'");
    const int before = settledRows(QStringLiteral("dataLog_3"), tag11);
    m_window->JS_LogTag(0);
    QCOMPARE(settledRows(QStringLiteral("dataLog_3"), tag11), before);
    m_window->LogTag(QStringLiteral("11"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(QStringLiteral("dataLog_3"), tag11), before + 1, kWaitMs);
    m_window->LogTagGroup(QStringLiteral("2"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(QStringLiteral("GroupLog_2")), 1, kWaitMs);
}

void tst_LogFunctions::scriptClearsDataLogsOnly()
{
    QTRY_VERIFY_WITH_TIMEOUT(rows(QStringLiteral("dataLog_3")) > 0, kWaitMs);
    // Alarm log 2 holds a row: a script's number 2 is data log 2 (none), never the alarm log.
    AlarmLogInfo alarm;
    alarm.alarmLogId = 2;
    alarm.number = 7;
    alarm.category = 3;
    alarm.state = 1;
    alarm.text1 = QStringLiteral("kept");
    HMIService::getHMIService()->alarmLog(alarm);
    QTRY_COMPARE_WITH_TIMEOUT(rows(QStringLiteral("alarmLog_2")), 1, kWaitMs);
    m_window->JS_ClearLog(QScriptValue(2));
    m_window->StopLogging(QStringLiteral("Data log,3"));
    // Rows queued before the stop are still written with the next batch: the
    // ring is cleared once they are in, or one of them would land after it.
    settledRows(QStringLiteral("dataLog_3"));
    QScriptEngine engine;
    m_window->JS_ClearLog(QScriptValue(3));
    // a cleared ring starts again at its first slot
    QTRY_COMPARE_WITH_TIMEOUT(sqliteQuery(UtilsHelper::HMIFunctionPath(0),
                                          QStringLiteral("select LineCount, CurrPos from DataLogFileInfo where Id = 3")),
                              QStringLiteral("0|0"), kWaitMs);
    QCOMPARE(rows(QStringLiteral("alarmLog_2")), 1);
    QCOMPARE(sqliteQuery(UtilsHelper::HMIFunctionPath(0), QStringLiteral("select LineCount from AlarmLogFileInfo where Id = 2")),
             QStringLiteral("1"));
    m_window->StartLogging(QStringLiteral("Data log,3"));
}

void tst_LogFunctions::scriptCopyWithBadTimeCopiesNothing()
{
    QStringList raised;
    const QMetaObject::Connection link = connect(
        AlarmManager::instance(), &AlarmManager::systemAlarmAdded, this,
        [&raised](int id, const QString &, const QString &content) {
            if (id == 10005)
                raised << content;
        });
    const int before = settledRows(QStringLiteral("dataLog_4"));
    m_window->JS_CopyDataLog(3, 4, QScriptValue(QStringLiteral("2024-01-01")), QScriptValue(QStringLiteral("2099-01-01 00:00:00")), 11);
    // The script hears of it as a script error, system alarm 10005.
    QTRY_COMPARE_WITH_TIMEOUT(raised, QStringList(QStringLiteral("script CopyDataLog time error")), kWaitMs);
    disconnect(link);
    QCOMPARE(settledRows(QStringLiteral("dataLog_4")), before);
}

void tst_LogFunctions::groupTitlesFromTheBuilder()
{
    QCOMPARE(sqliteQuery(m_project->path() + QStringLiteral("/runtime.db"),
                         QStringLiteral("select GroupName, TagName from grouprecord where RecordId = 3")),
             QStringLiteral("Levels|T10 ,T11"));
}

QTEST_MAIN(tst_LogFunctions)
#include "tst_LogFunctions.moc"
