/*
 * Checks that an exported file, and the folders above it up to a limit, get a modification time of
 * the current time plus the offset from the time zone file. Files are built below a fresh
 * temporary root, and the times read back from disk are compared with expectedStamp within 2
 * seconds. Folders that the walk must not reach are first set to an old time and must still show
 * it afterwards. The clock of UtilsHelper is shifted for each test, so a time taken from the
 * kernel cannot pass for the right one.
 */
#include "ExportFileTime.h"
#include "CommandRunner.h"
#include "CsvOutputFile.h"
#include "PanelRootDir.h"
#include "RecordingCommandRunner.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr qint64 kOldTime = 978307200; // 2001-01-01 00:00:00 UTC
// Three days is far more than the largest zone offset used here (8 hours) plus the 2 seconds
// allowed, so the two clocks cannot be confused.
constexpr qint64 kClockShiftMs = -3LL * 24 * 3600 * 1000;

// Looks at the entry itself, not at the target of a link. A missing path gives -1, which matches
// neither an expected stamp nor kOldTime.
qint64 modificationTime(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return info.st_mtim.tv_sec;
}

// Call it after the folder's content has been made: creating an entry sets the folder's time to
// now and would undo this.
void setOldTime(const QString &path)
{
    struct timespec times[2] = { { static_cast<time_t>(kOldTime), 0 }, { static_cast<time_t>(kOldTime), 0 } };
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Qt Test calls init and cleanup around each row of a data-driven test too, so no row sees the
// files of another; the "no file" row depends on that.
class tst_ExportFileTime : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void zoneOffset_data();
    void zoneOffset();
    void walkOnMediumEndsBelowMountPoint_data();
    void walkOnMediumEndsBelowMountPoint();
    void flashWalkEndsAtExportRoot();
    void flashWithoutRootStampsPathAlone();
    void removedFileChangesNothing();
    void quoteInNameRunsNoCommand();
    void exportFolderStampedWhileWritten();

private:
    // The offset is added to the epoch seconds, so the stamp read as UTC shows local time: 12:00
    // UTC with UTC+08:00 gives 20:00.
    qint64 expectedStamp(qint64 zoneSeconds) const
    {
        return UtilsHelper::getCurrentDateTime().toSecsSinceEpoch() + zoneSeconds;
    }

    PanelRootDir *m_root = nullptr;
};

void tst_ExportFileTime::init()
{
    m_root = new PanelRootDir;
    QVERIFY(m_root->isValid());
    UtilsHelper::setTestClockOffset(kClockShiftMs);
}

void tst_ExportFileTime::cleanup()
{
    UtilsHelper::setTestClockOffset(0);
    delete m_root;
    m_root = nullptr;
}

void tst_ExportFileTime::zoneOffset_data()
{
    QTest::addColumn<QByteArray>("file"); // "/etc/timezone"; "-": no file
    QTest::addColumn<qint64>("offset");

    QTest::newRow("east") << QByteArray("export TZ='UTC+08:00'\n") << qint64(8 * 3600);
    // The sign covers the minutes too: -(5 h 30 min) = -19800 seconds.
    QTest::newRow("west with minutes") << QByteArray("export TZ='UTC-05:30'\n") << qint64(-(5 * 3600 + 30 * 60));
    QTest::newRow("blanks removed") << QByteArray("TZ=' UTC + 02 : 00 '") << qint64(2 * 3600);
    QTest::newRow("last TZ counts") << QByteArray("TZ='UTC+01:00'\nTZ='UTC+03:00'\n") << qint64(3 * 3600);
    // The length is given because the text would otherwise end at the NUL: 14 + 1 + 14 characters
    // and the closing NUL make 30.
    QTest::newRow("text after NUL ignored") << QByteArray("TZ='UTC+04:00'\0TZ='UTC+09:00'", 30) << qint64(4 * 3600);
    // Without minutes the text is not accepted, and the offset falls back to 0 as it does for a
    // zone name or a missing file.
    QTest::newRow("hours only") << QByteArray("export TZ='UTC+8'\n") << qint64(0);
    QTest::newRow("zone name") << QByteArray("Asia/Shanghai\n") << qint64(0);
    QTest::newRow("no file") << QByteArray("-") << qint64(0);
}

void tst_ExportFileTime::zoneOffset()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, offset);
    if (file != "-")
        QVERIFY(writeFile(m_root->filePath(QStringLiteral("/etc/timezone")), file));
    QCOMPARE(exportTimeZoneOffset(exportTimeZoneText()), offset);

    const QString exported = m_root->filePath(QStringLiteral("/mnt/udisk/LogRecord/Tank_local_2024-05-01.csv"));
    QVERIFY(writeFile(exported, "x\n"));
    const qint64 expected = expectedStamp(offset);
    QVERIFY(fixExportFileTime(exported, true));
    QVERIFY(qAbs(modificationTime(exported) - expected) <= 2);
}

void tst_ExportFileTime::walkOnMediumEndsBelowMountPoint_data()
{
    QTest::addColumn<QString>("mount");
    QTest::addColumn<QString>("relative"); // below the mount point
    QTest::addColumn<int>("folders");      // folders stamped above the file

    QTest::newRow("USB, two folders") << "/mnt/udisk" << "LogRecord/Export/Tank_local_2024-05-01.csv" << 2;
    QTest::newRow("SD card, file alone") << "/mnt/sdcard" << "Tank_sd_shift1.csv" << 0;
}

void tst_ExportFileTime::walkOnMediumEndsBelowMountPoint()
{
    QFETCH(QString, mount);
    QFETCH(QString, relative);
    QFETCH(int, folders);
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("/etc/timezone")), "export TZ='UTC+08:00'\n"));
    const QString mountPath = m_root->filePath(mount);
    const QString file = mountPath + QLatin1Char('/') + relative;
    QVERIFY(writeFile(file, "x\n"));
    setOldTime(mountPath);
    setOldTime(m_root->path());

    const qint64 expected = expectedStamp(8 * 3600);
    // an export root on a medium does not shorten the walk to the mount point
    QVERIFY(fixExportFileTime(file, true, QFileInfo(file).absolutePath()));
    QString current = file;
    // Level 0 is the file. In the USB row levels 1 and 2 are Export and LogRecord; current then
    // stands at the mount point, which has to keep its old time.
    for (int level = 0; level <= folders; ++level) {
        QVERIFY2(qAbs(modificationTime(current) - expected) <= 2, qPrintable(current));
        current = QFileInfo(current).absolutePath();
    }
    QCOMPARE(current, mountPath);
    QCOMPARE(modificationTime(mountPath), kOldTime);
    QCOMPARE(modificationTime(m_root->path()), kOldTime);
}

void tst_ExportFileTime::flashWalkEndsAtExportRoot()
{
    const QString exportRoot = m_root->filePath(QStringLiteral("/home/velantra/data/exports"));
    const QString file = exportRoot + QStringLiteral("/Tank/Tank_local_x.csv");
    QVERIFY(writeFile(file, "x\n"));
    const QString above = QFileInfo(exportRoot).absolutePath();
    setOldTime(above);

    const qint64 expected = expectedStamp(0);
    QVERIFY(fixExportFileTime(file, true, exportRoot));
    QVERIFY(qAbs(modificationTime(file) - expected) <= 2);
    QVERIFY(qAbs(modificationTime(exportRoot + QStringLiteral("/Tank")) - expected) <= 2);
    // On flash the limit itself is stamped, unlike a mount point; the folder above it stays as it
    // was.
    QVERIFY(qAbs(modificationTime(exportRoot) - expected) <= 2);
    QCOMPARE(modificationTime(above), kOldTime);
}

void tst_ExportFileTime::flashWithoutRootStampsPathAlone()
{
    const QString file = m_root->filePath(QStringLiteral("/home/velantra/data/Tank.csv"));
    QVERIFY(writeFile(file, "x\n"));
    const QString folder = QFileInfo(file).absolutePath();
    setOldTime(folder);

    // With no export root there is no limit for a walk, so the folder is left alone.
    QVERIFY(fixExportFileTime(file, true));
    QVERIFY(qAbs(modificationTime(file) - expectedStamp(0)) <= 2);
    QCOMPARE(modificationTime(folder), kOldTime);
}

void tst_ExportFileTime::removedFileChangesNothing()
{
    const QString folder = m_root->filePath(QStringLiteral("/mnt/udisk/LogRecord"));
    QVERIFY(QDir().mkpath(folder));
    setOldTime(folder);
    const QString file = folder + QStringLiteral("/gone.csv");

    // The call must fail without creating the file, since a new entry would also change the
    // folder's time.
    QVERIFY(!fixExportFileTime(file, true));
    QVERIFY(!fixExportFileTime(QString(), true));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(modificationTime(folder), kOldTime);
}

void tst_ExportFileTime::quoteInNameRunsNoCommand()
{
    RecordingCommandRunner recorder;
    CommandRunner::setInstance(&recorder);
    const QString folder = m_root->filePath(QStringLiteral("/mnt/udisk/it's"));
    // Inside a single-quoted shell argument the quote would end the text, and the part after the
    // semicolon would run as a command.
    const QString file = folder + QStringLiteral("/a'b; rm -rf x.csv");
    QVERIFY(writeFile(file, "x\n"));

    const qint64 expected = expectedStamp(0);
    // The result is kept and checked only after the recorder is taken out, because a failing check
    // returns at once and the recorder dies with the function.
    const bool stamped = fixExportFileTime(file, true);
    CommandRunner::setInstance(nullptr);
    QVERIFY(stamped);
    QVERIFY(qAbs(modificationTime(file) - expected) <= 2);
    QVERIFY(qAbs(modificationTime(folder) - expected) <= 2);
    QVERIFY(recorder.calls().isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList { QStringLiteral("a'b; rm -rf x.csv") });
}

void tst_ExportFileTime::exportFolderStampedWhileWritten()
{
    QVERIFY(writeFile(m_root->filePath(QStringLiteral("/etc/timezone")), "export TZ='UTC+01:00'\n"));
    const QString folder = m_root->filePath(QStringLiteral("/mnt/udisk/LogRecord"));
    QVERIFY(QDir().mkpath(folder));
    setOldTime(folder);
    CsvOutputFile out(QStringLiteral("UTF-8"), folder);
    // Creating a file in the folder sets the folder to the kernel's time, so the stamp has to come
    // after that step.
    QVERIFY(out.open(folder + QStringLiteral("/Tank_udisk_x.csv")));
    // Listed before the export ends: the panel's local time, not the kernel's.
    QVERIFY(qAbs(modificationTime(folder) - expectedStamp(3600)) <= 2);
    out.writeLine(QStringLiteral("x"));
    QVERIFY(out.close());
    QVERIFY(qAbs(modificationTime(folder) - expectedStamp(3600)) <= 2);
}

QTEST_GUILESS_MAIN(tst_ExportFileTime)
#include "tst_ExportFileTime.moc"
