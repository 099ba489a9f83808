/*
 * Sets up a temporary panel project with two alarm logs, runs the service on it and lets tests
 * look at what came out: the log database, the buzzer's file and a ready set of alarm classes.
 * Tests put their tags and alarms into `project` before start(), which writes it out. The service
 * is one per process, so two beds cannot run side by side.
 */
#include "AlarmServiceBed.h"

#include "AlarmConfigRecord.h"
#include "DataLogThread.h"
#include "HMIFunctionType.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "LogConfigWriter.h"
#include "ResourceBundle.h"
#include "UtilsHelper.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>

// The service was given the address of `window`, so it is stopped here, before the members are
// destroyed.
AlarmServiceBed::~AlarmServiceBed()
{
    stop();
}

bool AlarmServiceBed::start(const QJsonObject &connections)
{
    QJsonObject description = connections;
    if (!description.contains(QLatin1String("connections")))
        description.insert(QStringLiteral("connections"),
                           QJsonObject{ { "version", 2 }, { "records", QJsonArray() } });
    // Replaces a "runtimeIni" the caller may have passed.
    description.insert(QStringLiteral("runtimeIni"), QJsonObject{ { "AlarmLog/LogRefreshRate", "Fast" } });
    const QJsonObject alarmLog{ { "id", 1 },      { "name", "alarms" }, { "maxRows", 1000 }, { "mode", 2 },
                                { "location", "0" }, { "warnPercent", 0 }, { "enabled", true }, { "keep", true },
                                { "storeText", true } };
    // Differs from the first log in id, name and mode; mode 2 writes round, mode 0 stops when
    // full.
    QJsonObject stopLog = alarmLog;
    stopLog.insert(QStringLiteral("id"), 2);
    stopLog.insert(QStringLiteral("name"), QStringLiteral("stops"));
    stopLog.insert(QStringLiteral("mode"), 0);
    LogConfigWriter logs;
    ResourceBundle bundle;
    QString error;
    if (!logs.write(QJsonObject{ { "logs", QJsonObject{ { "dataLogs", QJsonArray() },
                                                        { "alarmLogs", QJsonArray{ alarmLog, stopLog } } } } },
                    project.path(), bundle, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // Has to be in the project's resources before project.write() below.
    project.rawResources.insert(QStringLiteral("log.dat"), bundle.file(QStringLiteral("log.dat")));
    if (!project.write(description, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    if (!project.registerResources())
        return false;
    HMIMetaInfo::setProjectPath(project.path());
    // The board's buzzer, as its driver offers it.
    m_root.makeDir(QStringLiteral("/sys/class/leds/beep"));
    // Created empty, so beeper() returns an empty text until something is written.
    QFile beep(m_root.filePath(QStringLiteral("/sys/class/leds/beep/brightness")));
    if (!beep.open(QIODevice::WriteOnly))
        return false;
    beep.close();
    HMIService::createHMIService(false, project.path(), &window, nullptr, {}, {});
    return HMIService::getHMIService() != nullptr;
}

void AlarmServiceBed::stop()
{
    if (!HMIService::getHMIService())
        return;
    // The registered resources stay in place until the service has stopped.
    HMIService::stop();
    HMIService::setClean();
    project.unregisterResources();
}

// Failures come back as text in angle brackets, and sqlite3's error output is appended to its
// result, so a test's comparison shows what went wrong.
QString AlarmServiceBed::sqlite(const QString &statement) const
{
    HMIService *hmi = HMIService::getHMIService();
    if (!hmi || !hmi->logThread() || !hmi->logThread()->writeNow(10000))
        return QStringLiteral("<log not written>");
    QProcess p;
    p.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"),
                                         UtilsHelper::HMIFunctionPath(HMIFunction_LocalLog), statement });
    // Also false when the program could not be started. The 5 s that sqlite3 waits for a locked
    // database fit inside these 15 s.
    if (!p.waitForFinished(15000))
        return QStringLiteral("<sqlite3 timed out>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() + QString::fromUtf8(p.readAllStandardError()).trimmed();
}

QVariant AlarmServiceBed::classConfig(bool systemAcknowledged)
{
    AlarmConfigRecord config;
    AlarmClassInfo ack;
    ack.classId = 1;
    ack.name = QStringLiteral("Ack");
    ack.beepUntilAcknowledged = true;
    ack.alarmLogId = 1;
    ack.colours[0] = QStringLiteral("red");
    ack.colours[1] = QStringLiteral("yellow");
    ack.colours[2] = QStringLiteral("green");
    ack.colours[3] = QStringLiteral("gray");
    ack.raisedText = QStringLiteral("I");
    ack.goneText = QStringLiteral("O");
    ack.acknowledgedText = QStringLiteral("A");
    // Copies keep what is not set again: Info has the colours and log 1 of Ack, and System also
    // takes the letters G and Q from Info.
    AlarmClassInfo info = ack;
    info.classId = 2;
    info.name = QStringLiteral("Info");
    info.beepUntilAcknowledged = false;
    info.raisedText = QStringLiteral("R");
    info.goneText = QStringLiteral("G");
    info.acknowledgedText = QStringLiteral("Q");
    AlarmClassInfo system = info;
    system.classId = 3;
    system.name = QStringLiteral("System");
    system.raisedText = QStringLiteral("S");
    system.beepUntilAcknowledged = systemAcknowledged;
    config.classes = { ack, info, system };
    config.groups = { { -1, QStringLiteral("<Undefined>") }, { 5, QStringLiteral("Pumps") } };
    config.grades = { { -1, QStringLiteral("<Undefined>") }, { 2, QStringLiteral("High") } };
    return config.write();
}

// An empty text means either that nothing was written yet or that the file could not be opened.
QString AlarmServiceBed::beeper() const
{
    QFile f(UtilsHelper::boardPath(QStringLiteral("/sys/class/leds/beep/brightness")));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}
