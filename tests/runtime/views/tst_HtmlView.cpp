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

// The HTML view on the real tag service: pages chosen and named by a tag,
// written back into it; only the project folder and the disks are shown;
// links, pictures, history and the search.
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
    void refusedPathsKeepThePage_data();
    void refusedPathsKeepThePage();
    void linksAndPictures();
    void reloadAndHomeHidden();
    void secondSearchSameDialog();

private:
    bool write(const QString &path, const QByteArray &content);
    QString canonical(const QString &path) const { return QFileInfo(path).canonicalFilePath(); }
    void chooseInDialog(const QString &folder, const QString &name, QString *startFolder = nullptr);
    void show(const QString &tagText);
    QPoint linkPoint(const QString &text) const;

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
                              "<p><img src=\"pic.png\"/><img src=\"file://" + m_outside.filePath("out.png").toUtf8() + "\"/></p>"
                              "</body></html>";
    QVERIFY(write(m_documents + "/manual.html", manual));
    QVERIFY(write(m_documents + "/page2.html", "<html><body><h1>Page two</h1></body></html>"));
    QVERIFY(write(m_outside.filePath("x.html"), "<html><body>outside</body></html>"));
    QVERIFY(write(m_disk + "/manuals/guide.html", "<html><body><h1>Guide</h1></body></html>"));
    QVERIFY(write(UtilsHelper::boardPath("/etc/hostname"), "panel\n"));
    QVERIFY(QFile::link(m_outside.filePath("x.html"), m_documents + "/link-out.html"));
    UtilsHelper::setMountedUdiskStatus(true);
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

void tst_HtmlView::chooseInDialog(const QString &folder, const QString &name, QString *startFolder)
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

void tst_HtmlView::choiceWithoutTagWritesNothing()
{
    m_view->setFileTagId(-1);
    chooseInDialog(m_documents, "manual.html");
    QCOMPARE(m_view->browser()->source(), QUrl::fromLocalFile(canonical(m_documents + "/manual.html")));
    QCOMPARE(m_view->pathField()->text(), canonical(m_documents + "/manual.html"));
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
    QCOMPARE(m_view->currentFolder(), QStringLiteral("./"));
    QCOMPARE(m_view->currentFile(), QStringLiteral("documents/page2.html"));
}

void tst_HtmlView::refusedPathsKeepThePage_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a system file") << "/etc/hostname";
    QTest::newRow("climbing out") << "../../x.html";
    QTest::newRow("a link out") << "documents/link-out.html";
    QTest::newRow("a web address") << "http://example.com/x.html";
    QTest::newRow("outside, absolute") << "OUTSIDE";
    QTest::newRow("missing") << "documents/none.html";
}

void tst_HtmlView::refusedPathsKeepThePage()
{
    QFETCH(QString, path);
    if (path == QLatin1String("OUTSIDE"))
        path = m_outside.filePath("x.html");
    show("documents/manual.html");
    const QUrl shown = m_view->browser()->source();
    const QString text = m_view->browser()->toPlainText();
    show(path);
    QCOMPARE(m_view->browser()->source(), shown);
    QCOMPARE(m_view->browser()->toPlainText(), text);
    QCOMPARE(m_view->pathField()->text(), canonical(m_documents + "/manual.html"));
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
    // Links out are refused, the page stays.
    for (const char *refused : { "Outside", "Web" }) {
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, linkPoint(refused));
        QCOMPARE(browser->source(), QUrl::fromLocalFile(canonical(m_documents + "/manual.html")));
    }
    // The one inside is followed; Back returns.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, linkPoint("Page 2"));
    QCOMPARE(browser->source(), QUrl::fromLocalFile(canonical(m_documents + "/page2.html")));
    QCOMPARE(m_view->pathField()->text(), canonical(m_documents + "/page2.html"));
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("back"), Qt::LeftButton);
    QCOMPARE(browser->source(), QUrl::fromLocalFile(canonical(m_documents + "/manual.html")));
    QCOMPARE(m_view->pathField()->text(), canonical(m_documents + "/manual.html"));
    QTest::mouseClick(m_view->findChild<QSSPushButton *>("forward"), Qt::LeftButton);
    QCOMPARE(browser->source(), QUrl::fromLocalFile(canonical(m_documents + "/page2.html")));
}

void tst_HtmlView::reloadAndHomeHidden()
{
    m_proxy->show();
    QTRY_VERIFY(m_view->isVisible());
    for (const char *name : { "back", "forward", "choose", "search" })
        QVERIFY(m_view->findChild<QSSPushButton *>(name)->isVisible());
    for (const char *name : { "reload", "home" })
        QVERIFY(!m_view->findChild<QSSPushButton *>(name)->isVisible());
    QVERIFY(m_view->pathField()->isReadOnly());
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
