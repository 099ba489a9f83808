/*
 * Lays out a small panel file tree in a temporary directory and checks which paths a
 * DocumentPolicy lets through as pages, as resources of a page and by suffix. The shared files and
 * links are written once, before the first test, and the tests judge paths against that tree
 * through policies built from a project folder and a list of mounted disks. The tables mostly name
 * board paths such as /mnt/udisk/manuals/guide.html, and the temporary root is put in front of
 * them where a real file is meant. PANEL_ROOT points at the same root while the tests run.
 */
#include "DocumentPolicy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// What the document views may open, on a panel laid out in a temporary root:
// the project's documents folder and a mounted disk are in; the project's
// keys, databases and settings, links leading out, climbing out and the
// system's files are out, as are files that are no page, text or picture.
class tst_DocumentPolicy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pages_data();
    void pages();
    void resources_data();
    void resources();
    void documentsFolderLeadingOutIsNone();
    void unmountedDiskIsNone();
    void projectOnDisk_data();
    void projectOnDisk();
    void kindsBySuffix_data();
    void kindsBySuffix();

private:
    // Plain joining of two strings: boardPath has to begin with a slash, or its first name would
    // run into the last name of the root.
    QString under(const QString &boardPath) const { return m_root.path() + boardPath; }
    // True when the file opened and took all its bytes. One byte of content will do, since the
    // tests compare verdicts and paths, not what is in the files.
    bool write(const QString &boardPath, const QByteArray &content = "x") const;
    // Makes a new policy on each call, with the disk passed as mounted; tests that need another
    // project or no disk build their own.
    DocumentPolicy policy() const { return DocumentPolicy(under(m_project), { under(m_disk) }); }

    // Deleted with all its contents when the test object goes, so no test has to remove its files.
    QTemporaryDir m_root;
    QByteArray m_previousRoot;
    const QString m_project = QStringLiteral("/home/velantra/default");
    const QString m_disk = QStringLiteral("/mnt/udisk");
    // A project run from the disk itself: the disk is a root, the project's
    // own files on it are still no documents.
    const QString m_diskProject = QStringLiteral("/mnt/udisk/line2");
};

bool tst_DocumentPolicy::write(const QString &boardPath, const QByteArray &content) const
{
    // Opening a file for writing does not create its folders, so they are made first; if that
    // fails, the open below fails and reports it.
    QDir().mkpath(QFileInfo(under(boardPath)).absolutePath());
    QFile file(under(boardPath));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void tst_DocumentPolicy::initTestCase()
{
    // Has to come first: the path of an invalid temporary directory is empty, and under() would
    // then give the host's own paths, /etc/hostname among them.
    QVERIFY(m_root.isValid());
    m_previousRoot = qgetenv("PANEL_ROOT");
    qputenv("PANEL_ROOT", m_root.path().toLocal8Bit());
    // One file of each sort the tables ask for, including a key inside the documents folder and
    // the project's private files beside it.
    for (const char *file : { "/documents/manual.html", "/documents/cleaning.htm", "/documents/notes.txt",
                                 "/documents/pump.png", "/documents/look.css", "/documents/client.key",
                                 "/documents/UPPER.HTML", "/crt/client.key", "/runtime.db", "/runtime.ini",
                                 "/runtime.bin" })
        QVERIFY(write(m_project + QLatin1String(file)));
    // Lies one level above the project, so "../runtime.db" names a file that exists and its
    // refusal cannot come from a missing file.
    QVERIFY(write("/home/velantra/runtime.db"));
    QVERIFY(write("/etc/hostname"));
    QVERIFY(write(m_disk + "/manuals/guide.html"));
    QVERIFY(write(m_disk + "/manuals/plan.jpg"));
    QVERIFY(write(m_disk + "/keys/client.key"));
    // A second project inside the disk, with a text beside its documents folder: the suffix is a
    // good one, so only its place can rule it out.
    for (const char *file : { "/documents/manual.html", "/crt/client.key", "/runtime.db", "/runtime.ini", "/notes.txt" })
        QVERIFY(write(m_diskProject + QLatin1String(file)));
    QVERIFY(QDir().mkpath(under(m_project + "/documents/sub")));
    // The first argument is the target, the second the link. This one carries a page's suffix but
    // leads to a key, so judging by the link's own name would let the key through.
    QVERIFY(QFile::link(under(m_project + "/crt/client.key"), under(m_project + "/documents/key.html")));
    QVERIFY(QFile::link(under("/etc/hostname"), under(m_project + "/documents/out.txt")));
    QVERIFY(QFile::link(under(m_project + "/crt"), under(m_project + "/documents/crt")));
    // Leads out of the documents folder onto the disk: allowed while the disk is among the roots,
    // refused in unmountedDiskIsNone where it is not.
    QVERIFY(QFile::link(under(m_disk + "/manuals/guide.html"), under(m_project + "/documents/guide.html")));
    // The target is not there; a symbolic link can be made all the same.
    QVERIFY(QFile::link(under("/nowhere.html"), under(m_project + "/documents/dangling.html")));
    // Larger than a document may be: a sparse file, no disk space taken.
    QFile large(under(m_project + "/documents/large.html"));
    // One byte past the limit, the smallest size that must be turned down.
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(DocumentPolicy::MaxBytes + 1));
}

void tst_DocumentPolicy::cleanupTestCase()
{
    qputenv("PANEL_ROOT", m_previousRoot);
}

// The verdict is carried as an int, so the enum needs no registration as a meta type. Rows that
// are not allowed leave the file column empty.
void tst_DocumentPolicy::pages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("file");   // board path of the canonical file when allowed

    const int allowed = DocumentPolicy::Allowed;
    const int refused = DocumentPolicy::NotADocument;
    const QString manual = m_project + "/documents/manual.html";
    // Four spellings of one file, which must all come out as the same canonical path.
    QTest::newRow("a page, relative") << "documents/manual.html" << allowed << manual;
    QTest::newRow("a page, ./") << "./documents/manual.html" << allowed << manual;
    // ABSOLUTE marks a path that pages() turns into a real one under the temporary root, written
    // as a marker to keep the row apart from the board form below.
    QTest::newRow("a page, absolute") << "ABSOLUTE" + manual << allowed << manual;
    QTest::newRow("a page, board form") << manual << allowed << manual;
    QTest::newRow(".htm") << "documents/cleaning.htm" << allowed << m_project + "/documents/cleaning.htm";
    QTest::newRow("capitals") << "documents/UPPER.HTML" << allowed << m_project + "/documents/UPPER.HTML";
    QTest::newRow("a text") << "documents/notes.txt" << allowed << m_project + "/documents/notes.txt";
    QTest::newRow("a picture") << "documents/pump.png" << allowed << m_project + "/documents/pump.png";
    QTest::newRow("a page on a mounted disk") << m_disk + "/manuals/guide.html" << allowed << m_disk + "/manuals/guide.html";
    QTest::newRow("a picture on the disk") << m_disk + "/manuals/plan.jpg" << allowed << m_disk + "/manuals/plan.jpg";
    // The file expected is the link's target on the disk, not the name in the documents folder.
    QTest::newRow("a link onto the disk") << "documents/guide.html" << allowed << m_disk + "/manuals/guide.html";
    QTest::newRow("out and back in") << "documents/../documents/manual.html" << allowed << manual;

    QTest::newRow("crt/client.key") << "crt/client.key" << refused << "";
    QTest::newRow("../runtime.db") << "../runtime.db" << refused << "";
    // From the project this climbs to /home/runtime.db, which nobody wrote. The answer is still a
    // refusal and not NotFound, so a path outside the roots does not tell whether a file is there.
    QTest::newRow("../runtime.db, missing there") << "../../runtime.db" << refused << "";
    QTest::newRow("runtime.db") << "runtime.db" << refused << "";
    QTest::newRow("runtime.ini") << "runtime.ini" << refused << "";
    QTest::newRow("runtime.bin, absolute") << m_project + "/runtime.bin" << refused << "";
    QTest::newRow("climbing out of the documents") << "documents/../crt/client.key" << refused << "";
    QTest::newRow("a symlink pointing out, named as a page") << "documents/key.html" << refused << "";
    QTest::newRow("a symlink pointing out of the panel") << "documents/out.txt" << refused << "";
    QTest::newRow("a folder symlink pointing out") << "documents/crt/client.key" << refused << "";
    // The place is right but the suffix is not: lying in a root is not enough, the kind has to fit
    // too.
    QTest::newRow("a key in the documents") << "documents/client.key" << refused << "";
    QTest::newRow("a key on the disk") << m_disk + "/keys/client.key" << refused << "";
    // The same file is allowed in resources_data, where a style sheet is asked for.
    QTest::newRow("a style sheet as a page") << "documents/look.css" << refused << "";
    QTest::newRow("a system file") << "/etc/hostname" << refused << "";
    QTest::newRow("the host's own") << "ABSOLUTE/etc/hostname" << refused << "";
    QTest::newRow("the documents folder") << "documents" << refused << "";
    QTest::newRow("a folder in it") << "documents/sub" << refused << "";
    QTest::newRow("a web address") << "http://example.com/x.html" << refused << "";
    QTest::newRow("empty") << "" << refused << "";

    // NotFound is the answer inside the documents folder, in contrast to the refused rows above
    // for places outside it.
    QTest::newRow("missing") << "documents/none.html" << int(DocumentPolicy::NotFound) << "";
    QTest::newRow("a dangling link") << "documents/dangling.html" << int(DocumentPolicy::NotFound) << "";
    QTest::newRow("too large") << "documents/large.html" << int(DocumentPolicy::TooLarge) << "";
}

void tst_DocumentPolicy::pages()
{
    QFETCH(QString, path);
    QFETCH(int, verdict);
    QFETCH(QString, file);
    // mid(8) drops the eight letters of the marker, so
    // "ABSOLUTE/home/velantra/default/documents/manual.html" becomes the root followed by
    // "/home/velantra/default/documents/manual.html". The hostname row gets no root, as it means
    // the file of the machine the test runs on.
    if (path.startsWith("ABSOLUTE"))
        path = path == "ABSOLUTE/etc/hostname" ? QStringLiteral("/etc/hostname") : under(path.mid(8));
    const DocumentPolicy::Decision decision = policy().page(path);
    QCOMPARE(int(decision.verdict), verdict);
    // The expected path is made canonical as well, because the temporary directory may itself be
    // reached through a link.
    QCOMPARE(decision.file, file.isEmpty() ? QString() : QFileInfo(under(file)).canonicalFilePath());
}

void tst_DocumentPolicy::resources_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("wanted");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("a picture") << "documents/pump.png" << int(DocumentPolicy::Picture) << true;
    QTest::newRow("a style sheet") << "documents/look.css" << int(DocumentPolicy::StyleSheet) << true;
    QTest::newRow("a page as a picture") << "documents/manual.html" << int(DocumentPolicy::Picture) << false;
    QTest::newRow("a key as a picture") << "crt/client.key" << int(DocumentPolicy::Picture) << false;
    QTest::newRow("a picture as a style sheet") << "documents/pump.png" << int(DocumentPolicy::StyleSheet) << false;
    // The file is a page and a page is wanted, yet the answer is no: the kinds agreeing does not
    // help when the kind asked for is a page.
    QTest::newRow("a page as a page resource") << "documents/manual.html" << int(DocumentPolicy::Page) << false;
}

void tst_DocumentPolicy::resources()
{
    QFETCH(QString, path);
    QFETCH(int, wanted);
    QFETCH(bool, allowed);
    const DocumentPolicy::Decision decision = policy().resource(path, DocumentPolicy::Kind(wanted));
    QCOMPARE(decision.verdict == DocumentPolicy::Allowed, allowed);
    // A file is handed out exactly when the verdict is Allowed, so a caller cannot pick up a path
    // from a refusal.
    QCOMPARE(decision.file.isEmpty(), !allowed);
}

// A project whose documents folder is a link to the project itself, or out
// of it, has no documents folder: its keys stay out.
void tst_DocumentPolicy::documentsFolderLeadingOutIsNone()
{
    const QString other = "/home/velantra/other";
    QVERIFY(write(other + "/crt/client.key"));
    QVERIFY(write(other + "/notes.txt"));
    // The link leads to the parent of both projects, so through it the first project's files can
    // be reached by name.
    QVERIFY(QFile::link(under("/home/velantra"), under(other + "/documents")));
    // With no disks given, a root could only come from the documents folder, and the list must be
    // empty.
    const DocumentPolicy outside(under(other), {});
    QVERIFY(outside.roots().isEmpty());
    QCOMPARE(int(outside.page("documents/default/documents/manual.html").verdict), int(DocumentPolicy::NotADocument));
    QCOMPARE(int(outside.page("notes.txt").verdict), int(DocumentPolicy::NotADocument));
    // The ordinary project for comparison: its documents folder first, then the disk, both
    // canonical.
    const DocumentPolicy ours = policy();
    QCOMPARE(ours.roots(), (QStringList{ QFileInfo(under(m_project + "/documents")).canonicalFilePath(),
                                         QFileInfo(under(m_disk)).canonicalFilePath() }));
}

void tst_DocumentPolicy::unmountedDiskIsNone()
{
    const DocumentPolicy noDisk(under(m_project), {});
    // The file is still there in the tree; what counts is the list of disks given to the policy.
    QCOMPARE(int(noDisk.page(m_disk + "/manuals/guide.html").verdict), int(DocumentPolicy::NotADocument));
    QCOMPARE(int(noDisk.page("documents/guide.html").verdict), int(DocumentPolicy::NotADocument));
    QCOMPARE(int(noDisk.page("documents/manual.html").verdict), int(DocumentPolicy::Allowed));
}

void tst_DocumentPolicy::projectOnDisk_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("its documents") << "documents/manual.html" << true;
    QTest::newRow("the disk's own pages") << m_disk + "/manuals/guide.html" << true;
    QTest::newRow("its key, relative") << "crt/client.key" << false;
    QTest::newRow("its text beside the documents") << "notes.txt" << false;
    QTest::newRow("its text, through the disk's path") << m_diskProject + "/notes.txt" << false;
    QTest::newRow("its database, through the disk's path") << m_diskProject + "/runtime.db" << false;
    QTest::newRow("climbing out of its documents") << "documents/../notes.txt" << false;
}

void tst_DocumentPolicy::projectOnDisk()
{
    QFETCH(QString, path);
    QFETCH(bool, allowed);
    // The two places are nested: /mnt/udisk is a root and holds the project /mnt/udisk/line2,
    // whose own files stay out although they lie under that root.
    const DocumentPolicy onDisk(under(m_diskProject), { under(m_disk) });
    QCOMPARE(onDisk.page(path).verdict == DocumentPolicy::Allowed, allowed);
}

void tst_DocumentPolicy::kindsBySuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("html") << "a.html" << int(DocumentPolicy::Page);
    QTest::newRow("HTM") << "a.HTM" << int(DocumentPolicy::Page);
    QTest::newRow("txt") << "a.txt" << int(DocumentPolicy::Text);
    QTest::newRow("jpeg") << "a.jpeg" << int(DocumentPolicy::Picture);
    QTest::newRow("gif") << "a.gif" << int(DocumentPolicy::Picture);
    QTest::newRow("svg: may pull in any picture") << "a.svg" << int(DocumentPolicy::NoKind);
    QTest::newRow("db") << "runtime.db" << int(DocumentPolicy::NoKind);
    QTest::newRow("pem") << "client.pem" << int(DocumentPolicy::NoKind);
    QTest::newRow("no suffix") << "README" << int(DocumentPolicy::NoKind);
    // The suffix is looked for in the last name only; here that is "y", which has none.
    QTest::newRow("html as a folder's suffix only") << "x.html/y" << int(DocumentPolicy::NoKind);
}

void tst_DocumentPolicy::kindsBySuffix()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    // Called without a policy object and judged by the name alone; a.html and the like exist
    // nowhere in the tree.
    QCOMPARE(int(DocumentPolicy::kindOf(name)), kind);
}

QTEST_MAIN(tst_DocumentPolicy)
#include "tst_DocumentPolicy.moc"
