/*
 * Tests the message boxes by running them modally and pressing their keys and buttons from inside
 * their own event loop. whenUp() queues the step before exec() or getText() blocks, and the test
 * checks the return value and the recorded state once the box has closed. The choice lists are
 * read from an in-memory SQLite database on the default connection, and the archive search runs
 * over temporary folders filled by touch(). Each test makes its own box, so no state passes from
 * one to the next.
 */
#include "ComboxMessage.h"
#include "FileFilterDialog.h"
#include "IpAddrDialog.h"
#include "LineEditMessage.h"
#include "MessageDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QLabel>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int BoxWaitMs = 10000;

// The names are those of the rows in onlyButtonsClose_data(); any other name, "plain" among them,
// gives the base box.
std::unique_ptr<MessageDlg> makeBox(const QString &kind)
{
    if (kind == QLatin1String("line edit"))
        return std::make_unique<LineEditMessage>();
    if (kind == QLatin1String("choice"))
        return std::make_unique<ComboxMessage>();
    if (kind == QLatin1String("address"))
        return std::make_unique<IpAddrDialog>();
    if (kind == QLatin1String("file search"))
        return std::make_unique<FileFilterDialog>();
    return std::make_unique<MessageDlg>();
}

// Runs `step` inside the box's modal loop once it is up; a box that is never
// answered is closed after BoxWaitMs so the test fails instead of hanging.
void whenUp(QDialog *box, const std::function<void()> &step)
{
    // Call this before exec(): the zero timer fires on the first pass of the modal loop. With the
    // box as context, a pending timer is dropped when the box is destroyed, so a box on the stack
    // is fine.
    QTimer::singleShot(0, box, [box, step] {
        if (box->isVisible())
            step();
    });
    // -1 is neither Accepted (1) nor Rejected (0), so a comparison with either fails. The timer is
    // not stopped when the box is answered; it stays pending for as long as the box object lives,
    // even into a second exec().
    QTimer::singleShot(BoxWaitMs, box, [box] { box->done(-1); });
}

bool touch(const QString &path)
{
    // The parent folders must exist first, because opening a file for writing does not create
    // them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

QStringList listed(const FileFilterDialog &dialog)
{
    QStringList paths;
    for (int row = 0; row < dialog.resultList()->count(); ++row)
        paths << dialog.resultList()->item(row)->text();
    return paths;
}

} // namespace

// The settings panel's boxes: only their buttons close them, the input each
// hands back, the recipe and log lists, the archive search.
class tst_PanelMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void onlyButtonsClose_data();
    void onlyButtonsClose();
    void modesShowButtons_data();
    void modesShowButtons();
    void alignmentStaysForLaterMessages();
    void getTextHandsBackOnlyOnYes_data();
    void getTextHandsBackOnlyOnYes();
    void choiceLists_data();
    void choiceLists();
    void archiveSearch_data();
    void archiveSearch();
    void searchFollowsFolderOrder();
    void yesEmitsOnlyAChosenArchive();
};

void tst_PanelMessageBoxes::onlyButtonsClose_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : { "plain", "line edit", "choice", "address", "file search" })
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void tst_PanelMessageBoxes::onlyButtonsClose()
{
    QFETCH(QString, kind);
    std::unique_ptr<MessageDlg> box = makeBox(kind);
    box->setMessage(QStringLiteral("Go on?"), MessageDlg::Question);
    bool stayedAfterEscape = false;
    whenUp(box.get(), [&box, &stayedAfterEscape] {
        QTest::keyClick(box.get(), Qt::Key_Escape);
        // The focused child gets the key as well, since an editor or list may handle Escape
        // differently from the box itself.
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box.get(), Qt::Key_Escape);
        // This has to be noted before No is clicked. Escape normally rejects a dialog too, so the
        // Rejected result alone would not show which of the two closed it.
        stayedAfterEscape = box->isVisible();
        box->noButton()->click();
    });
    QCOMPARE(box->exec(), int(QDialog::Rejected));
    QVERIFY(stayedAfterEscape);
}

void tst_PanelMessageBoxes::modesShowButtons_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shown");   // of Yes, No, OK
    QTest::newRow("question") << 0 << "YN";
    QTest::newRow("notice") << 1 << "O";
    QTest::newRow("wait text") << 2 << "";
    // An unknown mode changes the text but leaves the buttons alone, so OK remains from the Notice
    // that modesShowButtons() sets first.
    QTest::newRow("other: unchanged") << 7 << "O";
}

void tst_PanelMessageBoxes::modesShowButtons()
{
    QFETCH(int, mode);
    QFETCH(QString, shown);
    MessageDlg box;
    box.setMessage(QStringLiteral("first"), MessageDlg::Notice);
    box.setMessage(QStringLiteral("second"), mode);
    // A child widget is not visible while its window is hidden, so the button checks need the box
    // on screen.
    box.show();
    QCOMPARE(box.text(), QStringLiteral("second"));
    QCOMPARE(box.yesButton()->isVisible(), shown.contains(QLatin1Char('Y')));
    QCOMPARE(box.noButton()->isVisible(), shown.contains(QLatin1Char('N')));
    QCOMPARE(box.okButton()->isVisible(), shown.contains(QLatin1Char('O')));
}

void tst_PanelMessageBoxes::alignmentStaysForLaterMessages()
{
    MessageDlg box;
    auto *label = box.findChild<QLabel *>();
    QVERIFY(label);
    QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignCenter));
    box.setTextCentered(false);
    box.setMessage(QStringLiteral("ERROR:file broken[204]"), MessageDlg::Notice);
    // Only the horizontal part is compared, so the vertical alignment is left open. Two messages
    // follow the call to show that the setting is not used up by the first.
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignLeft));
    box.setMessage(QStringLiteral("later"), MessageDlg::Notice);
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignLeft));
    box.setTextCentered(true);
    // Centring takes effect at once, without another setMessage().
    QCOMPARE(label->alignment(), Qt::Alignment(Qt::AlignCenter));
}

void tst_PanelMessageBoxes::getTextHandsBackOnlyOnYes_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void tst_PanelMessageBoxes::getTextHandsBackOnlyOnYes()
{
    QFETCH(bool, yes);
    LineEditMessage box;
    QString text = QStringLiteral("kept");
    bool editorShown = false;
    whenUp(&box, [&] {
        editorShown = box.inputEdit()->isVisible();
        // The limit passed to getText() is 6, so of these 15 characters only "secret" gets into
        // the editor. With No, the caller's "kept" must come back unchanged.
        QTest::keyClicks(box.inputEdit(), QStringLiteral("secret-too-long"));
        (yes ? box.yesButton() : box.noButton())->click();
    });
    QCOMPARE(box.getText(QStringLiteral("File password:"), text, 6), yes);
    QVERIFY(editorShown);
    QCOMPARE(box.inputEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(text, yes ? QStringLiteral("secret") : QStringLiteral("kept"));
    QVERIFY(!box.inputEdit()->isVisible());
    // The box can be used again, so a password left in the editor would show up in the next
    // request.
    QVERIFY2(box.inputEdit()->text().isEmpty(), "the entry does not stay in the box");
}

void tst_PanelMessageBoxes::choiceLists_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("rows");   // "id name" rows of RecipeList; "none": no such table
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("ids");

    // The entry with id 0 is shown as "All Recipes" and not under its stored name "Base"; the
    // other rows keep their names and ids.
    QTest::newRow("recipes") << 0 << QStringList { "0 Base", "2 Sugar", "5 Salt" }
                             << QStringList { "All Recipes", "Sugar", "Salt" } << QList<int> { 0, 2, 5 };
    QTest::newRow("only recipe 0") << 0 << QStringList { "0 Base" } << QStringList { "All Recipes" }
                                   << QList<int> { 0 };
    // A missing table gives the same single entry as a table with only recipe 0, together with a
    // warning that choiceLists() expects.
    QTest::newRow("no recipe table") << 0 << QStringList { "none" } << QStringList { "All Recipes" }
                                     << QList<int> { 0 };
    QTest::newRow("logs") << 1 << QStringList() << QStringList { "Datalog", "AlarmLog", "OperationRecord" }
                          << QList<int> { 0, 1, 2 };
    // A kind other than 0 and 1 leaves the box as it was, so the entry added beforehand is still
    // there. For the two known kinds that entry must be gone, which shows that loading replaces
    // the list.
    QTest::newRow("other kind") << 2 << QStringList() << QStringList { "left" } << QList<int> { 9 };
}

void tst_PanelMessageBoxes::choiceLists()
{
    QFETCH(int, kind);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, ids);

    {
        // An in-memory database lives as long as its connection. The connection stays registered
        // after this block, so the box can still read the table through it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        if (!rows.contains(QStringLiteral("none")))
            QVERIFY(query.exec(QStringLiteral("create table RecipeList (Id integer, Name text)")));
        for (const QString &row : qAsConst(rows)) {
            if (row == QLatin1String("none"))
                continue;
            query.prepare(QStringLiteral("insert into RecipeList values (?, ?)"));
            query.addBindValue(row.section(QLatin1Char(' '), 0, 0).toInt());
            // Everything after the first space is the name, so "2 Sugar" gives id 2 and "Sugar",
            // and a name could itself contain spaces.
            query.addBindValue(row.section(QLatin1Char(' '), 1));
            QVERIFY(query.exec());
        }
    }
    // The expectation must be set before the list is loaded. QtTest also fails the test if the
    // warning does not come.
    if (rows.contains(QStringLiteral("none")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("loadDataToCombox.*RecipeList")));
    {
        ComboxMessage box;
        box.choiceBox()->addItem(QStringLiteral("left"), 9);
        box.loadDataToCombox(kind);
        QStringList shown;
        QList<int> carried;
        for (int i = 0; i < box.choiceBox()->count(); ++i) {
            shown << box.choiceBox()->itemText(i);
            carried << box.choiceBox()->itemData(i).toInt();
        }
        QCOMPARE(shown, texts);
        QCOMPARE(carried, ids);
        // The first entry is the selected one after loading, so its id is what the box reports
        // without any user action.
        QCOMPARE(box.selectedId(), ids.first());
    }
    // The handles and the box are out of scope by now, since Qt warns when a connection is removed
    // while in use. Removing it lets the next row start with an empty database.
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

void tst_PanelMessageBoxes::archiveSearch_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("found");   // relative to the root

    // The search is strict about the ending: "OLD.ZIP", "c/line3.Zip" and "notes.zip.txt" are on
    // the disk too but must not be found.
    QTest::newRow("every archive") << "" << QStringList { "a/line1.zip", "a/b/line2.zip", "press.zip" };
    QTest::newRow("by name part") << "line" << QStringList { "a/line1.zip", "a/b/line2.zip" };
    QTest::newRow("case counts") << "Line" << QStringList();
    QTest::newRow("in a sub-folder") << "2" << QStringList { "a/b/line2.zip" };
}

void tst_PanelMessageBoxes::archiveSearch()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, found);

    QTemporaryDir disk;
    for (const char *file : { "a/line1.zip", "a/b/line2.zip", "press.zip", "OLD.ZIP", "notes.zip.txt", "c/line3.Zip" })
        QVERIFY(touch(disk.filePath(QLatin1String(file))));
    // A folder link back up the tree is not followed.
    QVERIFY(QFile::link(disk.path(), disk.filePath(QStringLiteral("a/b/loop"))));

    FileFilterDialog dialog;
    dialog.filterEdit()->setText(filter);
    // With a filter but no root the list must stay empty; the same filter is used again once the
    // root is set.
    dialog.slot_searchFilePath();
    QVERIFY2(listed(dialog).isEmpty(), "no root, no search");

    dialog.setSearchRoot(disk.path());
    QTest::mouseClick(dialog.searchButton(), Qt::LeftButton);
    QStringList expected;
    for (const QString &relative : qAsConst(found))
        expected << QDir(disk.path()).absoluteFilePath(relative);
    QStringList got = listed(dialog);
    // This test is about which archives are found, so both lists are sorted; the order is checked
    // in searchFollowsFolderOrder().
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(got, expected);
}

void tst_PanelMessageBoxes::searchFollowsFolderOrder()
{
    QTemporaryDir disk;
    for (const char *file : { "one.zip", "sub/inner.zip", "sub/deeper/deep.zip", "two.zip", "three.zip" })
        QVERIFY(touch(disk.filePath(QLatin1String(file))));
    FileFilterDialog dialog;
    dialog.setSearchRoot(disk.path());
    dialog.slot_searchFilePath();
    const QStringList got = listed(dialog);
    QCOMPARE(got.size(), 5);
    // The folder's results stand together where the folder is met among its siblings.
    const QStringList expectedTop =
        QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Neighbouring results with the same top entry count once: "sub/inner.zip" and
    // "sub/deeper/deep.zip" give a single "sub". If other results stood between them, "sub" would
    // appear twice and the comparison would fail. The expected order is read from the disk because
    // an unsorted listing depends on the file system.
    QStringList seenTop;
    for (const QString &path : got) {
        const QString top = QDir(disk.path()).relativeFilePath(path).section(QLatin1Char('/'), 0, 0);
        if (seenTop.isEmpty() || seenTop.last() != top)
            seenTop << top;
    }
    QCOMPARE(seenTop, expectedTop);
}

void tst_PanelMessageBoxes::yesEmitsOnlyAChosenArchive()
{
    QTemporaryDir disk;
    QVERIFY(touch(disk.filePath(QStringLiteral("p.zip"))));
    FileFilterDialog dialog;
    dialog.setSearchRoot(disk.path());
    dialog.setMessage(QStringLiteral("Update the project?"), MessageDlg::Question);
    QSignalSpy updates(&dialog, &FileFilterDialog::quickUpdate);

    // Yes without a choice still accepts the box, but no update may be signalled.
    whenUp(&dialog, [&dialog] { dialog.yesButton()->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(updates.count(), 0);

    whenUp(&dialog, [&dialog] {
        dialog.slot_searchFilePath();
        QListWidgetItem *item = dialog.resultList()->item(0);
        // The row's position is asked for while the box is on screen and its list laid out. The
        // click goes to the viewport, because that is the widget in which an item view receives
        // mouse events.
        const QRect cell = dialog.resultList()->visualItemRect(item);
        QTest::mouseClick(dialog.resultList()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        dialog.yesButton()->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    // The spy counts over both runs, so one signal here means that it came from the second.
    QCOMPARE(updates.count(), 1);
    QCOMPARE(updates.first().first().toString(), disk.filePath(QStringLiteral("p.zip")));
    // The list and the choice stay for the next use.
    QCOMPARE(dialog.resultList()->count(), 1);
    QCOMPARE(dialog.selectedPath(), disk.filePath(QStringLiteral("p.zip")));
}

// The boxes are widgets and need the QApplication that this macro creates. The test class is
// declared in a source file, so its moc output has to be included here as well.
QTEST_MAIN(tst_PanelMessageBoxes)
#include "tst_PanelMessageBoxes.moc"
