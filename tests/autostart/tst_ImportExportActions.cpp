#include "DiskComboBox.h"
#include "DownloadPage.h"
#include "FileTreeView.h"
#include "FirmwareUpdate.h"
#include "HMIMetaInfo.h"
#include "LogFixture.h"
#include "MessageDlg.h"
#include "ModalScript.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "ProjectBuilder.h"
#include "ProjectUpdate.h"
#include "RecordingCommandRunner.h"
#include "RemovableDisk.h"
#include "RuntimeSettings.h"
#include "SqliteShell.h"
#include "UpdateServerState.h"
#include "UtilsHelper.h"

#include <QFileSystemModel>
#include <QJsonDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QtTest>

using namespace LogFixture;

namespace {

constexpr int WaitMs = 10000;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool runPython(const char *script, const QStringList &arguments)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    python.start(QStringLiteral("/usr/bin/python3"), QStringList { QString::fromLocal8Bit(script) } + arguments);
    return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

LongVersionInfo runtimeVersion()
{
    LongVersionInfo v { 1, 4, 0, 76 };
    v.deviceStamp = LongVersionInfo::stampFor(2);
    return v;
}

// A project with three recipes: two with records, one without.
const char *const kRecipeProject = R"({
  "tags": { "records": [ { "id": 1, "name": "RcpWater", "type": "int16", "connection": 0, "address": "1#100#-1" },
                         { "id": 2, "name": "RcpSpeed", "type": "int16", "connection": 0, "address": "1#101#-1" } ] },
  "recipes": [
    { "id": 1, "name": "Mix", "displayName": "Mix",
      "elements": [ { "id": 1, "name": "Water", "tag": "RcpWater", "default": 0 },
                    { "id": 2, "name": "Speed", "tag": "RcpSpeed", "default": 0 } ],
      "records": [ { "id": 1, "name": "Batch A", "values": { "Water": 505, "Speed": 12 } },
                   { "id": 2, "name": "Batch B", "values": { "Water": 7, "Speed": 3 } } ] },
    { "id": 2, "name": "Pump", "displayName": "Pump",
      "elements": [ { "id": 3, "name": "Speed", "tag": "RcpSpeed", "default": 0 } ],
      "records": [ { "id": 3, "name": "Slow", "values": { "Speed": 1 } } ] },
    { "id": 3, "name": "Empty", "displayName": "Empty",
      "elements": [ { "id": 4, "name": "Water", "tag": "RcpWater", "default": 0 } ], "records": [] } ] })";

} // namespace

// The actions of the import and export page on a folder disk: updates from
// an archive, the boot logo, recipe files, screenshot and system-log copies,
// the data-log export; each with what the operator is told.
class tst_ImportExportActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void projectArchiveInstalls();
    void archiveNames_data();
    void archiveNames();
    void damagedOrTooBigArchive_data();
    void damagedOrTooBigArchive();
    void signedFirmwareIsStaged();
    void logo_data();
    void logo();
    void recipesExportedAndImported();
    void noRecipeFails();
    void recipeFolderStopsAtTheBrokenFile();
    void screenshots_data();
    void screenshots();
    void systemLogs_data();
    void systemLogs();
    void dataLogsToTheDisk_data();
    void dataLogsToTheDisk();

private:
    void makePage();
    void choose(const QString &relative);
    void click(QPushButton *button, const QList<ModalScript::Answer> &answers);
    void buildProject(const QByteArray &json, const QString &folder);
    ProjectUpdate::Hooks projectHooks();
    QString project(const QString &name) const { return QDir(m_install->projectFolder()).filePath(name); }

    QTemporaryDir m_keys;
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<RemovableDisk> m_disk;
    std::unique_ptr<DownloadPage> m_page;
    RecordingCommandRunner m_commands;
    QStringList m_steps;
    QStringList m_texts;
};

void tst_ImportExportActions::initTestCase()
{
    const QString pem = m_keys.filePath(QStringLiteral("maker.pem"));
    QCOMPARE(QProcess::execute(QStringLiteral("openssl"), { QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                           QStringLiteral("ed25519"), QStringLiteral("-out"), pem }),
             0);
    QCOMPARE(QProcess::execute(QStringLiteral("openssl"), { QStringLiteral("pkey"), QStringLiteral("-in"), pem,
                                                           QStringLiteral("-pubout"), QStringLiteral("-out"),
                                                           m_keys.filePath(QStringLiteral("maker.pub")) }),
             0);
}

void tst_ImportExportActions::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    HMIMetaInfo::setDeviceType(2);
    for (const char *folder : { "/tmp", "/logs", "/etc", "/home/velantra/data" })
        QVERIFY(m_root->makeDir(QLatin1String(folder)));
    // The maker's key as the board keeps it.
    QVERIFY(QFile::copy(m_keys.filePath(QStringLiteral("maker.pub")), m_root->filePath(QStringLiteral("/etc/firmware.pub"))));
    buildProject(kRecipeProject, m_install->projectFolder());
    m_disk = std::make_unique<RemovableDisk>(*m_root);
    QVERIFY(m_disk->insert());
    UtilsHelper::setMountedUdiskStatus(true);
    UtilsHelper::setFreeSpaceForTest(1024 * 1024);
    m_commands.clear();
    CommandRunner::setInstance(&m_commands);
    m_steps.clear();
    m_texts.clear();
}

void tst_ImportExportActions::cleanup()
{
    m_page.reset();
    QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
    CommandRunner::setInstance(nullptr);
    UtilsHelper::setFreeSpaceForTest(-1);
    UtilsHelper::setMountedUdiskStatus(false);
    UpdateServerState::setGzmod(0);
    RuntimeSettings::releaseSystemSettings();
    HMIMetaInfo::setClean();
    m_disk.reset();
    m_install.reset();
    m_root.reset();
}

void tst_ImportExportActions::buildProject(const QByteArray &json, const QString &folder)
{
    QJsonParseError parsed;
    const QJsonObject description = QJsonDocument::fromJson(json, &parsed).object();
    QCOMPARE(parsed.error, QJsonParseError::NoError);
    QString error;
    QVERIFY2(ProjectBuilder().build(description, folder, &error), qPrintable(error));
}

ProjectUpdate::Hooks tst_ImportExportActions::projectHooks()
{
    ProjectUpdate::Hooks hooks;
    hooks.restartRuntime = [this] { m_steps << QStringLiteral("restart"); };
    hooks.stopRuntime = [this] { m_steps << QStringLiteral("stop before swap"); };
    return hooks;
}

void tst_ImportExportActions::makePage()
{
    m_page = std::make_unique<DownloadPage>(nullptr);
    m_page->setDiskSource([this] {
        UtilsHelper::RemovableDev disk;
        disk.type = 2;
        disk.name = UtilsHelper::removableDevName(2);
        disk.mountPath = m_disk->mountPoint();
        return QList<UtilsHelper::RemovableDev> { disk };
    });
    ImportExportPage::UpdateSteps steps = m_page->updateSteps();
    steps.updateProject = [this](const QString &archive) {
        ProjectUpdate update;
        update.setRuntimeVersion(runtimeVersion());
        update.setHooks(projectHooks());
        return update.updateProject(archive);
    };
    steps.updateFirmware = [this](const QString &archive) {
        FirmwareUpdate update;
        update.setRuntimeVersion(runtimeVersion());
        FirmwareUpdate::Hooks hooks;
        hooks.project = projectHooks();
        hooks.exit = [this](int code) { m_steps << QStringLiteral("exit %1").arg(code); };
        update.setHooks(hooks);
        return update.updateFirmware(archive);
    };
    steps.stopRuntime = [this] { m_steps << QStringLiteral("stop"); };
    steps.handOverProjectArchive = [this](const QString &archive) {
        m_steps << QStringLiteral("park ") + QFileInfo(archive).fileName();
        return true;
    };
    steps.runtimeRunning = [] { return false; };
    m_page->setUpdateSteps(steps);
    m_page->resize(800, 400);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->diskSelector()->setCurrentIndex(1);
}

void tst_ImportExportActions::choose(const QString &relative)
{
    auto *model = qobject_cast<QFileSystemModel *>(m_page->fileTree()->model());
    QVERIFY(model);
    const QString path = QDir::cleanPath(m_disk->filePath(relative));
    QModelIndex index;
    QTRY_VERIFY_WITH_TIMEOUT((index = model->index(path)).isValid(), WaitMs);
    m_page->fileTree()->setCurrentIndex(index);
}

void tst_ImportExportActions::click(QPushButton *button, const QList<ModalScript::Answer> &answers)
{
    ModalScript script(answers);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    m_texts = script.texts();
    QVERIFY(m_page->recordButton()->isEnabled());
}

void tst_ImportExportActions::projectArchiveInstalls()
{
    const QString archive = m_disk->filePath(QStringLiteral("update/demo.zip"));
    QDir().mkpath(QFileInfo(archive).absolutePath());
    QVERIFY(runPython(PANEL_ARCHIVE_MAKER, { archive, QStringLiteral("--file"), QStringLiteral("marker.txt=from the disk") }));
    makePage();
    choose(QStringLiteral("update/demo.zip"));
    click(m_page->projectButton(), { ModalScript::no() });
    QCOMPARE(m_texts, QStringList { "Do you update firmware at the same time ? " });
    QCOMPARE(readAll(project(QStringLiteral("marker.txt"))), QByteArray("from the disk"));
    QCOMPARE(m_steps.first(), QStringLiteral("stop"));
    QVERIFY(m_steps.contains(QStringLiteral("restart")));
    // The clock is left alone.
    for (const QString &command : m_commands.commandLines())
        QVERIFY2(!command.startsWith(QLatin1String("date")) && !command.startsWith(QLatin1String("hwclock")), qPrintable(command));
    QVERIFY(!m_page->messageBox()->isVisible());
}

void tst_ImportExportActions::archiveNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("upper-case ZIP") << "x.ZIP" << QStringList { "File name error ! File name must be zip compress file!" }
                                    << QStringList {};
    QTest::newRow("Firmware.zip goes the project way")
        << "Firmware.zip"
        << QStringList { "Do you update firmware at the same time ? ", "ERROR:file broken[204]" }
        << QStringList { "stop", "restart" };
    // Yes: the project is parked and the missing "firmware.zip" beside it refused.
    QTest::newRow("with the firmware beside it")
        << "project.zip" << QStringList { "Do you update firmware at the same time ? ", "ERROR:file broken[204]" }
        << QStringList { "stop", "park project.zip" };
}

void tst_ImportExportActions::archiveNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, steps);
    QVERIFY(writeFile(m_disk->filePath(name), "no archive"));
    makePage();
    choose(name);
    click(m_page->projectButton(), { name == QLatin1String("project.zip") ? ModalScript::yes() : ModalScript::no() });
    QCOMPARE(m_texts, texts);
    QCOMPARE(m_steps.mid(0, steps.size()), steps);
    QVERIFY(QFileInfo::exists(project(QStringLiteral("runtime.db"))));
}

void tst_ImportExportActions::damagedOrTooBigArchive_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("text");
    QTest::newRow("damaged") << QStringList { "--alter-db" } << "ERROR:file broken[204]";
    QTest::newRow("no room") << QStringList { "--big", "blob.bin=3000000", "<full>" } << "ERROR:no more flash space in HMI.[401]";
}

void tst_ImportExportActions::damagedOrTooBigArchive()
{
    QFETCH(QStringList, options);
    QFETCH(QString, text);
    if (options.removeAll(QStringLiteral("<full>")))
        UtilsHelper::setFreeSpaceForTest(0);
    const QByteArray before = readAll(project(QStringLiteral("runtime.db")));
    QVERIFY(runPython(PANEL_ARCHIVE_MAKER, QStringList { m_disk->filePath(QStringLiteral("p.zip")) } + options));
    makePage();
    choose(QStringLiteral("p.zip"));
    click(m_page->projectButton(), { ModalScript::no() });
    QCOMPARE(m_texts.value(1), text);
    QCOMPARE(readAll(project(QStringLiteral("runtime.db"))), before);
}

void tst_ImportExportActions::signedFirmwareIsStaged()
{
    QVERIFY(runPython(PANEL_FIRMWARE_MAKER, { m_disk->filePath(QStringLiteral("firmware.zip")), QStringLiteral("--key"),
                                              m_keys.filePath(QStringLiteral("maker.pem")), QStringLiteral("--version"),
                                              QStringLiteral("1.4.0.80") }));
    makePage();
    choose(QStringLiteral("firmware.zip"));
    click(m_page->projectButton(), {});
    QVERIFY2(m_texts.isEmpty(), qPrintable(m_texts.join(QLatin1Char('|'))));
    QVERIFY(m_steps.contains(QStringLiteral("exit 0")));
    const auto calls = m_commands.calls();
    QVERIFY(!calls.isEmpty());
    QVERIFY(calls.last().detached);
    QCOMPARE(calls.last().program, QStringLiteral("/bin/sh"));
    QVERIFY(calls.last().arguments.value(0).endsWith(QLatin1String("/update.sh")));
    // The archive on the disk stays as it was.
    QVERIFY(QFileInfo::exists(m_disk->filePath(QStringLiteral("firmware.zip"))));
}

void tst_ImportExportActions::logo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("a JPEG") << "a.jpg" << "ERROR:must be png file!";
    QTest::newRow("a broken PNG") << "b.png" << "ERROR:can not open logo image";
    QTest::newRow("a PNG") << "c.png" << "import logo successfully";
}

void tst_ImportExportActions::logo()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_disk->filePath(QStringLiteral("a.jpg")), "JPG"));
    QVERIFY(writeFile(m_disk->filePath(QStringLiteral("b.png")), "no picture"));
    QVERIFY(picture.save(m_disk->filePath(QStringLiteral("c.png")), "PNG"));
    makePage();
    choose(name);
    click(m_page->logoButton(), {});
    QCOMPARE(m_texts, QStringList { text });
    const QString hex = m_disk->filePath(QStringLiteral("logo.hex"));
    if (name == QLatin1String("c.png")) {
        QCOMPARE(readAll(hex).left(4), QByteArray("VLOG"));
        QCOMPARE(m_commands.commandLines(), QStringList { QStringLiteral("flash_logo ") + hex });
    } else {
        QVERIFY(!QFileInfo::exists(hex));
        QCOMPARE(m_commands.commandLines(), QStringList());
    }
}

void tst_ImportExportActions::recipesExportedAndImported()
{
    makePage();
    click(m_page->recipeExportButton(), { ModalScript::choose(0) });
    QCOMPARE(m_texts.value(0), QStringLiteral("select recipe: "));
    QCOMPARE(m_texts.value(1), QStringLiteral("Export Data 2 Successful,1 Failed!"));
    const QStringList mix = QDir(m_disk->mountPoint()).entryList({ QStringLiteral("Mix_*.csv") }, QDir::Files);
    QCOMPARE(mix.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^Mix_\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.csv$")).match(mix.first()).hasMatch());
    const QList<QStringList> csv = readCsv(m_disk->filePath(mix.first()), QStringLiteral("utf-8-sig"));
    QCOMPARE(csv.value(0).value(0), QStringLiteral("#Version:0.1 ID:1 Mode:1 DO NOT edit this line!"));
    QCOMPARE(csv.value(1).mid(1), (QStringList { "Batch A", "Batch B" }));
    QCOMPARE(csv.value(2), (QStringList { "Water", "505", "7" }));

    // Into another project with the same recipes and no records.
    QByteArray bare = kRecipeProject;
    bare.replace(R"("records": [ { "id": 1, "name": "Batch A", "values": { "Water": 505, "Speed": 12 } },
                   { "id": 2, "name": "Batch B", "values": { "Water": 7, "Speed": 3 } } ])", R"("records": [])");
    const QString other = m_root->filePath(QStringLiteral("/home/velantra/other"));
    buildProject(bare, other);
    HMIMetaInfo::setProjectPath(other);
    QCOMPARE(sqliteQuery(other + QStringLiteral("/runtime.db"), QStringLiteral("select count(*) from DataRecords where RecipeId=1")),
             QStringLiteral("0"));
    choose(mix.first());
    click(m_page->recipeImportButton(), {});
    QCOMPARE(m_texts, QStringList { "Import successful!" });
    QCOMPARE(sqliteQuery(other + QStringLiteral("/runtime.db"),
                         QStringLiteral("select group_concat(Name) from (select Name from DataRecords where RecipeId=1 order by Name)")),
             QStringLiteral("Batch A,Batch B"));
}

void tst_ImportExportActions::noRecipeFails()
{
    const QString empty = m_root->filePath(QStringLiteral("/home/velantra/empty"));
    buildProject(R"({ "recipes": [] })", empty);
    HMIMetaInfo::setProjectPath(empty);
    makePage();
    click(m_page->recipeExportButton(), { ModalScript::choose(0) });
    QCOMPARE(m_texts.value(1), QStringLiteral("Export failed!"));
}

void tst_ImportExportActions::recipeFolderStopsAtTheBrokenFile()
{
    makePage();
    click(m_page->recipeExportButton(), { ModalScript::choose(1) });
    QCOMPARE(m_texts.value(1), QStringLiteral("Export successful!"));
    const QString written = QDir(m_disk->mountPoint()).entryList({ QStringLiteral("Mix_*.csv") }, QDir::Files).value(0);
    QVERIFY(!written.isEmpty());
    QVERIFY(QDir().mkpath(m_disk->filePath(QStringLiteral("import"))));
    QVERIFY(QFile::copy(m_disk->filePath(written), m_disk->filePath(QStringLiteral("import/a.csv"))));
    QVERIFY(writeFile(m_disk->filePath(QStringLiteral("import/b.csv")), "no header line\n"));
    QCOMPARE(sqliteQuery(project(QStringLiteral("runtime.db")), QStringLiteral("delete from DataRecords where RecipeId=1; "
                                                                               "select count(*) from DataRecords where RecipeId=1")),
             QStringLiteral("0"));
    choose(QStringLiteral("import"));
    click(m_page->recipeImportButton(), {});
    QCOMPARE(m_texts, QStringList { "Import failed: Invalid File Format!" });
    QCOMPARE(sqliteQuery(project(QStringLiteral("runtime.db")), QStringLiteral("select count(*) from DataRecords where RecipeId=1")),
             QStringLiteral("2"));
}

void tst_ImportExportActions::screenshots_data()
{
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<QString>("text");
    QTest::newRow("both copied") << false << "Export successful!";
    QTest::newRow("one cannot be written") << true << "Export failed!";
}

void tst_ImportExportActions::screenshots()
{
    QFETCH(bool, blocked);
    QFETCH(QString, text);
    const QString shots = UtilsHelper::HMIFunctionPath(HMIFunction_DataDirectory);
    QVERIFY(writeFile(shots + QStringLiteral("/a.png"), "first"));
    QVERIFY(writeFile(shots + QStringLiteral("/b.png"), "second"));
    QVERIFY(writeFile(shots + QStringLiteral("/notes.txt"), "not a screenshot"));
    QVERIFY(writeFile(m_disk->filePath(QStringLiteral("shots/a.png")), "old"));
    if (blocked)
        QVERIFY(QDir().mkpath(m_disk->filePath(QStringLiteral("shots/b.png/inside"))));
    makePage();
    choose(QStringLiteral("shots"));
    click(m_page->screenshotButton(), { ModalScript::yes() });
    QCOMPARE(m_texts, (QStringList { "Do you want to export file ? ", text }));
    QCOMPARE(readAll(m_disk->filePath(QStringLiteral("shots/a.png"))), QByteArray("first"));
    QCOMPARE(readAll(m_disk->filePath(QStringLiteral("shots/b.png"))), blocked ? QByteArray("<missing>") : QByteArray("second"));
    QVERIFY(!QFileInfo::exists(m_disk->filePath(QStringLiteral("shots/notes.txt"))));
    QCOMPARE(m_page->progressBar()->isVisible(), false);
}

void tst_ImportExportActions::systemLogs_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("replace");
    QTest::newRow("a folder systemlogs: one inside it") << "systemlogs" << "systemlogs/systemlogs" << true;
    QTest::newRow("a file in systemlogs: that folder") << "systemlogs/keep.txt" << "systemlogs" << true;
    QTest::newRow("duplicates skipped on No") << "systemlogs/keep.txt" << "systemlogs" << false;
}

void tst_ImportExportActions::systemLogs()
{
    QFETCH(QString, chosen);
    QFETCH(QString, destination);
    QFETCH(bool, replace);
    const QString logs = UtilsHelper::HMIFunctionPath(HMIFunction_SystemLog);
    QVERIFY(writeFile(logs + QStringLiteral("/PanelAutoStart.txt"), "new log"));
    QVERIFY(writeFile(logs + QStringLiteral("/PanelRuntime.old"), "old log"));
    QVERIFY(writeFile(logs + QStringLiteral("/core.bin"), "no log"));
    QVERIFY(writeFile(m_disk->filePath(QStringLiteral("systemlogs/keep.txt")), "keep"));
    QVERIFY(writeFile(m_disk->filePath(QStringLiteral("systemlogs/PanelAutoStart.txt")), "on the disk"));
    makePage();
    choose(chosen);
    QList<ModalScript::Answer> answers { ModalScript::yes() };
    if (destination == QLatin1String("systemlogs"))
        answers << (replace ? ModalScript::yes() : ModalScript::no());
    click(m_page->systemLogButton(), answers);
    QCOMPARE(m_texts.value(0), QStringLiteral("Do you want to export file ? "));
    if (destination == QLatin1String("systemlogs"))
        QCOMPARE(m_texts.value(1), QStringLiteral("Detected there are 1 files with the same name, whether to replace? "));
    QCOMPARE(m_texts.last(), QStringLiteral("Export successful!"));
    const QDir target(m_disk->filePath(destination));
    QCOMPARE(readAll(target.filePath(QStringLiteral("PanelRuntime.old"))), QByteArray("old log"));
    QCOMPARE(readAll(target.filePath(QStringLiteral("PanelAutoStart.txt"))),
             replace || destination != QLatin1String("systemlogs") ? QByteArray("new log") : QByteArray("on the disk"));
    QVERIFY(!QFileInfo::exists(target.filePath(QStringLiteral("core.bin"))));
}

void tst_ImportExportActions::dataLogsToTheDisk_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("text");
    QTest::newRow("written") << false << "DataLog Export successful!";
    QTest::newRow("a read-only disk")
        << true << "Export failed:DataLog cannot write to the underlying device, Please check if the USB device is normal!";
}

void tst_ImportExportActions::dataLogsToTheDisk()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, text);
    const QString log = UtilsHelper::HMIFunctionPath(0);
    QVERIFY(QDir().mkpath(QFileInfo(log).absolutePath()));
    QCOMPARE(sqlite(log, logSchema() + dataTable(1)
                             + QStringLiteral("INSERT INTO DataLogFileInfo VALUES(1,'Tank',1,1,1,0,0);\n"
                                              "INSERT INTO dataLog_1 VALUES(1,'Level','5',1,'2024-05-01 08:00:00',1);\n")),
             QString());
    if (readOnly && !m_disk->setReadOnly(true))
        QSKIP("a read-only file system cannot be mounted here");
    makePage();
    click(m_page->recordButton(), { ModalScript::choose(0), ModalScript::yes() });
    QCOMPARE(m_texts, (QStringList { "select record: ", "Do you want to export file ? ", text }));
    const QStringList files = QDir(m_disk->mountPoint()).entryList({ QStringLiteral("Tank_local_*.csv") }, QDir::Files);
    QCOMPARE(files.size(), readOnly ? 0 : 1);
    // The log itself is untouched.
    QCOMPARE(sqlite(log, QStringLiteral("select count(*) from dataLog_1;")), QStringLiteral("1"));
}

QTEST_MAIN(tst_ImportExportActions)
#include "tst_ImportExportActions.moc"
