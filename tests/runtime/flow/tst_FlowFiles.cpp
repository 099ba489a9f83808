/*
 * Tests how a flow diagram goes to disk and comes back, as XML or as program text. load() writes a
 * tree given as text to an XML file and opens it, so the reader is part of the tests that use it;
 * the suffix given to saveFile() then decides the format. The XML is checked byte for byte,
 * against a grammar and by a Python script, and odd, deep, broken or absent files are opened to
 * see what tree remains. The last two tests press the view's buttons and work the file dialogs
 * through handlers queued beforehand.
 */
#include "DiagramView.h"
#include "FlowFixture.h"
#include "FlowView.h"
#include "ModalAcceptor.h"
#include "ModalDriver.h"
#include "PanelRootDir.h"
#include "QSSFileDialog.h"
#include "QSSPushButton.h"
#include "RequirePeer.h"
#include "UtilsHelper.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QWindow>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// The example of a main sequence whose first step opens two lanes.
const QString kWorkedExample = QStringLiteral("3:01(5:01@0 6:01@1 7:02@1) 4:02");
// An object is the action id and the index id, two digits each. A step is triggered by the one
// before it in its lane, and a lane's first step by the step that opened the block: 7 waits for
// 0601, 5 and 6 for 0301. After a block, the last step of each lane triggers the next main step,
// so 4 waits for 0501 and 0702. The first step waits for the end of the sequence, here 0402.
const QByteArray kWorkedProgram = "object:0301 trig:0402,objectend\r\n"
                                  "object:0501 trig:0301,objectend\r\n"
                                  "object:0601 trig:0301,objectend\r\n"
                                  "object:0702 trig:0601,objectend\r\n"
                                  "object:0402 trig:0501,trig:0702,objectend\r\n";

// A file that cannot be opened gives a marker instead of nothing, so the empty diagram's row in
// programText() fails if no file was written.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// The flow diagram's files: the XML file (written, checked by xmllint and by
// Python, opened again, also as others lay it out) and the program text.
class tst_FlowFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void workedExample();
    void programText_data();
    void programText();
    void xmlBytes_data();
    void xmlBytes();
    void othersReadTheSameTree_data();
    void othersReadTheSameTree();
    void opensFilesWithoutWhitespace();
    void itemsWithoutAStep_data();
    void itemsWithoutAStep();
    void nesting_data();
    void nesting();
    void unreadableFilesOpenNothing_data();
    void unreadableFilesOpenNothing();
    void refusedSavesWarn_data();
    void refusedSavesWarn();
    void saveAndOpenThroughTheDialogs();
    void savedNoticeLeavesTheScreenUsable();

private:
    void load(const QString &tree);
    QString file(const QString &name) const { return m_files.filePath(name); }
    DiagramView *diagram() const { return m_view->diagram(); }

    FlowFixture m_fixture;
    QTemporaryDir m_files;
    std::unique_ptr<FlowView> m_view;
    const QString m_python = QStringLiteral(PANEL_FLOW_TREE_SCRIPT);
};

void tst_FlowFiles::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    QVERIFY(m_files.isValid());
}

void tst_FlowFiles::init()
{
    m_view.reset(new FlowView);
    m_view->setGraphListId(FlowFixture::ListId);
    m_view->resize(800, 460);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void tst_FlowFiles::cleanup()
{
    m_view.reset();
}

void tst_FlowFiles::load(const QString &tree)
{
    QFile xml(file("load.xml"));
    QVERIFY(xml.open(QIODevice::WriteOnly));
    xml.write(FlowFixture::xmlOf(tree));
    // Closing flushes the text to disk before the diagram opens the file by name.
    xml.close();
    diagram()->openFile(xml.fileName());
    // Index ids are compared if the tree spells them out; a tree such as "3 4" is described
    // without them.
    if (!tree.isEmpty())
        QCOMPARE(FlowFixture::describe(diagram()->rootList(), tree.contains(QLatin1Char(':'))), tree);
}

void tst_FlowFiles::workedExample()
{
    load(kWorkedExample);
    QVERIFY(diagram()->saveFile(file("cycle.nc")));
    QCOMPARE(readAll(file("cycle.nc")), kWorkedProgram);
}

void tst_FlowFiles::programText_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QByteArray>("text");
    // A lone step is first and last at once, so it waits for itself.
    QTest::newRow("one step triggers itself") << "3:01" << QByteArray("object:0301 trig:0301,objectend\r\n");
    QTest::newRow("index 7 is 07") << "3:7" << QByteArray("object:0307 trig:0307,objectend\r\n");
    QTest::newRow("index 12 stays") << "12:12" << QByteArray("object:1212 trig:1212,objectend\r\n");
    // The program text puts 01 for an empty index, whereas the XML keeps it empty, as
    // xmlBytes_data() shows.
    QTest::newRow("an empty index is 01") << "3:" << QByteArray("object:0301 trig:0301,objectend\r\n");
    // The sequence ends with a block, so its lane ends, 5 and 6, trigger the first step, and not
    // 4, which opened the block.
    QTest::newRow("the last step's lanes trigger the first")
        << "3:01 4:01(5:01@0 6:01@1)"
        << QByteArray("object:0301 trig:0501,trig:0601,objectend\r\n"
                      "object:0401 trig:0301,objectend\r\n"
                      "object:0501 trig:0401,objectend\r\n"
                      "object:0601 trig:0401,objectend\r\n");
    QTest::newRow("empty diagram") << "" << QByteArray();
}

void tst_FlowFiles::programText()
{
    QFETCH(QString, tree);
    QFETCH(QByteArray, text);
    load(tree);
    QVERIFY(diagram()->saveFile(file("program.nc")));
    QCOMPARE(readAll(file("program.nc")), text);
}

void tst_FlowFiles::xmlBytes_data()
{
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QByteArray>("xml");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    QTest::newRow("one step") << "3:01"
                              << head + "<rootNode class=\"array\">\n"
                                        "    <item class=\"object\">\n"
                                        "        <index>0</index>\n"
                                        "        <indexId>01</indexId>\n"
                                        "        <left>0</left>\n"
                                        "        <actionId>3</actionId>\n"
                                        "    </item>\n"
                                        "</rootNode>\n";
    QTest::newRow("an empty index stays empty") << "3:"
                                                << head + "<rootNode class=\"array\">\n"
                                                          "    <item class=\"object\">\n"
                                                          "        <index>0</index>\n"
                                                          "        <indexId></indexId>\n"
                                                          "        <left>0</left>\n"
                                                          "        <actionId>3</actionId>\n"
                                                          "    </item>\n"
                                                          "</rootNode>\n";
    QTest::newRow("empty diagram") << "" << head + "<rootNode class=\"array\"/>\n";
}

void tst_FlowFiles::xmlBytes()
{
    QFETCH(QString, tree);
    QFETCH(QByteArray, xml);
    load(tree);
    QVERIFY(diagram()->saveFile(file("one.xml")));
    QCOMPARE(readAll(file("one.xml")), xml);
}

void tst_FlowFiles::othersReadTheSameTree_data()
{
    QTest::addColumn<QString>("tree");
    QTest::newRow("worked example") << kWorkedExample;
    // Four levels deep, with lane numbers starting again at 0 inside each block and a last step
    // whose index is empty.
    QTest::newRow("nested lanes") << "3:01(5:02@0(6:01@0 7:03@1(3:01@0)) 4:01@1) 6:09 7:";
    QTest::newRow("empty") << "";
}

void tst_FlowFiles::othersReadTheSameTree()
{
    QFETCH(QString, tree);
    load(tree);
    QVERIFY(diagram()->saveFile(file("tree.xml")));
    PANEL_REQUIRE_PROGRAM("xmllint", "libxml2-utils");
    QProcess lint;
    lint.start("xmllint", { "--noout", "--relaxng", PANEL_FLOW_GRAMMAR, file("tree.xml") });
    // False also when the program did not start or overran the 30 seconds, so the exit code below
    // belongs to a finished run.
    QVERIFY(lint.waitForFinished(30000));
    QVERIFY2(lint.exitCode() == 0, lint.readAllStandardError().constData());
    QProcess python;
    python.start("/usr/bin/python3", { m_python, "read", file("tree.xml") });
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), tree);
    // Opened again, the same tree.
    diagram()->slot_new();
    // The diagram has to be empty first, or a reload that did nothing would still show the same
    // tree.
    QVERIFY(diagram()->rootList().isEmpty());
    diagram()->openFile(file("tree.xml"));
    QCOMPARE(FlowFixture::describe(diagram()->rootList(), true), tree);
}

void tst_FlowFiles::opensFilesWithoutWhitespace()
{
    const QString tree = QStringLiteral("3:01(5:02@0(6:01@0 7:03@1) 4:01@1) 6:09");
    QProcess python;
    python.start("/usr/bin/python3", { m_python, "write", file("compact.xml"), tree });
    QVERIFY(python.waitForFinished(30000));
    QCOMPARE(python.exitCode(), 0);
    // Makes sure that the script's file really has no indented lines, without which this test
    // would show nothing new.
    QVERIFY(!readAll(file("compact.xml")).contains("\n  "));
    diagram()->openFile(file("compact.xml"));
    QCOMPARE(FlowFixture::describe(diagram()->rootList(), true), tree);
}

// What the rows pin down: an item makes a step if its left stands before its actionId; an item
// that fails is passed over and its siblings are still read; children are dropped where the index
// is missing; and a root element of another name gives an empty tree.
void tst_FlowFiles::itemsWithoutAStep_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("tree");
    QTest::newRow("left after actionId") << QByteArray("<rootNode class=\"array\"><item><index>0</index><actionId>3</actionId>"
                                                       "<left>0</left></item><item><index>1</index><left>0</left>"
                                                       "<actionId>4</actionId></item></rootNode>")
                                         << "4";
    QTest::newRow("no left") << QByteArray("<rootNode><item><actionId>3</actionId></item></rootNode>") << "";
    QTest::newRow("children without an index")
        << QByteArray("<rootNode><item><left>0</left><actionId>3</actionId><childNode><item><left>0</left>"
                      "<actionId>4</actionId></item></childNode></item></rootNode>")
        << "3";
    QTest::newRow("another root element") << QByteArray("<diagram><item><left>0</left><actionId>3</actionId></item></diagram>")
                                          << "";
}

void tst_FlowFiles::itemsWithoutAStep()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, tree);
    QFile out(file("odd.xml"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(xml);
    out.close();
    diagram()->openFile(out.fileName());
    QCOMPARE(FlowFixture::describe(diagram()->rootList()), tree);
}

void tst_FlowFiles::nesting_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("read");
    QTest::newRow("32 levels") << 32 << true;
    QTest::newRow("33 levels") << 33 << false;
    QTest::newRow("10,000 levels") << 10000 << false;
}

void tst_FlowFiles::nesting()
{
    QFETCH(int, levels);
    QFETCH(bool, read);
    QByteArray xml = "<rootNode class=\"array\">";
    // Each level but the last opens a childNode, and the second loop closes them from the inside
    // out. Two levels give an item, a childNode with an item in it, and the matching ends.
    for (int i = 0; i < levels; ++i)
        xml += "<item><index>0</index><left>0</left><actionId>3</actionId>" + QByteArray(i + 1 < levels ? "<childNode>" : "");
    for (int i = 0; i < levels; ++i)
        xml += QByteArray(i > 0 ? "</childNode>" : "") + "</item>";
    xml += "</rootNode>";
    QFile out(file("deep.xml"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(xml);
    out.close();
    // Steps already in the diagram must be gone after a refused file: depth 0 below shows that the
    // old tree is not kept.
    load("3 4");
    // ignoreMessage() also fails the test if the warning does not come.
    if (!read)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("can not read file .*deep.xml, reason: steps nested deeper than 32"));
    diagram()->openFile(out.fileName());
    int depth = 0;
    for (QList<DiagramNode *> list = diagram()->rootList(); !list.isEmpty(); list = list.first()->children)
        ++depth;
    QCOMPARE(depth, read ? levels : 0);
}

void tst_FlowFiles::unreadableFilesOpenNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not XML") << QByteArray("object:0301 trig:0301,objectend\r\n") << ".*";
    QTest::newRow("cut short") << QByteArray("<rootNode><item><index>0</index><left>0</left><actionId>3</actionId>") << ".*";
    QTest::newRow("missing file") << QByteArray() << ".*";
}

void tst_FlowFiles::unreadableFilesOpenNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    load("3 4");
    // Empty content stands for a file that is not written, so its name leads nowhere.
    const QString path = file(content.isEmpty() ? "missing.xml" : "bad.xml");
    if (!content.isEmpty()) {
        // The scope closes the file, which puts the content on disk before openFile() reads it.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    // The path is escaped because it goes into a pattern, where its dots would match any
    // character.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("can not read file " + QRegularExpression::escape(path)
                                                          + ", reason: " + reason));
    diagram()->openFile(path);
    // The failed file leaves an empty diagram; the steps 3 and 4 loaded before do not stay.
    QVERIFY(diagram()->rootList().isEmpty());
}

void tst_FlowFiles::refusedSavesWarn_data()
{
    QTest::addColumn<QString>("name");
    // The suffix is compared with its case, so NC is no known format and the save is refused.
    QTest::newRow("NC in capitals") << "x.NC";
    QTest::newRow("no suffix") << "x";
    QTest::newRow("a read-only folder, program text") << "locked/x.nc";
    QTest::newRow("a read-only folder, XML") << "locked/x.xml";
    // plain.txt is a file, so nothing can be created below it.
    QTest::newRow("a file for a folder") << "plain.txt/x.xml";
}

void tst_FlowFiles::refusedSavesWarn()
{
    QFETCH(QString, name);
    QFile plain(file("plain.txt"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(QDir().mkpath(file("locked")));
    // Reading and entering stay allowed, writing does not, so an ordinary user's process can
    // create no file in the folder.
    QVERIFY(QFile::setPermissions(file("locked"), QFile::ReadOwner | QFile::ExeOwner));
    // Permission bits hold no process of root back: a read-only file system over the folder does.
    const bool asRoot = name.startsWith("locked") && ::geteuid() == 0;
    const bool mounted =
        asRoot && QProcess::execute("mount", { "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", file("locked") }) == 0;
    // Runs at whatever point the test is left, a failed check or the skip included; a mount left
    // behind would keep the temporary folder from being removed.
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            QProcess::execute("umount", { file("locked") });
    });
    if (asRoot && !mounted)
        QSKIP("root writes into read-only folders, and no read-only file system can be mounted here");
    load("3:01");
    ModalAcceptor boxes;
    QVERIFY(!diagram()->saveFile(file(name)));
    QCOMPARE(boxes.seen().size(), 1);
    QVERIFY(boxes.seen().first().texts.join(" ").contains(file(name)));
    QVERIFY(!QFileInfo::exists(file(name)));
    // A refused save may leave no partial or hidden file either.
    QVERIFY(QDir(file("locked")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

void tst_FlowFiles::saveAndOpenThroughTheDialogs()
{
    PanelRootDir root;
    QVERIFY(root.makeDir("/mnt/udisk"));
    // A global flag, so it is set back at the end; with it the disk shows up among the dialog's
    // roots.
    UtilsHelper::setMountedUdiskStatus(true);
    load(kWorkedExample);
    ModalDriver driver;
    // Makes a handler for one dialog. The name is captured by value because the handler runs after
    // this call has returned.
    auto typeOnDisk = [](const QString &name) {
        return [name](QDialog *dialog) {
            auto *files = static_cast<QSSFileDialog *>(dialog);
            QVERIFY(files->setFolder("/mnt/udisk"));
            files->setFileName(name);
            files->findChild<QSSPushButton *>("accept")->click();
        };
    };
    // Both dialogs start in the panel's folder of flows, beside the disks,
    // not in the program's folder.
    const QString flows = QFileInfo(root.filePath("/home/velantra/data/flows")).absoluteFilePath();
    QStringList starts;
    QStringList roots;
    // The handler is queued before the click, since the click does not return until the dialog has
    // closed.
    driver.then([&](QDialog *dialog) {
        auto *files = static_cast<QSSFileDialog *>(dialog);
        starts.append(files->currentFolder());
        roots = files->roots();
        files->setFileName("mix1");
        files->findChild<QSSPushButton *>("accept")->click();
    });
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("save"), Qt::LeftButton);
    // canonicalFilePath() is empty for a path that does not exist, so these are worked out after
    // the save, when the folder of flows is there.
    QCOMPARE(roots, (QStringList{ QFileInfo(flows).canonicalFilePath(),
                                  QFileInfo(root.filePath("/mnt/udisk")).canonicalFilePath() }));
    // "mix1" saved with the XML filter is "mix1.xml", and the save is told.
    QVERIFY(readAll(flows + "/mix1.xml").startsWith("<?xml"));
    auto *notice = m_view->findChild<QLabel *>("savedNotice");
    QVERIFY(notice);
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("mix1.xml was saved."));
    driver.then([&](QDialog *dialog) {
        starts.append(static_cast<QSSFileDialog *>(dialog)->currentFolder());
        dialog->reject();
    });
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("open"), Qt::LeftButton);
    const QString flowsFolder = QFileInfo(flows).canonicalFilePath();
    QCOMPARE(starts, (QStringList{ flowsFolder, flowsFolder }));
    QCOMPARE(FlowFixture::describe(diagram()->rootList(), true), kWorkedExample);

    // The typed suffix decides the format: nc gives program text, although the plain name above
    // got xml.
    driver.then(typeOnDisk("cycle.nc"));
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("save"), Qt::LeftButton);
    QCOMPARE(readAll(root.filePath("/mnt/udisk/cycle.nc")), kWorkedProgram);
    driver.then(typeOnDisk("cycle.xml"));
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("save"), Qt::LeftButton);
    // Emptied so that the tree compared next can come from the reopened file alone.
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("new"), Qt::LeftButton);
    QVERIFY(diagram()->rootList().isEmpty());
    driver.then(typeOnDisk("cycle.xml"));
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("open"), Qt::LeftButton);
    QCOMPARE(FlowFixture::describe(diagram()->rootList(), true), kWorkedExample);
    // A cancelled dialog changes nothing.
    driver.then([](QDialog *dialog) { dialog->reject(); });
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("open"), Qt::LeftButton);
    QCOMPARE(FlowFixture::describe(diagram()->rootList(), true), kWorkedExample);
    // Three saves, one file opened and two dialogs dismissed; a dialog that did not open would
    // lower the count.
    QCOMPARE(driver.handled(), 6);
    UtilsHelper::setMountedUdiskStatus(false);
}

// The save is told by a small notice over the diagram's lower left corner,
// not by a sheet over the screen: presses go through it, and it goes by itself.
void tst_FlowFiles::savedNoticeLeavesTheScreenUsable()
{
    PanelRootDir root;
    ModalDriver driver;
    driver.then([](QDialog *dialog) {
        auto *files = static_cast<QSSFileDialog *>(dialog);
        files->setFileName("mix2");
        files->findChild<QSSPushButton *>("accept")->click();
    });
    auto *save = m_view->findChild<QSSPushButton *>("save");
    QTest::mouseClick(save, Qt::LeftButton);
    auto *notice = m_view->findChild<QLabel *>("savedNotice");
    QVERIFY(notice);
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("mix2.xml was saved."));
    const QRect shown(notice->mapTo(m_view.get(), QPoint()), notice->size());
    QVERIFY2(diagram()->geometry().contains(shown), qPrintable(QString("%1,%2 %3x%4").arg(shown.x()).arg(shown.y())
                                                                   .arg(shown.width()).arg(shown.height())));
    // The notice must take less than a twentieth of the view: 800 x 460 is 368000, so under 18400
    // pixels.
    QVERIFY(shown.width() * shown.height() * 20 < m_view->width() * m_view->height());
    QVERIFY(!shown.intersects(QRect(save->mapTo(m_view.get(), QPoint()), save->size())));

    // A tool taken and a tap on the notice itself, as a finger gives them: the step is placed.
    QWindow *window = m_view->windowHandle();
    QAbstractButton *tool = m_view->pictureButtons()->button(3);
    // Sent to the window, not to a widget, so that Qt itself finds what lies under the point. A
    // click sent to the diagram directly would pass the notice by and prove nothing.
    QTest::mouseClick(window, Qt::LeftButton, {}, tool->mapTo(m_view.get(), tool->rect().center()));
    QCOMPARE(diagram()->toolId(), 3);
    QTest::mouseClick(window, Qt::LeftButton, {}, shown.center());
    // Still visible, so the tap did go through the notice and not through the place where it had
    // been.
    QVERIFY(notice->isVisible());
    QCOMPARE(FlowFixture::describe(diagram()->rootList()), QStringLiteral("3"));
    // The limit is raised to 6 seconds, above the 5 that a plain QTRY_VERIFY waits.
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 6000);
}

QTEST_MAIN(tst_FlowFiles)
#include "tst_FlowFiles.moc"
