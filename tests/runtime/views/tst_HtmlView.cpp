#include "FindDialog.h"
#include "HMIMetaInfo.h"
#include "HtmlBrowser.h"
#include "HtmlView.h"
#include "ItemTestBed.h"
#include "ModalDriver.h"
#include "QSSFileDialog.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "UtilsHelper.h"

#include <QAbstractButton>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QtTest>

#include <memory>

// The HTML view on the real tag service: pages chosen, typed and named by a
// tag, written back into it; only documents are shown, anything else is
// answered with a page saying why; links, pictures, texts, history and the
// search.
class tst_HtmlView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void choiceWithoutTagWritesNothing();
    void choiceWritesTheTagAndLoadsOnce();
    void tagFollowedWhileShown();
    void noDocumentBeforeTheTagIsRead();
    void refusedPathsSayWhy_data();
    void refusedPathsSayWhy();
    void typedPathShownAndWritten_data();
    void typedPathShownAndWritten();
    void linksAndPictures();
    void textsAndPicturesAsPages();
    void reloadAndHomeHidden();
    void secondSearchSameDialog();

private:
    bool write(const QString &path, const QByteArray &content);
    QString canonical(const QString &path) const { return QFileInfo(path).canonicalFilePath(); }
    void chooseInDialog(const QString &folder, const QString &name, QString *startFolder = nullptr,
                        QStringList *roots = nullptr);
    void show(const QString &tagText);
    QPoint linkPoint(const QString &text) const;
    void clickLink(const QString &text);
    QString pageHeading() const { return m_view->browser()->document()->begin().text(); }

    std::unique_ptr<ItemTestBed> m_bed;
    HtmlView *m_view = nullptr;
    QGraphicsProxyWidget *m_proxy = nullptr;
    QString m_documents;
    QString m_disk;
    QTemporaryDir m_outside;
};

bool tst_HtmlView::write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void tst_HtmlView::initTestCase()
{
    m_bed.reset(new ItemTestBed);
    QVERIFY2(m_bed->start(true), qPrintable(m_bed->error()));
    m_documents = HMIMetaInfo::projectPath() + "/documents";
    m_disk = UtilsHelper::boardPath("/mnt/udisk");
    QImage picture(10, 10, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(QDir().mkpath(m_documents));
    QVERIFY(picture.save(m_documents + "/pic.png"));
    QVERIFY(picture.save(m_outside.filePath("out.png")));
    const QByteArray manual = "<html><body><h1>Manual</h1><p>Start the Pump slowly.</p>"
                              "<p><a href=\"page2.html\">Page 2</a></p>"
                              "<p><a href=\"file://" + m_outside.filePath("x.html").toUtf8() + "\">Outside</a></p>"
                              "<p><a href=\"http://example.com/x.html\">Web</a></p>"
                              "<p><a href=\"../crt/client.key\">Key</a></p>"
                              "<p><img src=\"pic.png\"/><img src=\"file://" + m_outside.filePath("out.png").toUtf8() + "\"/></p>"
                              "</body></html>";
    QVERIFY(write(m_documents + "/manual.html", manual));
    QVERIFY(write(m_documents + "/page2.html", "<html><body><h1>Page two</h1></body></html>"));
    QVERIFY(write(m_outside.filePath("x.html"), "<html><body>outside</body></html>"));
    QVERIFY(write(m_disk + "/manuals/guide.html", "<html><body><h1>Guide</h1></body></html>"));
    QVERIFY(write(UtilsHelper::boardPath("/etc/hostname"), "panel\n"));
    QVERIFY(write(HMIMetaInfo::projectPath() + "/crt/client.key", "-----BEGIN PRIVATE KEY-----\n"));
    QVERIFY(write(m_documents + "/notes.txt", "Check <b>the</b> filters & belts\n  weekly.\n"));
    QVERIFY(QFile::link(m_outside.filePath("x.html"), m_documents + "/link-out.html"));
    UtilsHelper::setMountedUdiskStatus(true);
    // The path tag's values below are the controller's: its link is up.
    QTRY_VERIFY_WITH_TIMEOUT(m_bed->service()->isTagConnected(ItemTestBed::Path), ItemTestBed::WaitMs);
}

void tst_HtmlView::cleanupTestCase()
{
    UtilsHelper::setMountedUdiskStatus(false);
    m_bed.reset();
}

void tst_HtmlView::init()
{
    m_view = new HtmlView;
    m_view->resize(600, 400);
    m_proxy = new QGraphicsProxyWidget;
    m_proxy->setWidget(m_view);
    m_bed->add(m_proxy, QPointF(10, 10), 86002, {});
    m_view->setFileTagId(ItemTestBed::Path);
    m_view->setDisplay(true);
    m_bed->recorder()->calls.clear();
}

void tst_HtmlView::cleanup()
{
    delete m_proxy;
    m_proxy = nullptr;
    m_view = nullptr;
}

void tst_HtmlView::chooseInDialog(const QString &folder, const QString &name, QString *startFolder,
                                  QStringList *offered)
{
    ModalDriver driver;
    bool entered = false;
    QStringList roots;
    driver.then([&](QDialog *dialog) {
        auto *files = qobject_cast<QSSFileDialog *>(dialog);
        if (startFolder)
            *startFolder = files->currentFolder();
        roots = files->roots();
        entered = files->setFolder(folder);
        if (!entered) {
            dialog->reject();
            return;
        }
        files->setFileName(name);
        files->findChild<QSSPushButton *>("accept")->click();
    });
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("choose"), Qt::LeftButton);
    QCOMPARE(driver.handled(), 1);
    if (offered)
        *offered = roots;
    QVERIFY2(entered, qPrintable(folder + " not in " + roots.join(", ")));
}

void tst_HtmlView::show(const QString &tagText)
{
    m_view->slot_fileTagIdChanged(tagText, 0, ItemTestBed::Path);
}

QPoint tst_HtmlView::linkPoint(const QString &text) const
{
    const QTextCursor found = m_view->browser()->document()->find(text);
    QTextCursor middle(found);
    middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
    return m_view->browser()->cursorRect(middle).center();
}

void tst_HtmlView::clickLink(const QString &text)
{
    QTest::mouseClick(m_view->browser()->viewport(), Qt::LeftButton, {}, linkPoint(text));
}

// The dialog starts in the documents folder and offers the disk beside it,
// not the project folder with its keys and databases.
void tst_HtmlView::choiceWithoutTagWritesNothing()
{
    m_view->setFileTagId(-1);
    QString start;
    QStringList roots;
    chooseInDialog(m_documents, "manual.html", &start, &roots);
    QCOMPARE(start, canonical(m_documents));
    QCOMPARE(roots, (QStringList{ canonical(m_documents), canonical(m_disk) }));
    QCOMPARE(m_view->browser()->source(), QUrl::fromLocalFile(canonical(m_documents + "/manual.html")));
    QCOMPARE(m_view->pathField()->text(), QStringLiteral("documents/manual.html"));
    QCOMPARE(m_view->currentFolder(), canonical(m_documents));
    QTest::qWait(ItemTestBed::QuietMs);
    QVERIFY(m_bed->recorder()->calls.isEmpty());
}

void tst_HtmlView::choiceWritesTheTagAndLoadsOnce()
{
    QSignalSpy loads(m_view->browser(), &QTextBrowser::sourceChanged);
    chooseInDialog(m_disk + "/manuals", "guide.html");
    const QString guide = canonical(m_disk + "/manuals/guide.html");
    QCOMPARE(m_bed->recorder()->calls.size(), 1);
    QCOMPARE(m_bed->recorder()->calls.first().value.toString(), guide);
    // The controller holds it, and its value coming back loads nothing again.
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Path, guide));
    show(m_bed->service()->tagValue(ItemTestBed::Path).toString());
    QCOMPARE(loads.size(), 1);
    QCOMPARE(m_view->browser()->toPlainText().trimmed(), QStringLiteral("Guide"));
    // The next dialog starts in the chosen file's folder; a page named by the tag does not move it.
    show(m_documents + "/page2.html");
    QCOMPARE(loads.size(), 2);
    QString start;
    chooseInDialog(m_documents, "manual.html", &start);
    QCOMPARE(start, canonical(m_disk + "/manuals"));
}

void tst_HtmlView::tagFollowedWhileShown()
{
    m_view->setDisplay(false);
    show("documents/page2.html");
    QVERIFY(m_view->browser()->source().isEmpty());
    m_view->setDisplay(true);
    show("");
    QVERIFY(m_view->browser()->source().isEmpty());
    // Relative paths are the project folder's.
    show("documents/page2.html");
    QCOMPARE(m_view->browser()->source(), QUrl::fromLocalFile(canonical(m_documents + "/page2.html")));
    QCOMPARE(m_view->currentFolder(), QString());
    QCOMPARE(m_view->currentFile(), QStringLiteral("documents/page2.html"));
}

// A tag whose controller never answered names no file: no file "#####" is
// tried, the view says no document is named yet; its first value shows.
void tst_HtmlView::noDocumentBeforeTheTagIsRead()
{
    QVERIFY(!m_bed->service()->isTagConnected(ItemTestBed::DeadMin));
    const int refusedBefore = m_view->browser()->refusedCount();
    m_view->slot_fileTagIdChanged(QStringLiteral("#####"), 3, ItemTestBed::DeadMin);
    QCOMPARE(pageHeading(), QStringLiteral("No document yet"));
    QVERIFY(!m_view->browser()->toPlainText().contains("#####"));
    QCOMPARE(m_view->pathField()->text(), QString());
    QCOMPARE(m_view->browser()->refusedCount(), refusedBefore);
    QCOMPARE(m_view->currentFile(), QString());
    show("documents/page2.html");
    QCOMPARE(pageHeading(), QStringLiteral("Page two"));
    // Lost later, the page stays.
    m_view->slot_fileTagIdChanged(QStringLiteral("#####"), 3, ItemTestBed::DeadMin);
    QCOMPARE(pageHeading(), QStringLiteral("Page two"));
}

void tst_HtmlView::refusedPathsSayWhy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("heading");
    const QString refused = QStringLiteral("Not a document");
    QTest::newRow("a key") << "crt/client.key" << refused;
    QTest::newRow("the project database, climbing out") << "documents/../runtime.db" << refused;
    QTest::newRow("../runtime.db") << "../runtime.db" << refused;
    QTest::newRow("a system file") << "/etc/hostname" << refused;
    QTest::newRow("climbing out") << "../../x.html" << refused;
    QTest::newRow("a link out") << "documents/link-out.html" << refused;
    QTest::newRow("a web address") << "http://example.com/x.html" << refused;
    QTest::newRow("outside, absolute") << "OUTSIDE" << refused;
    QTest::newRow("missing") << "documents/none.html" << "Document not found";
}

// The page says why, the path field names what was asked for, no page is
// read; Back returns to the page before.
void tst_HtmlView::refusedPathsSayWhy()
{
    QFETCH(QString, path);
    QFETCH(QString, heading);
    if (path == QLatin1String("OUTSIDE"))
        path = m_outside.filePath("x.html");
    show("documents/manual.html");
    const QUrl manual = m_view->browser()->source();
    const int refusedBefore = m_view->browser()->refusedCount();
    show(path);
    QCOMPARE(pageHeading(), heading);
    QVERIFY(m_view->browser()->toPlainText().contains(path));
    QVERIFY(!m_view->browser()->toPlainText().contains("BEGIN PRIVATE KEY"));
    QCOMPARE(m_view->pathField()->text(), path);
    QCOMPARE(m_view->browser()->refusedCount(), refusedBefore + 1);
    // The same value again is answered once.
    show(path);
    QCOMPARE(m_view->browser()->refusedCount(), refusedBefore + 1);
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("back"), Qt::LeftButton);
    QCOMPARE(m_view->browser()->source(), manual);
    QCOMPARE(pageHeading(), QStringLiteral("Manual"));
    QCOMPARE(m_view->pathField()->text(), QStringLiteral("documents/manual.html"));
}

void tst_HtmlView::typedPathShownAndWritten_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("written");
    QTest::newRow("a page") << "documents/page2.html" << "Page two" << true;
    QTest::newRow("a key") << "crt/client.key" << "Not a document" << false;
}

// The path field takes the soft keyboard (an editor, not read only); Enter
// shows what was typed, and a document is written into the tag.
void tst_HtmlView::typedPathShownAndWritten()
{
    QFETCH(QString, typed);
    QFETCH(QString, heading);
    QFETCH(bool, written);
    m_proxy->show();
    show("documents/manual.html");
    QSSLineEdit *field = m_view->pathField();
    QVERIFY(!field->isReadOnly());
    QVERIFY(field->testAttribute(Qt::WA_InputMethodEnabled));
    field->selectAll();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(pageHeading(), heading);
    QTest::qWait(ItemTestBed::QuietMs);
    QCOMPARE(m_bed->recorder()->calls.size(), written ? 1 : 0);
    if (written) {
        QCOMPARE(m_bed->recorder()->calls.first().value.toString(), typed);
        QCOMPARE(m_view->currentFile(), typed);
    }
    // Enter on an emptied field shows the page's path again.
    field->clear();
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(field->text(), typed);
}

void tst_HtmlView::linksAndPictures()
{
    m_proxy->show();
    show("documents/manual.html");
    HtmlBrowser *browser = m_view->browser();
    // The picture inside is drawn, the one outside refused.
    const QVariant inside = browser->document()->resource(QTextDocument::ImageResource, QUrl("pic.png"));
    QVERIFY(!inside.toByteArray().isEmpty() || !inside.value<QImage>().isNull());
    const QVariant outside = browser->document()->resource(QTextDocument::ImageResource,
                                                           QUrl::fromLocalFile(m_outside.filePath("out.png")));
    QVERIFY(outside.toByteArray().isEmpty());
    QVERIFY(browser->refusedCount() > 0);
    // Links out are answered with the page saying why; Back returns.
    // The page names the file as the project does, never the panel's folders.
    const QStringList named{ m_outside.filePath("x.html"), "http://example.com/x.html", "crt/client.key" };
    int link = 0;
    for (const char *refused : { "Outside", "Web", "Key" }) {
        clickLink(refused);
        QCOMPARE(pageHeading(), QStringLiteral("Not a document"));
        QVERIFY(!browser->toPlainText().contains("BEGIN PRIVATE KEY"));
        QVERIFY2(browser->toPlainText().contains(named.at(link)), qPrintable(browser->toPlainText()));
        QVERIFY(!browser->toPlainText().contains(UtilsHelper::panelRoot()));
        QCOMPARE(m_view->pathField()->text(), named.at(link++));
        QTest::mouseClick(m_view->findChild<QSSPushButton *>("back"), Qt::LeftButton);
        QCOMPARE(browser->source(), QUrl::fromLocalFile(canonical(m_documents + "/manual.html")));
    }
    // The one inside is followed; Back returns.
    clickLink("Page 2");
    QCOMPARE(browser->source(), QUrl::fromLocalFile(canonical(m_documents + "/page2.html")));
    QCOMPARE(m_view->pathField()->text(), QStringLiteral("documents/page2.html"));
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("back"), Qt::LeftButton);
    QCOMPARE(browser->source(), QUrl::fromLocalFile(canonical(m_documents + "/manual.html")));
    QCOMPARE(m_view->pathField()->text(), QStringLiteral("documents/manual.html"));
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("forward"), Qt::LeftButton);
    QCOMPARE(browser->source(), QUrl::fromLocalFile(canonical(m_documents + "/page2.html")));
}

// A text shows as it stands (no markup read), a picture as a page of its own.
void tst_HtmlView::textsAndPicturesAsPages()
{
    show("documents/notes.txt");
    QCOMPARE(m_view->browser()->toPlainText(), QStringLiteral("Check <b>the</b> filters & belts\n  weekly."));
    show("documents/pic.png");
    QCOMPARE(m_view->browser()->source(), QUrl::fromLocalFile(canonical(m_documents + "/pic.png")));
    const QTextFragment picture = m_view->browser()->document()->begin().begin().fragment();
    QVERIFY(picture.charFormat().isImageFormat());
    const QVariant drawn = m_view->browser()->document()->resource(QTextDocument::ImageResource,
                                                                   QUrl(picture.charFormat().toImageFormat().name()));
    QVERIFY(!drawn.value<QImage>().isNull() || !drawn.toByteArray().isEmpty());
}

void tst_HtmlView::reloadAndHomeHidden()
{
    m_proxy->show();
    QTRY_VERIFY(m_view->isVisible());
    for (const char *name : { "back", "forward", "choose", "search" })
        QVERIFY(m_view->findChild<QSSPushButton *>(name)->isVisible());
    for (const char *name : { "reload", "home" })
        QVERIFY(!m_view->findChild<QSSPushButton *>(name)->isVisible());
}

namespace {

// Ticks or clears an option as an operator does, by tapping it.
bool setOption(FindDialog *dialog, const char *name, bool on)
{
    auto *box = dialog->findChild<QAbstractButton *>(name);
    if (!box)
        return false;
    if (box->isChecked() != on) {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect tapped = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, tapped.center());
    }
    return box->isChecked() == on;
}

} // namespace

void tst_HtmlView::secondSearchSameDialog()
{
    // Every search below finds another hit than it would with one of its
    // options as the search before had it: a dialog that kept an option
    // from an earlier search lands elsewhere.
    QVERIFY(write(m_documents + "/find.html", "<html><body><p>pumpkins pumps Pump PUMP pump</p></body></html>"));
    show("documents/find.html");
    QCOMPARE(m_view->browser()->document()->toPlainText(), QStringLiteral("pumpkins pumps Pump PUMP pump"));
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("search"), Qt::LeftButton);
    FindDialog *dialog = m_view->findDialog();
    QVERIFY(dialog && dialog->isVisible());
    QTest::keyClicks(dialog->searchField(), "pump");
    auto *find = dialog->findChild<QSSPushButton *>("find");
    QVERIFY(find && find->isEnabled());
    struct Search
    {
        bool backward;
        bool caseSensitive;
        bool wholeWords;
        int start;   // where the hit found begins
    };
    const auto search = [&](const Search &step) {
        QVERIFY(setOption(dialog, "backward", step.backward));
        QVERIFY(setOption(dialog, "caseSensitive", step.caseSensitive));
        QVERIFY(setOption(dialog, "wholeWords", step.wholeWords));
        QTest::mouseClick(find, Qt::LeftButton);
        const QTextCursor hit = m_view->browser()->textCursor();
        QCOMPARE(hit.selectionStart(), step.start);
        QCOMPARE(hit.selectedText().toLower(), QStringLiteral("pump"));
    };
    // Forward from the top: inside "pumpkins"; whole words: "Pump", not
    // "pumps"; case too: "pump", not "PUMP".
    for (const Search &step : { Search { false, false, false, 0 }, Search { false, false, true, 15 },
                                Search { false, true, true, 25 } }) {
        search(step);
        if (QTest::currentTestFailed())
            return;
    }

    // Reopened, the dialog keeps its text and options.
    dialog->hide();
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("search"), Qt::LeftButton);
    QCOMPARE(m_view->findDialog(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->searchField()->selectedText(), QStringLiteral("pump"));
    QVERIFY(dialog->findChild<QAbstractButton *>("caseSensitive")->isChecked());
    QVERIFY(dialog->findChild<QAbstractButton *>("wholeWords")->isChecked());
    // Backward, any case: "PUMP" (forward or case-sensitive: nothing, the
    // hit stays); backward in parts of words with case: "pumps" (whole
    // words: nothing; any case: "Pump").
    for (const Search &step : { Search { true, false, true, 20 }, Search { true, true, false, 9 } }) {
        search(step);
        if (QTest::currentTestFailed())
            return;
    }

    QPointer<FindDialog> guard(dialog);
    delete m_proxy;
    m_proxy = nullptr;
    QVERIFY(!guard);
}

QTEST_MAIN(tst_HtmlView)
#include "tst_HtmlView.moc"
