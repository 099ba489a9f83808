/*
 * Qt Test suite that drives the project and firmware update against a throwaway panel root
 * directory. Test archives come from Python scripts, from the ProjectBuilder program or from plain
 * bytes; they are then checked, installed or parked, and the tests compare the return code, the
 * files on disk and the calls made through the update's hooks. Data slots feed rows to the test
 * slot of the same name. Several settings are static and outlive a single update object, so init()
 * puts them into a known state before every row and cleanup() takes the root away afterwards. The
 * numeric results are part of the contract: 0 is acceptance, -1 means nothing was parked, and the
 * 2xx and 4xx codes tell the kinds of refusal apart.
 */
#include "FirmwareSignature.h"
#include "HMIMetaInfo.h"
#include "KeptTablesMerge.h"
#include "PanelRootDir.h"
#include "PendingProjects.h"
#include "ProjectUpdate.h"
#include "RecordingCommandRunner.h"
#include "SafeZipExtractor.h"
#include "SqliteShell.h"
#include "UpdateServerState.h"
#include "UtilsHelper.h"
#include "VersionFileRecord.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// Runs the archive script with the output path first and the options after it. A script that
// cannot start, takes longer than 30 seconds, crashes or exits with a non-zero code gives false.
// The exit status is tested before the code because the code means nothing after a crash.
// Forwarded channels put the script's own messages into the test log.
bool makeArchive(const QString &out, const QStringList &options)
{
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedChannels);
    maker.start(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_ARCHIVE_MAKER), out } + options);
    return maker.waitForFinished(30000) && maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0;
}

// A file that cannot be opened yields "<missing>" instead of an empty array, so a comparison can
// tell an absent file from an empty one and the failure message shows which it was.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the parent directories first, since QFile does not. An existing file is truncated, and
// an empty literal leaves an empty file, which is how the marker file under /etc is made.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Each part is narrowed to 16 bits. The device type is not stored as it is but goes through
// stampFor(), so a runtime built here with type 2 can be matched with the type in an archive's
// record.
LongVersionInfo version(int major, int minor, int third, int build, int deviceType)
{
    LongVersionInfo v{ quint16(major), quint16(minor), quint16(third), quint16(build) };
    v.deviceStamp = LongVersionInfo::stampFor(deviceType);
    return v;
}

// The project tables as the builder makes them (the columns the merge reads).
const char *const kSchema =
    "CREATE TABLE Users (Id INTEGER PRIMARY KEY, Name TEXT, Password TEXT, GroupNumber INTEGER, LogoffTime INTEGER, "
    "Comment TEXT, UserGrade INTEGER, PasswdChangeable INTEGER DEFAULT 1);"
    "CREATE TABLE PeripheralUsers (Id INTEGER PRIMARY KEY, UserId INTEGER, FingerprintIdList TEXT, Driver_1 TEXT, "
    "Driver_2 TEXT);"
    "CREATE TABLE Groups (Id INTEGER PRIMARY KEY, Name TEXT);"
    "CREATE TABLE Authorizations (GroupId INTEGER, Right INTEGER);"
    "CREATE TABLE DataRecords (Id INTEGER PRIMARY KEY, RecipeId INTEGER, Name TEXT, Data BLOB);"
    "CREATE TRIGGER insert_user_name AFTER INSERT ON Users BEGIN UPDATE Users SET Name = Name || new.rowid "
    "where rowid = new.rowid; END;";

} // namespace

// Qt Test uses one object for all the tests, so members keep their values from row to row unless
// init() resets them. A slot ending in _data is not a test; it fills the table for the slot
// without the suffix, and column names and types must match the QFETCH lines there.
class tst_ProjectUpdate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void versionForms_data();
    void versionForms();
    void archiveChecks_data();
    void archiveChecks();
    void installSwapsTheProject();
    void builderArchivesInstall_data();
    void builderArchivesInstall();
    void mergeKeepsTheOldRecords_data();
    void mergeKeepsTheOldRecords();
    void failedMergeRollsBack();
    void crcOverBlocksMatchesZlib();
    void parkedProjectAppliesAtStart_data();
    void parkedProjectAppliesAtStart();
    void parkingOnAFullDiskKeepsTheProject_data();
    void parkingOnAFullDiskKeepsTheProject();
    void refusedParkedProjectStaysPending();
    void firmwareVersionChecks_data();
    void firmwareVersionChecks();
    void versionTexts();
    void firmwareSignature_data();
    void firmwareSignature();

private:
    // Host path of a file in the running project. Without a name it is the directory itself with
    // its trailing slash. The name is simply appended, so "../default.new" reaches the directory
    // beside the project.
    QString project(const QString &name = QString()) const
    {
        return m_root->filePath(QStringLiteral("/home/velantra/default/") + name);
    }
    QString tmp(const QString &name = QString()) const { return m_root->filePath(QStringLiteral("/tmp/") + name); }
    std::unique_ptr<ProjectUpdate> makeUpdate(const LongVersionInfo &runtime);
    QString newDatabase(const QString &name, const QString &rows);

    // Recreated for each row. project() and tmp() dereference it, so neither may be called before
    // init() or after cleanup().
    std::unique_ptr<PanelRootDir> m_root;
    // Raised by the restart hook that makeUpdate() installs; an update given other hooks does not
    // count here.
    int m_restarts = 0;
    // "stop" and "restart", in the order the update asked for them.
    QStringList m_runtimeCalls;
};

// Runs before every test row, not just once per test function, so a row can rely on "old database"
// and "old screen" being in place whatever the row before it installed.
void tst_ProjectUpdate::init()
{
    m_root = std::make_unique<PanelRootDir>();
    QVERIFY(m_root->makeDir(QStringLiteral("/tmp")));
    // The running project, and a file beside it no archive may reach.
    QVERIFY(writeFile(project(QStringLiteral("runtime.db")), "old database"));
    QVERIFY(writeFile(project(QStringLiteral("screen.dat")), "old screen"));
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("/home/velantra/sentinel")), "sentinel"));
    m_restarts = 0;
    m_runtimeCalls.clear();
    UpdateServerState::setPendingUpdate(false);
    // A fixed figure keeps the result independent of the space left on the machine running the
    // tests. The "no room" row later replaces it with 0.
    UtilsHelper::setFreeSpaceForTest(1024 * 1024);
    UpdateServerState::setUpdateClearFlags(false, false);
}

// Runs after failed rows as well, so the static overrides do not leak into the next row when a
// check returns early.
void tst_ProjectUpdate::cleanup()
{
    UtilsHelper::setFreeSpaceForTest(-1);
    UpdateServerState::setGzmod(0);
    m_root.reset();
}

// The update gets panel paths such as /tmp/, not the host paths that project() and tmp() return.
// The hooks capture this object, so the returned update must not outlive it; the tests hold it in
// a local variable.
std::unique_ptr<ProjectUpdate> tst_ProjectUpdate::makeUpdate(const LongVersionInfo &runtime)
{
    auto update = std::make_unique<ProjectUpdate>(QStringLiteral("/tmp/"), QStringLiteral("/home/velantra/default/"));
    update->setRuntimeVersion(runtime);
    ProjectUpdate::Hooks hooks;
    hooks.restartRuntime = [this] {
        ++m_restarts;
        m_runtimeCalls << QStringLiteral("restart");
    };
    hooks.stopRuntime = [this] { m_runtimeCalls << QStringLiteral("stop"); };
    update->setHooks(hooks);
    return update;
}

// Builds a fresh database under /work and returns its path. The rows are run after the schema in
// the same script, which lets a caller drop a trigger or replace a table before inserting. A file
// left under the same name is removed first, because CREATE TABLE fails on a table that exists.
QString tst_ProjectUpdate::newDatabase(const QString &name, const QString &rows)
{
    const QString path = m_root->filePath(QStringLiteral("/work/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    sqliteQuery(path, QString::fromLatin1(kSchema) + rows);
    return path;
}

void tst_ProjectUpdate::versionForms_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("40 bytes") << 40;
    QTest::newRow("16 bytes") << 16;
    QTest::newRow("172 bytes") << 172;
}

void tst_ProjectUpdate::versionForms()
{
    QFETCH(int, form);
    const QString archive = m_root->filePath(QStringLiteral("/form.zip"));
    QVERIFY(makeArchive(archive, { QStringLiteral("--form"), QString::number(form), QStringLiteral("--version"),
                                   QStringLiteral("0.9.5.0"), QStringLiteral("--device-type"), QStringLiteral("7") }));
    SafeZipExtractor zip(archive);
    QVERIFY(zip.extractFile(QStringLiteral("version"), tmp(QStringLiteral("version"))));
    VersionFileRecord record;
    QVERIFY(VersionFileRecord::read(tmp(QStringLiteral("version")), &record));
    QCOMPARE(record.kind, quint32(1));
    QCOMPARE(record.deviceType(), 7);
    QCOMPARE(int(record.version.minor), 9);
    QCOMPARE(int(record.version.third), 5);
    // The record carries the CRC of runtime.db. Extracting the database and computing its CRC
    // separately shows that the field is read from the right place in each form.
    quint32 crc = 0;
    QVERIFY(zip.extractFile(QStringLiteral("runtime.db"), tmp(QStringLiteral("db"))));
    QVERIFY(ProjectUpdate::fileCrc32(tmp(QStringLiteral("db")), &crc));
    QCOMPARE(record.crc, crc);
    // A runtime of the same packed version and type takes it.
    QCOMPARE(makeUpdate(version(0, 9, 5, 0, 7))->checkZip(archive, ProjectUpdate::ProjectKind), 0);
}

void tst_ProjectUpdate::archiveChecks_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("result");
    const QString v = QStringLiteral("--version");
    QTest::newRow("accepted") << QStringList() << 0;
    // 204 is shared by several refusals: wrong kind, altered database, paths leading outside and
    // link entries. The code alone does not tell which check fired, so a new row should break just
    // one thing.
    QTest::newRow("firmware kind as project") << QStringList{ QStringLiteral("--kind"), QStringLiteral("2") } << 204;
    QTest::newRow("type 3 on type 2") << QStringList{ QStringLiteral("--device-type"), QStringLiteral("3") } << 206;
    // Same major, minor and third number, so the build decides: 80 is above the runtime's 76 and
    // is refused, while 70 in the next row is accepted.
    QTest::newRow("1.4.0.80 newer") << QStringList{ v, QStringLiteral("1.4.0.80") } << 205;
    QTest::newRow("1.4.0.70 older") << QStringList{ v, QStringLiteral("1.4.0.70") } << 0;
    // The minor number outranks the build: 3 is below 4, so the archive counts as older although
    // its build 100 is above 76.
    QTest::newRow("1.3.0.100 lower minor") << QStringList{ v, QStringLiteral("1.3.0.100") } << 0;
    // The major number has to be equal, not merely lower: 2 and 0 are both refused on a 1.x
    // runtime, whereas a lower minor number passes.
    QTest::newRow("2.0.0.1 other major") << QStringList{ v, QStringLiteral("2.0.0.1") } << 205;
    QTest::newRow("0.9.0.8 other major") << QStringList{ v, QStringLiteral("0.9.0.8") } << 205;
    QTest::newRow("marker, real record in newVersion") << QStringList{ QStringLiteral("--marker"), v, QStringLiteral("1.4.0.70") } << 0;
    QTest::newRow("marker, newer real record") << QStringList{ QStringLiteral("--marker"), v, QStringLiteral("1.4.0.80") } << 205;
    QTest::newRow("altered runtime.db") << QStringList{ QStringLiteral("--alter-db") } << 204;
    QTest::newRow("missing archive") << QStringList{ QStringLiteral("<none>") } << 203;
    QTest::newRow("no runtime.db") << QStringList{ QStringLiteral("--no-db") } << 207;
    QTest::newRow("no room") << QStringList{ QStringLiteral("--big"), QStringLiteral("blob.bin=3000000"), QStringLiteral("<full>") } << 401;
    QTest::newRow("../x") << QStringList{ QStringLiteral("--evil"), QStringLiteral("../../sentinel") } << 204;
    QTest::newRow("/etc/x") << QStringList{ QStringLiteral("--evil"), QStringLiteral("/etc/x") } << 204;
    // A link to the directory above the project would let a later entry write through it, so the
    // link entry itself is enough for a refusal.
    QTest::newRow("link entry") << QStringList{ QStringLiteral("--link"), QStringLiteral("escape=/home/velantra") } << 204;
}

// Runs the whole update for each row, then checks what must hold whatever the result and after
// that what depends on it.
void tst_ProjectUpdate::archiveChecks()
{
    QFETCH(QStringList, options);
    QFETCH(int, result);
    const QString archive = m_root->filePath(QStringLiteral("/disk/project.zip"));
    QDir().mkpath(QFileInfo(archive).absolutePath());
    // removeAll() returns how many entries it took out, so this one call both detects the
    // placeholder and keeps it from reaching the script.
    if (options.removeAll(QStringLiteral("<full>")))
        UtilsHelper::setFreeSpaceForTest(0);
    if (!options.contains(QStringLiteral("<none>")))
        QVERIFY(makeArchive(archive, options));
    auto update = makeUpdate(version(1, 4, 0, 76, 2));
    QCOMPARE(update->updateProject(archive), result);
    // Exactly one restart is expected for refusals too: the panel has to come back on its old
    // project when the archive is turned down.
    QCOMPARE(m_restarts, 1);
    QCOMPARE(UpdateServerState::gzmod(), 0);
    QCOMPARE(readAll(m_root->filePath(QStringLiteral("/home/velantra/sentinel"))), QByteArray("sentinel"));
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("/etc/x"))));
    // The staging directory beside the project must be gone after success and after failure alike.
    QVERIFY(!QFileInfo::exists(project(QStringLiteral("../default.new"))));
    // A refusal leaves the old files byte for byte. After an install, screen.dat has to be gone
    // because the archive does not bring one: the project directory is replaced as a whole, not
    // overlaid with the new files.
    if (result != 0) {
        QCOMPARE(readAll(project(QStringLiteral("runtime.db"))), QByteArray("old database"));
        QCOMPARE(readAll(project(QStringLiteral("screen.dat"))), QByteArray("old screen"));
    } else {
        QVERIFY(!QFileInfo::exists(project(QStringLiteral("screen.dat"))));
        QVERIFY(QFileInfo::exists(project(QStringLiteral("runtime.ini.upload"))));
    }
}

// Follows one accepted archive in detail: where its files end up, what is left beside the project
// and which flags its ini sets for the next start.
void tst_ProjectUpdate::installSwapsTheProject()
{
    const QString archive = m_root->filePath(QStringLiteral("/disk/project.zip"));
    QDir().mkpath(QFileInfo(archive).absolutePath());
    QVERIFY(makeArchive(archive, { QStringLiteral("--file"), QStringLiteral("pictures/a.png=new picture"),
                                   QStringLiteral("--file"), QStringLiteral("logo.hex=VLOG"),
                                   QStringLiteral("--ini"), QStringLiteral("ClearRw=true") }));
    // The recorder has to be in place before updateProject() runs, because its command lines are
    // the evidence that the logo was flashed once.
    RecordingCommandRunner commands;
    CommandRunner::setInstance(&commands);
    auto update = makeUpdate(version(1, 4, 0, 76, 2));
    QCOMPARE(update->updateProject(archive), 0);
    CommandRunner::setInstance(nullptr);
    // The boot logo went to the board (from the staged project), not into the project.
    QCOMPARE(commands.commandLines().filter(QStringLiteral("flash_logo")).size(), 1);
    QVERIFY(!QFileInfo::exists(project(QStringLiteral("logo.hex"))));
    QCOMPARE(readAll(project(QStringLiteral("pictures/a.png"))), QByteArray("new picture"));
    QCOMPARE(readAll(project(QStringLiteral("runtime.ini.bk"))), readAll(project(QStringLiteral("runtime.ini"))));
    QVERIFY(!QFileInfo::exists(project(QStringLiteral("screen.dat"))));
    // entryList() sorts by name, so the expected order is fixed. Only the project and the sentinel
    // may remain; a leftover staging or backup directory would show up here as a third entry.
    const QStringList beside = QDir(m_root->filePath(QStringLiteral("/home/velantra"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(beside, QStringList({ QStringLiteral("default"), QStringLiteral("sentinel") }));
    // The restart that follows clears the retained data.
    QVERIFY(UpdateServerState::clearRetainData());
    // The ini asks for ClearRw alone, so the flag for the logs has to stay false, as init() set
    // it.
    QVERIFY(!UpdateServerState::clearLogs());
    QCOMPARE(m_restarts, 1);
}

// The column holds SQL that runs between the schema and the inserts. Empty keeps the eight-column
// Users table; the other row swaps in a table without Comment, UserGrade and PasswdChangeable, so
// the merge has to cope with columns the old side lacks.
void tst_ProjectUpdate::mergeKeepsTheOldRecords_data()
{
    QTest::addColumn<QString>("oldUsersTable");
    QTest::newRow("eight-column users")
        << QStringLiteral("");
    QTest::newRow("five-column users")
        << QStringLiteral("DROP TABLE Users; CREATE TABLE Users (Id INTEGER PRIMARY KEY, Name TEXT, Password TEXT, "
                          "GroupNumber INTEGER, LogoffTime INTEGER);");
}

void tst_ProjectUpdate::mergeKeepsTheOldRecords()
{
    QFETCH(QString, oldUsersTable);
    // The trigger goes first because dropping Users would take it along and a later DROP TRIGGER
    // would then fail. Without it the names stay as written; with it 'anna' would become 'anna1'.
    // The insert names just the five columns that both layouts have.
    const QString oldDb = newDatabase(QStringLiteral("old.db"), QStringLiteral("DROP TRIGGER insert_user_name;") + oldUsersTable
        + QStringLiteral("INSERT INTO Users (Id, Name, Password, GroupNumber, LogoffTime) VALUES "
                         "(0, 'oldadmin', 'pbkdf2-sha256$1$a$b$n', 1, 5), (1, 'anna', 'pbkdf2-sha256$2$c$d$a', 2, 5), (2, 'otto', '', 2, 5);"
                         "INSERT INTO PeripheralUsers VALUES (1, 1, 'f1', 'd1', 'd2');"
                         "INSERT INTO Groups VALUES (1, 'old group');"
                         "INSERT INTO Authorizations VALUES (1, 77);"
                         "INSERT INTO DataRecords VALUES (1, 1, 'old batch', x'0102');"));
    // The rows are chosen to collide and to differ: user 0 exists on both sides, user 5 and group
    // 9 only here. The trigger is missing from this database before the merge, which makes its
    // presence afterwards the work of the merge.
    const QString newDb = newDatabase(QStringLiteral("new.db"), QStringLiteral(
        "DROP TRIGGER insert_user_name;"
        "INSERT INTO Users (Id, Name, Password) VALUES (0, 'admin', ''), (5, 'newuser', '');"
        "INSERT INTO Groups VALUES (9, 'new group');"
        "INSERT INTO DataRecords VALUES (3, 1, 'new batch', x'03');"));
    // The new database comes first and is changed in place; every query below reads it.
    KeptTablesMerge merge(newDb, oldDb);
    QVERIFY2(merge.run(true, true), qPrintable(merge.errorString()));
    // User 0 stays the new project's admin, so oldadmin and its password are not carried over.
    // Users 1 and 2 come from the old database and newuser, id 5, is gone. The highest id is
    // therefore 2, which is why the user inserted at the end gets id 3 and the name 'x3'.
    QCOMPARE(sqliteQuery(newDb, QStringLiteral("SELECT Id, Name, Password FROM Users ORDER BY Id")),
             QStringLiteral("0|admin|\n1|anna|pbkdf2-sha256$2$c$d$a\n2|otto|"));
    // These tables are taken over whole rather than combined: group 9 and the new batch must not
    // appear next to the old rows.
    QCOMPARE(sqliteQuery(newDb, QStringLiteral("SELECT * FROM PeripheralUsers")), QStringLiteral("1|1|f1|d1|d2"));
    QCOMPARE(sqliteQuery(newDb, QStringLiteral("SELECT * FROM Groups")), QStringLiteral("1|old group"));
    QCOMPARE(sqliteQuery(newDb, QStringLiteral("SELECT * FROM Authorizations")), QStringLiteral("1|77"));
    QCOMPARE(sqliteQuery(newDb, QStringLiteral("SELECT Name FROM DataRecords")), QStringLiteral("old batch"));
    // The trigger is back: a new user's name gets its id.
    QCOMPARE(sqliteQuery(newDb, QStringLiteral("INSERT INTO Users (Name) VALUES ('x'); SELECT Name FROM Users WHERE Id = 3")),
             QStringLiteral("x3"));
}

// Makes the merge fail on DataRecords while the old Users table is usable, to show that a merge
// does not stop halfway. The install itself still takes place.
void tst_ProjectUpdate::failedMergeRollsBack()
{
    // An old DataRecords without the columns the new project's recipes read.
    const QString oldDb = newDatabase(QStringLiteral("old.db"), QStringLiteral(
        "INSERT INTO Users (Id, Name) VALUES (1, 'anna');"
        "DROP TABLE DataRecords; CREATE TABLE DataRecords (Something TEXT);"));
    // init() has already put a placeholder there, and QFile::copy() refuses to overwrite an
    // existing file.
    QFile::remove(project(QStringLiteral("runtime.db")));
    QVERIFY(QFile::copy(oldDb, project(QStringLiteral("runtime.db"))));
    const QString newDb = newDatabase(QStringLiteral("new.db"), QStringLiteral(
        "DROP TRIGGER insert_user_name;"
        "INSERT INTO Users (Id, Name, Password) VALUES (0, 'admin', ''), (5, 'newuser', '');"
        "INSERT INTO DataRecords VALUES (3, 1, 'new batch', x'03');"));
    const QString archive = m_root->filePath(QStringLiteral("/disk/project.zip"));
    QDir().mkpath(QFileInfo(archive).absolutePath());
    QVERIFY(makeArchive(archive, { QStringLiteral("--db"), newDb, QStringLiteral("--ini"), QStringLiteral("RetainRecord=true"),
                                   QStringLiteral("--ini"), QStringLiteral("RetainRecipe=true") }));
    auto update = makeUpdate(version(1, 4, 0, 76, 2));
    // Unlike the refusals, this non-zero result comes with the new project installed; the caller
    // learns only that the old records were not taken over.
    QCOMPARE(update->updateProject(archive), int(ProjectUpdate::MergeFailed));
    const QString installed = project(QStringLiteral("runtime.db"));
    // Both tables hold exactly what the archive brought. If the changes to Users were not undone
    // when DataRecords failed, anna would be listed here.
    QCOMPARE(sqliteQuery(installed, QStringLiteral("SELECT Id, Name FROM Users ORDER BY Id")), QStringLiteral("0|admin\n5|newuser"));
    QCOMPARE(sqliteQuery(installed, QStringLiteral("SELECT Name FROM DataRecords")), QStringLiteral("new batch"));
    // The old database is kept beside the new one, so its records are not lost. The name is
    // 'anna1' because the trigger was still active when the row was inserted: 'anna' followed by
    // row id 1.
    QCOMPARE(sqliteQuery(project(QStringLiteral("runtime.db.kept")), QStringLiteral("SELECT Name FROM Users")),
             QStringLiteral("anna1"));
}

void tst_ProjectUpdate::crcOverBlocksMatchesZlib()
{
    // 250 000 bytes: two whole blocks and a short last one.
    QByteArray bytes(250000, Qt::Uninitialized);
    // i * 7 alone repeats every 256 bytes. The shifted term changes the pattern every 512 bytes
    // (byte 0 is 0, byte 512 is 3584 + 1, which is 1 in a char), so blocks that were skipped,
    // repeated or swapped do not all look alike.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + (i >> 9));
    QVERIFY(writeFile(tmp(QStringLiteral("blob")), bytes));
    quint32 crc = 0;
    QVERIFY(ProjectUpdate::fileCrc32(tmp(QStringLiteral("blob")), &crc));
    QProcess python;
    // Python's zlib serves as an independent reference. It prints an unsigned decimal number and a
    // newline, hence the comparison as text after trimming.
    python.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"), QStringLiteral("import sys,zlib;print(zlib.crc32(open(sys.argv[1],'rb').read()))"),
                   tmp(QStringLiteral("blob")) });
    QVERIFY(python.waitForFinished(20000));
    QCOMPARE(QString::number(crc), QString::fromLatin1(python.readAllStandardOutput()).trimmed());
    // A file that cannot be read is reported through the return value, so callers must test it
    // before using the CRC.
    QVERIFY(!ProjectUpdate::fileCrc32(tmp(QStringLiteral("none")), &crc));
}

void tst_ProjectUpdate::parkedProjectAppliesAtStart_data()
{
    QTest::addColumn<bool>("ramFileSystem");
    QTest::newRow("flash board") << false;
    QTest::newRow("RAM file system") << true;
}

// Takes an archive through both halves of a deferred update: handing it over while the project
// runs, then applying it as at the next start. The empty file /etc/HMI_NEWFS selects the RAM file
// system case.
void tst_ProjectUpdate::parkedProjectAppliesAtStart()
{
    QFETCH(bool, ramFileSystem);
    if (ramFileSystem)
        QVERIFY(writeFile(m_root->filePath(QStringLiteral("/etc/HMI_NEWFS")), ""));
    // A disk's archive whose name a shell would have split.
    const QString archive = m_root->filePath(QStringLiteral("/mnt/udisk/a'b.zip"));
    QDir().mkpath(QFileInfo(archive).absolutePath());
    QVERIFY(makeArchive(archive, { QStringLiteral("--file"), QStringLiteral("screen.dat=parked screen") }));
    QVERIFY(PendingProjects::handOverProjectArchive(archive));
    // With the RAM file system the archive is parked inside the project directory, the very
    // directory the install replaces; otherwise it goes to /logs.
    const QString parked = ramFileSystem ? project(QStringLiteral("project.zip")) : m_root->filePath(QStringLiteral("/logs/project.zip"));
    QCOMPARE(readAll(parked), readAll(archive));
    // Parking leaves the running project as it is until the next start.
    QCOMPARE(readAll(project(QStringLiteral("screen.dat"))), QByteArray("old screen"));
    auto update = makeUpdate(version(1, 4, 0, 76, 2));
    QCOMPARE(PendingProjects::applyPendingProject(*update), 0);
    QCOMPARE(readAll(project(QStringLiteral("screen.dat"))), QByteArray("parked screen"));
    QVERIFY(!QFileInfo::exists(parked));
    // The runtime that came up on the old project is stopped first.
    QCOMPARE(m_runtimeCalls, QStringList({ QStringLiteral("stop"), QStringLiteral("restart") }));
    // Success clears the flag and, as checked above, removes the parked archive; otherwise the
    // same project would be applied again at every start.
    QVERIFY(!UpdateServerState::pendingUpdate());
    // Nothing parked: nothing done.
    QCOMPARE(PendingProjects::applyPendingProject(*update), -1);
    QCOMPARE(PendingProjects::applyPendingNetworkProject(*update), -1);
}

void tst_ProjectUpdate::parkingOnAFullDiskKeepsTheProject_data()
{
    QTest::addColumn<bool>("ramFileSystem");
    QTest::newRow("flash board") << false;
    QTest::newRow("RAM file system") << true;
}

// Simulates a disk that fills up during the copy by limiting the file size of this process. The
// earlier parked archive and the running project must both survive the failed hand-over.
void tst_ProjectUpdate::parkingOnAFullDiskKeepsTheProject()
{
    QFETCH(bool, ramFileSystem);
    if (ramFileSystem)
        QVERIFY(writeFile(m_root->filePath(QStringLiteral("/etc/HMI_NEWFS")), ""));
    const QString parked = ramFileSystem ? project(QStringLiteral("project.zip")) : m_root->filePath(QStringLiteral("/logs/project.zip"));
    // An archive parked before, and a new one too large for the room left.
    QVERIFY(writeFile(parked, "parked before"));
    const QString archive = m_root->filePath(QStringLiteral("/mnt/udisk/big.zip"));
    QVERIFY(writeFile(archive, QByteArray(256 * 1024, 'z')));
    // The archive is 256 KiB and the limit 64 KiB, so the copy fails partway. It has to be written
    // before the limit applies. Lowering just the soft limit allows it to be raised again
    // afterwards.
    rlimit old {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // code under test can handle.
    const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is stored and checked later, because a failing QVERIFY returns at once and would
    // leave the size limit in force for the remaining tests.
    const bool done = PendingProjects::handOverProjectArchive(archive);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &old), 0);
    ::signal(SIGXFSZ, oldHandler);

    QVERIFY(!done);
    QCOMPARE(readAll(project(QStringLiteral("runtime.db"))), QByteArray("old database"));
    QCOMPARE(readAll(project(QStringLiteral("screen.dat"))), QByteArray("old screen"));
    QCOMPARE(readAll(parked), QByteArray("parked before"));
    // No partial copy may stay behind; together with the unchanged earlier archive this shows that
    // the new one does not overwrite it directly.
    QVERIFY(!QFileInfo::exists(parked + QStringLiteral(".part")));
    QVERIFY(!QFileInfo::exists(project(QStringLiteral("New_Ramfs_UpdatePro"))));
}

void tst_ProjectUpdate::refusedParkedProjectStaysPending()
{
    // A parked project the update refuses: the old project runs on, the
    // upload archive is made again, and the pending flag stays until an
    // update succeeds.
    const QString archive = m_root->filePath(QStringLiteral("/mnt/udisk/newer.zip"));
    QDir().mkpath(QFileInfo(archive).absolutePath());
    QVERIFY(makeArchive(archive, { QStringLiteral("--version"), QStringLiteral("1.4.0.80") }));
    QVERIFY(PendingProjects::handOverProjectArchive(archive));
    auto update = makeUpdate(version(1, 4, 0, 76, 2));
    // Counts the calls of the function passed to applyPendingProject(), which is expected to run
    // once after the refusal. The refusal itself is 205, as build 80 is above the runtime's 76.
    int remade = 0;
    QCOMPARE(PendingProjects::applyPendingProject(*update, [&remade] { ++remade; }), 205);
    QCOMPARE(remade, 1);
    QVERIFY(UpdateServerState::pendingUpdate());
    // No "stop" here, in contrast to the accepted project: the refusal comes before the runtime is
    // stopped, and only the restart is asked for.
    QCOMPARE(m_runtimeCalls, QStringList({ QStringLiteral("restart") }));
    QCOMPARE(readAll(project(QStringLiteral("screen.dat"))), QByteArray("old screen"));
    // The refused archive is removed although the pending flag stays set, so the flag does not
    // prove that an archive is still waiting.
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("/logs/project.zip"))));
}

// Each row is a JSON object placed under the "archive" key of the builder's description. Keys left
// out take the builder's defaults, which is why the rows name just what they change.
void tst_ProjectUpdate::builderArchivesInstall_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<int>("result");
    QTest::newRow("long form") << QByteArray(R"({ "form": 40, "version": "1.4.0.70" })") << 0;
    QTest::newRow("behind the marker") << QByteArray(R"({ "version": "1.4.0.76", "marker": true })") << 0;
    // The short forms carry no major number: projects older than the 1.x runtimes.
    QTest::newRow("short form") << QByteArray(R"({ "form": 16, "version": "0.9.0.8" })") << 205;
    QTest::newRow("newer than the runtime") << QByteArray(R"({ "version": "1.4.0.80" })") << 205;
    QTest::newRow("other panel model") << QByteArray(R"({ "deviceType": 3 })") << 206;
    QTest::newRow("wrong CRC") << QByteArray(R"({ "crc": 1 })") << 204;
}

// Checks that the real builder and the update agree on the archive format, where the other tests
// use the Python script. The builder is found through the PANEL_TEST_BIN environment variable,
// which must be set.
void tst_ProjectUpdate::builderArchivesInstall()
{
    QFETCH(QByteArray, archive);
    QFETCH(int, result);
    const QString work = m_root->filePath(QStringLiteral("/work"));
    QDir().mkpath(work);
    QFile description(work + QStringLiteral("/project.json"));
    QVERIFY(description.open(QIODevice::WriteOnly));
    // The fragment completes the outer object: the "wrong CRC" row ends in "archive": { "crc": 1
    // }}.
    description.write(R"({ "users": { "list": [ { "id": 1, "name": "admin", "password": "1" } ] }, "archive": )" + archive + "}");
    // Closing flushes the buffered text; the builder is another process and would otherwise read
    // an incomplete file.
    description.close();
    const QString zip = work + QStringLiteral("/project.zip");
    QProcess builder;
    builder.setProcessChannelMode(QProcess::ForwardedChannels);
    builder.start(qEnvironmentVariable("PANEL_TEST_BIN") + QStringLiteral("/ProjectBuilder"),
                  { QStringLiteral("--archive"), zip, description.fileName(), work + QStringLiteral("/built") });
    QVERIFY(builder.waitForFinished(30000) && builder.exitCode() == 0);
    auto update = makeUpdate(version(1, 4, 0, 76, 2));
    QCOMPARE(update->updateProject(zip), result);
    if (result == 0)
        QCOMPARE(readAll(project(QStringLiteral("runtime.db"))), readAll(work + QStringLiteral("/built/runtime.db")));
    else
        QCOMPARE(readAll(project(QStringLiteral("runtime.db"))), QByteArray("old database"));
}

// "asked" is the number of questions put to the operator and "patch" the expected firmwarePatch()
// value. "runtime" holds the four version numbers of the running firmware.
void tst_ProjectUpdate::firmwareVersionChecks_data()
{
    QTest::addColumn<QString>("archiveVersion");
    QTest::addColumn<bool>("operatorSays");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("patch");
    QTest::addColumn<QList<int>>("runtime");
    const QList<int> current{ 1, 4, 0, 76 };
    QTest::newRow("newer firmware") << "1.4.0.80" << false << 0 << 0 << false << current;
    QTest::newRow("reduction to 1.2.0.20 accepted") << "1.2.0.20" << true << 0 << 1 << true << current;
    QTest::newRow("reduction to 1.2.0.40 accepted") << "1.2.0.40" << true << 0 << 1 << false << current;
    QTest::newRow("reduction refused") << "1.2.0.20" << false << 205 << 1 << false << current;
    QTest::newRow("below the lowest accepted") << "0.9.0.0" << true << 205 << 0 << false << current;
    // From 0.9.0.4 a reduction is forced first, then confirmed.
    QTest::newRow("forced from 0.9.0.4 refused") << "0.9.0.2" << false << 205 << 1 << false << QList<int>{ 0, 9, 0, 4 };
    // Accepting takes two questions; in the row above, the first "no" already ends the check, so
    // just one is counted.
    QTest::newRow("forced from 0.9.0.4 accepted") << "0.9.0.2" << true << 0 << 2 << false << QList<int>{ 0, 9, 0, 4 };
}

// Calls checkZip() directly, so nothing is installed and the outcome is visible in the return
// code, the questions, the patch flag and the extracted entry.
void tst_ProjectUpdate::firmwareVersionChecks()
{
    QFETCH(QString, archiveVersion);
    QFETCH(bool, operatorSays);
    QFETCH(int, result);
    QFETCH(int, asked);
    QFETCH(bool, patch);
    QFETCH(QList<int>, runtime);
    const QString archive = tmp(QStringLiteral("firmware.zip"));
    QVERIFY(makeArchive(archive, { QStringLiteral("--kind"), QStringLiteral("2"), QStringLiteral("--version"), archiveVersion }));
    auto update = makeUpdate(version(runtime[0], runtime[1], runtime[2], runtime[3], 2));
    int questions = 0;
    // A fresh set of hooks replaces the one from makeUpdate(), so restarts are not counted in this
    // test. The lambda refers to local variables, which is fine as long as the check runs within
    // this function.
    ProjectUpdate::Hooks hooks;
    hooks.ask = [&](const QString &) {
        ++questions;
        return operatorSays;
    };
    update->setHooks(hooks);
    QCOMPARE(update->checkZip(archive, ProjectUpdate::FirmwareKind), result);
    QCOMPARE(questions, asked);
    // The operator's message names both versions.
    const QString running = QStringLiteral("%1.%2.%3.%4").arg(runtime[0]).arg(runtime[1]).arg(runtime[2]).arg(runtime[3]);
    QCOMPARE(HMIMetaInfo::getProjectAndFrimwareVersion(), (QStringList{ archiveVersion, running }));
    QCOMPARE(update->firmwarePatch(), patch);
    // The checked entry stays extracted for the firmware update.
    QCOMPARE(QFileInfo::exists(tmp(QStringLiteral("firmware"))), result == 0);
    // The check alone never touches the running project.
    QCOMPARE(readAll(project(QStringLiteral("runtime.db"))), QByteArray("old database"));
}

void tst_ProjectUpdate::versionTexts()
{
    LongVersionInfo old{ 0, 9, 0, 4 };
    old.extra = 5;
    // The extra number is appended after a dash when it is set; the next line shows the text
    // without a suffix when it is left at its default.
    QCOMPARE(UtilsHelper::versionToString(old), QStringLiteral("0.9.0.4-5"));
    QCOMPARE(UtilsHelper::versionToString(LongVersionInfo{ 0, 9, 0, 8 }), QStringLiteral("0.9.0.8"));
    // A type no panel has takes any firmware from 0.9.0.1 on.
    QCOMPARE(HMIMetaInfo::exReducedLowerVersion(250), (LongVersionInfo{ 0, 9, 0, 1 }));
    QCOMPARE(HMIMetaInfo::exReducedLowerVersion(2), (LongVersionInfo{ 0, 9, 0, 1 }));
}

// The archive is made with the maker's private key in every row; panelKey picks the public key
// installed on the panel, and an empty name installs none.
void tst_ProjectUpdate::firmwareSignature_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("panelKey");
    QTest::addColumn<int>("result");
    QTest::newRow("signed") << QStringList() << "maker" << 0;
    QTest::newRow("unsigned") << QStringList{ QStringLiteral("--unsigned") } << "maker" << 204;
    QTest::newRow("signed by another key") << QStringList() << "other" << 204;
    QTest::newRow("entry changed after signing") << QStringList{ QStringLiteral("--alter"), QStringLiteral("update.sh") } << "maker" << 204;
    // The signed entries are all unchanged here, so the signature has to cover the set of entries
    // and not just their contents.
    QTest::newRow("entry added after signing") << QStringList{ QStringLiteral("--extra"), QStringLiteral("evil.sh") } << "maker" << 204;
    QTest::newRow("no key on the panel") << QStringList() << "" << 204;
}

// Generates two key pairs per row, installs at most one public key and checks a firmware archive
// against it.
void tst_ProjectUpdate::firmwareSignature()
{
    QFETCH(QStringList, options);
    QFETCH(QString, panelKey);
    QFETCH(int, result);
    const QString keys = m_root->filePath(QStringLiteral("/keys"));
    QDir().mkpath(keys);
    for (const QString &name : { QStringLiteral("maker"), QStringLiteral("other") }) {
        // The private key must exist before the next command, which derives the public half from
        // it. openssl is looked up in PATH.
        QVERIFY(QProcess::execute(QStringLiteral("openssl"), { QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                              QStringLiteral("ed25519"), QStringLiteral("-out"),
                                                              keys + QLatin1Char('/') + name + QStringLiteral(".pem") }) == 0);
        QVERIFY(QProcess::execute(QStringLiteral("openssl"), { QStringLiteral("pkey"), QStringLiteral("-in"),
                                                              keys + QLatin1Char('/') + name + QStringLiteral(".pem"),
                                                              QStringLiteral("-pubout"), QStringLiteral("-out"),
                                                              keys + QLatin1Char('/') + name + QStringLiteral(".pub") }) == 0);
    }
    if (!panelKey.isEmpty()) {
        // QFile::copy() does not create directories, so /etc has to be made first in the fresh
        // root.
        QDir().mkpath(m_root->filePath(QStringLiteral("/etc")));
        QVERIFY(QFile::copy(keys + QLatin1Char('/') + panelKey + QStringLiteral(".pub"), m_root->filePath(QStringLiteral("/etc/firmware.pub"))));
    }
    const QString archive = tmp(QStringLiteral("firmware.zip"));
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedChannels);
    maker.start(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_FIRMWARE_MAKER), archive, QStringLiteral("--key"),
                                                                  keys + QStringLiteral("/maker.pem") } + options);
    QVERIFY(maker.waitForFinished(30000) && maker.exitCode() == 0);
    // Taken after the archive is written, so firmware.zip is part of both listings and any further
    // file would be a trace of the check.
    const QStringList before = QDir(tmp()).entryList(QDir::Files);
    FirmwareSignature signature;
    QCOMPARE(signature.check(archive), result);
    // Nothing of the archive was extracted to find out.
    QCOMPARE(QDir(tmp()).entryList(QDir::Files), before);
}

// Provides main() with a QCoreApplication, so the tests need no display. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ProjectUpdate)
#include "tst_ProjectUpdate.moc"
