/*
 * Checks the disk tree's model against a small real folder tree: which names it lists, that it
 * refuses edits and drops, and how it shows modification times. init() builds the tree anew for
 * each test, with one link leading off the disk and one staying on it. QFileSystemModel reads
 * folders in a background thread, so tests go through loadedNames() to wait for the rows before
 * they look at an index.
 */
#include "FileSystemModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

#include <ctime>

// The disk tree's model: what it lists and that it changes nothing.
class tst_FileSystemModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void listsFoldersAndFilesButNoLinks();
    void changesNothing();
    void dateModifiedAsStamped_data();
    void dateModifiedAsStamped();

private:
    // Loads one folder and returns its names sorted, so that the model's own row order does not
    // matter to the comparison.
    QStringList loadedNames(FileSystemModel &model, const QString &folder);

    // Replacing the pointer in init() deletes the previous QTemporaryDir and its files, so there
    // is no cleanup().
    std::unique_ptr<QTemporaryDir> m_disk;
    std::unique_ptr<QTemporaryDir> m_outside;
};

void tst_FileSystemModel::init()
{
    m_disk = std::make_unique<QTemporaryDir>();
    m_outside = std::make_unique<QTemporaryDir>();
    QVERIFY(m_disk->isValid() && m_outside->isValid());
    QDir disk(m_disk->path());
    QVERIFY(disk.mkpath(QStringLiteral("data/old")));
    for (const char *name : { "a.csv", "data/b.csv" }) {
        QFile file(disk.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x\n");
    }
    QFile secret(QDir(m_outside->path()).filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    // A link to a folder off the disk and a link to a file on it.
    QVERIFY(QFile::link(m_outside->path(), disk.filePath(QStringLiteral("away"))));
    QVERIFY(QFile::link(disk.filePath(QStringLiteral("a.csv")), disk.filePath(QStringLiteral("data/link.csv"))));
}

QStringList tst_FileSystemModel::loadedNames(FileSystemModel &model, const QString &folder)
{
    // The spy has to exist before fetchMore(), or a quick load could signal before anyone listens.
    QSignalSpy loaded(&model, &QFileSystemModel::directoryLoaded);
    const QModelIndex parent = model.index(folder);
    model.fetchMore(parent);
    // Each signal leads to another look at the rows. Five seconds without one ends the wait, so a
    // folder that stays empty fails the comparison instead of hanging the test.
    while (model.rowCount(parent) == 0 || model.canFetchMore(parent)) {
        if (!loaded.wait(5000))
            break;
    }
    // The gatherer may report a folder in more than one batch.
    QTest::qWait(200);
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.fileName(model.index(row, 0, parent));
    names.sort();
    return names;
}

void tst_FileSystemModel::listsFoldersAndFilesButNoLinks()
{
    FileSystemModel model;
    model.setRootPath(m_disk->path());
    // "away" is missing although it leads to a real folder, and "link.csv" is missing below
    // although its target is on the disk: links are left out wherever they point.
    QCOMPARE(loadedNames(model, m_disk->path()), (QStringList { "a.csv", "data" }));
    QCOMPARE(loadedNames(model, QDir(m_disk->path()).filePath(QStringLiteral("data"))),
             (QStringList { "b.csv", "old" }));
    QVERIFY(model.isReadOnly());
}

void tst_FileSystemModel::changesNothing()
{
    FileSystemModel model;
    model.setRootPath(m_disk->path());
    // The folder is loaded first, so the index below refers to a listed row.
    QCOMPARE(loadedNames(model, m_disk->path()).size(), 2);
    const QString file = QDir(m_disk->path()).filePath(QStringLiteral("a.csv"));
    const QModelIndex index = model.index(file);
    QVERIFY(index.isValid());
    const Qt::ItemFlags flags = model.flags(index);
    QVERIFY(flags & Qt::ItemIsSelectable);
    QVERIFY(!(flags & (Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled)));
    QVERIFY(!model.setData(index, QStringLiteral("renamed.csv")));
    // mimeData() hands the object to the caller, hence the delete below.
    QMimeData *drag = model.mimeData({ index });
    QVERIFY(!model.dropMimeData(drag, Qt::MoveAction, 0, 0, model.index(m_outside->path())));
    delete drag;
    // Return values alone would not show a change on the disk, so the files are checked too.
    QVERIFY(QFile::exists(file));
    QVERIFY(!QFile::exists(QDir(m_disk->path()).filePath(QStringLiteral("renamed.csv"))));
}

void tst_FileSystemModel::dateModifiedAsStamped_data()
{
    QTest::addColumn<bool>("wallClock");
    QTest::addColumn<QString>("shownTime");
    // A file the panel exported at 09:10 its time, on a panel eight hours
    // east of UTC: its time holds 09:10 as if it were UTC.
    QTest::newRow("a disk's tree: the time as the panel wrote it") << true << "09:10";
    // The stamp is taken as real UTC and moved into the zone: 09:10 plus eight hours is 17:10.
    QTest::newRow("another folder: the time in the panel's zone") << false << "17:10";
}

void tst_FileSystemModel::dateModifiedAsStamped()
{
    QFETCH(bool, wallClock);
    QFETCH(QString, shownTime);
    const QByteArray oldZone = qgetenv("TZ");
    // qgetenv() gives an empty value both for an unset and for an empty variable, so this flag
    // decides between restoring and unsetting.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // POSIX zone strings count westwards, so -8 means eight hours east of UTC.
    qputenv("TZ", "<+08>-8");
    ::tzset();
    // QVERIFY and QCOMPARE return from the function on failure; the guard puts the zone back on
    // those paths too, before the next row runs.
    const auto restoreZone = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", oldZone);
        else
            qunsetenv("TZ");
        ::tzset();
    });
    const QString file = QDir(m_disk->path()).filePath(QStringLiteral("a.csv"));
    {
        // setFileTime() needs an open file, and ReadWrite does not truncate it. The inner block
        // closes it before the model reads the time.
        QFile stamped(file);
        QVERIFY(stamped.open(QIODevice::ReadWrite));
        QVERIFY(stamped.setFileTime(QDateTime(QDate(2031, 7, 8), QTime(9, 10, 11), Qt::UTC),
                                    QFileDevice::FileModificationTime));
    }
    FileSystemModel model;
    model.setWallClockTimes(wallClock);
    model.setRootPath(m_disk->path());
    QCOMPARE(loadedNames(model, m_disk->path()).size(), 2);
    // Column 3 of a QFileSystemModel is the modification date.
    const QString shown = model.index(file).siblingAtColumn(3).data().toString();
    // Building the expected time as UTC keeps the digits from being shifted again by the zone set
    // above; the 11 seconds match the stamp.
    const QString expected = QLocale::system().toString(
        QDateTime(QDate(2031, 7, 8), QTime::fromString(shownTime, QStringLiteral("hh:mm")).addSecs(11), Qt::UTC),
        QLocale::ShortFormat);
    QCOMPARE(shown, expected);
}

QTEST_MAIN(tst_FileSystemModel)
#include "tst_FileSystemModel.moc"
