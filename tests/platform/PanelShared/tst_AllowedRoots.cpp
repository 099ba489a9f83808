/*
 * Checks which paths AllowedRoots accepts and which canonical path it returns for them.
 * initTestCase() builds a small board tree in a temporary root, with files inside and outside the
 * project and links leading both ways, and then sets the project path and the disk's mounted flag.
 * Both settings are shared by the whole program, and projectAndDisks() takes its roots from them.
 * A test that changes one therefore puts it back before its next check, since a failed check
 * returns at once and would leave the change to later tests.
 */
#include "AllowedRoots.h"
#include "HMIMetaInfo.h"
#include "PanelRootDir.h"
#include "UtilsHelper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Paths from tags, links and typed names against the project folder and the
// disks: board paths, relative paths, links out and in, names not yet there.
class tst_AllowedRoots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void resolves_data();
    void resolves();
    void newNamesNeedTheirFolder_data();
    void newNamesNeedTheirFolder();
    void anUnmountedDiskIsNoRoot();
    void rootsAreCanonical();
    void projectOutsideThePanelRoot();

private:
    bool touch(const QString &boardPath);
    // Turns a board path into its place on this machine, inside the temporary root.
    QString under(const QString &boardPath) const { return m_root.filePath(boardPath); }

    PanelRootDir m_root;
    const QString m_project = QStringLiteral("/home/velantra/default");
};

// Makes the parent folders too. The result of mkpath() is not looked at, because a missing folder
// makes open() fail and so gives false.
bool tst_AllowedRoots::touch(const QString &boardPath)
{
    QDir().mkpath(QFileInfo(under(boardPath)).absolutePath());
    QFile file(under(boardPath));
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

void tst_AllowedRoots::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(touch(m_project + "/documents/manual.html"));
    // Lies beside the project folder, where "../x.html" leads. It has to exist, so that the
    // refusal comes from its place and not from a missing file.
    QVERIFY(touch("/home/velantra/x.html"));
    QVERIFY(touch("/etc/hostname"));
    QVERIFY(touch("/mnt/udisk/manuals/guide.html"));
    // QFile::link() takes the target first and the link's name second. Both links lie in the
    // project; only their targets decide whether they are accepted.
    QVERIFY(QFile::link(under("/etc/hostname"), under(m_project + "/documents/out.html")));
    QVERIFY(QFile::link(under("/mnt/udisk/manuals/guide.html"), under(m_project + "/documents/in.html")));
    // The target is never created, so the link exists but leads nowhere.
    QVERIFY(QFile::link(under("/nowhere"), under(m_project + "/documents/dangling.html")));
    HMIMetaInfo::setProjectPath(under(m_project));
    UtilsHelper::setMountedUdiskStatus(true);
}

void tst_AllowedRoots::cleanupTestCase()
{
    UtilsHelper::setMountedUdiskStatus(false);
}

void tst_AllowedRoots::resolves_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");   // board path; empty: refused

    const QString manual = m_project + "/documents/manual.html";
    QTest::newRow("relative from the project") << "documents/manual.html" << manual;
    QTest::newRow("./ from the project") << "./documents/manual.html" << manual;
    QTest::newRow("the project folder") << "./" << m_project;
    QTest::newRow("board form of a disk file") << "/mnt/udisk/manuals/guide.html" << "/mnt/udisk/manuals/guide.html";
    QTest::newRow("climbing out") << "../x.html" << "";
    QTest::newRow("climbing out further") << "../../x.html" << "";
    // Judged by where the path ends, not by its steps: from /home/velantra/default it goes up to
    // /home/velantra and down into default again.
    QTest::newRow("climbing out and back") << "../default/documents/manual.html" << manual;
    QTest::newRow("a system file") << "/etc/hostname" << "";
    QTest::newRow("a link out") << "documents/out.html" << "";
    // Accepted because the target lies in another root; the result is the target's path, not the
    // link's.
    QTest::newRow("a link onto the disk") << "documents/in.html" << "/mnt/udisk/manuals/guide.html";
    QTest::newRow("a dangling link") << "documents/dangling.html" << "";
    QTest::newRow("missing") << "documents/none.html" << "";
    QTest::newRow("a web address") << "http://example.com/x.html" << "";
    QTest::newRow("empty") << "" << "";
}

void tst_AllowedRoots::resolves()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const AllowedRoots roots = AllowedRoots::projectAndDisks();
    // The temporary folder may itself be reached through a link, so the expected path is made
    // canonical as well.
    const QString canonical = expected.isEmpty() ? QString() : QFileInfo(under(expected)).canonicalFilePath();
    QCOMPARE(roots.resolve(path), canonical);
    // Compared with the table and not with canonical: if an expected file were missing, canonical
    // would be empty and an empty result from resolve() would match it.
    QCOMPARE(roots.contains(path), !expected.isEmpty());
    // The full path as it stands on this machine resolves alike.
    if (!expected.isEmpty())
        QCOMPARE(roots.resolve(canonical), canonical);
}

void tst_AllowedRoots::newNamesNeedTheirFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");

    QTest::newRow("new file in a folder") << "documents/new.xml" << true;
    QTest::newRow("new file on the disk") << "/mnt/udisk/new.xml" << true;
    QTest::newRow("no such folder") << "nofolder/new.xml" << false;
    // The folder /etc does exist in the tree, made for hostname, so this row fails for its place
    // and not for a missing folder.
    QTest::newRow("outside") << "/etc/new.xml" << false;
    // The name is already taken by the link, and writing to it would create the link's target,
    // outside the roots.
    QTest::newRow("through a dangling link") << "documents/dangling.html" << false;
}

void tst_AllowedRoots::newNamesNeedTheirFolder()
{
    QFETCH(QString, path);
    QFETCH(bool, taken);
    const AllowedRoots roots = AllowedRoots::projectAndDisks();
    // With true the last name may be missing, but its folder must exist inside a root.
    const QString resolved = roots.resolve(path, true);
    QCOMPARE(!resolved.isEmpty(), taken);
    if (taken)
        QVERIFY(!roots.rootOf(resolved).isEmpty());
}

void tst_AllowedRoots::anUnmountedDiskIsNoRoot()
{
    // The flag counts while the roots are gathered, so it is set back right after that and before
    // the first check.
    UtilsHelper::setMountedUdiskStatus(false);
    const AllowedRoots roots = AllowedRoots::projectAndDisks();
    UtilsHelper::setMountedUdiskStatus(true);
    QCOMPARE(roots.roots(), QStringList{ QFileInfo(under(m_project)).canonicalFilePath() });
    QVERIFY(roots.resolve("/mnt/udisk/manuals/guide.html").isEmpty());
    // The file is still there and the link lies in the project, yet the link is refused once the
    // disk it leads to is no root.
    QVERIFY(roots.resolve("documents/in.html").isEmpty());
}

void tst_AllowedRoots::rootsAreCanonical()
{
    QVERIFY(QFile::link(under("/mnt/udisk/manuals"), under("/home/manuals-link")));
    // A root given as a link is held as the folder it leads to, and one that does not exist is
    // dropped, which leaves a single root of the two.
    AllowedRoots roots(QStringList{ "/home/manuals-link", "/no/such/folder" });
    QCOMPARE(roots.roots(), QStringList{ QFileInfo(under("/mnt/udisk/manuals")).canonicalFilePath() });
    QVERIFY(!roots.resolve("/home/manuals-link/guide.html").isEmpty());
    QVERIFY(roots.resolve("/home/manuals-link/../x.html").isEmpty());
    // A folder that merely starts with a root's name is not inside it.
    QVERIFY(QDir().mkpath(under("/mnt/udisk/manuals2")));
    // The file has to exist, since a missing one would be refused whatever its folder.
    QVERIFY(touch("/mnt/udisk/manuals2/a.html"));
    QVERIFY(roots.resolve("/mnt/udisk/manuals2/a.html").isEmpty());
}

void tst_AllowedRoots::projectOutsideThePanelRoot()
{
    QTemporaryDir elsewhere;
    QVERIFY(QDir().mkpath(elsewhere.filePath("documents")));
    QFile page(elsewhere.filePath("documents/a.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    HMIMetaInfo::setProjectPath(elsewhere.path());
    const AllowedRoots roots = AllowedRoots::projectAndDisks();
    // Resolved while the project path still points elsewhere, so the test does not depend on when
    // a relative path is tied to the project folder.
    const QString relative = roots.resolve("documents/a.html");
    HMIMetaInfo::setProjectPath(under(m_project));
    QCOMPARE(roots.roots().first(), QFileInfo(elsewhere.path()).canonicalFilePath());
    QCOMPARE(relative, QFileInfo(page).canonicalFilePath());
    // Here the project path is already back to the old one: the object keeps the roots it was made
    // with.
    QCOMPARE(roots.resolve(page.fileName()), QFileInfo(page).canonicalFilePath());
}

QTEST_GUILESS_MAIN(tst_AllowedRoots)
#include "tst_AllowedRoots.moc"
