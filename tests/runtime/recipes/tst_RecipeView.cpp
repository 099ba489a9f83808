/*
 * Runs real RecipeView widgets against one shared bed of tag service, Modbus test server and SQL
 * tables, and compares what reaches the view's texts and models, the tags, the stored rows and the
 * operation records. A typical test makes a view, selects a recipe and then a record through the
 * helpers, calls a slot and checks the outcome. Qt Test runs the slots in declared order, and the
 * tables are not refilled between them. Later tests therefore build on rows that earlier ones
 * stored, renamed or deleted, so moving or removing a test can break another.
 */
#include "ConfirmDialog.h"
#include "CustomComboBox.h"
#include "DataRecordNameComboBoxModel.h"
#include "EntryTableModel.h"
#include "HMIMetaInfo.h"
#include "InputDialog.h"
#include "PrinterBed.h"
#include "QSSComboBox.h"
#include "QSSListView.h"
#include "QSSPushButton.h"
#include "RecipeTable.h"
#include "RecipeView.h"
#include "RecipeViewBed.h"
#include "RenameDialog.h"

#include <QFile>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTranslator>
#include <QToolTip>
#include <QtTest>

#include <memory>

// The recipe view on the real tag service: selection and its tags both
// ways, the commands with their prompts, transfers and operation records,
// the list dialog and the name dialogs.
class tst_RecipeView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void buttons_data();
    void buttons();
    void selectingShowsRecordNames();
    void recipeAndRecordTags();
    void oneTagForRecipeAndRecord();
    void columnWidthsAndListMode();
    void deletedRecordsLeaveViews();
    void rightsStopSilently();
    void newRecord();
    void saveAndPrompts();
    void saveAsOntoExistingName();
    void renameStoresLiterally();
    void helpShowsNotes();
    void deleteRecords();
    void transfers();
    void mutedControllerAborts();
    void refusedWriteEndsAsFailure();
    void print();
    void listDialog();
    void dialogPlacement_data();
    void dialogPlacement();
    void nameDialogs();
    void dialogFonts_data();
    void dialogFonts();
    void languageChangeRetitles();
    void displayReadsTagsOnce_data();
    void displayReadsTagsOnce();
    void leavingScreenCancelsReads_data();
    void leavingScreenCancelsReads();
    // Last: the tables are renamed and back.
    void brokenTables();

private:
    // The caller owns the view, so it is destroyed at the end of the test function, also when a
    // failed check returns early.
    std::unique_ptr<RecipeView> makeView(bool show = true);
    // A failed check in these two helpers returns from the helper only; the calling test goes on
    // and usually fails again at its next comparison.
    void selectRecipe(RecipeView *view, int recipeId);
    void selectRecord(RecipeView *view, int recordId);
    // Asks the tag service, not the controller. An empty or non-numeric value also comes out as 0,
    // so a 0 here can mean either cleared or never set.
    int tagInt(int tagId) { return m_bed.service()->tagValue(tagId).toInt(); }
    // The whole data blob as hex text, for before and after comparisons where the single values do
    // not matter.
    QString stored(int recipe, int record) const
    {
        return m_bed.query(QStringLiteral("select hex(Data) from DataRecords where recipeId=%1 and Id=%2")
                               .arg(recipe)
                               .arg(record));
    }

    // One bed for the whole run: started once in initTestCase(), with its tables carried from test
    // to test.
    RecipeViewBed m_bed;
};

void tst_RecipeView::initTestCase()
{
    QString error;
    QVERIFY2(m_bed.start(&error), qPrintable(error));
    // A transfer that gets no answer gives up after this limit. It has to stay well below the 10
    // and 15 second waits in the transfer tests, or those would time out before the view reports
    // its failure.
    RecipeView::setTransferLimitMs(2000);
}

void tst_RecipeView::cleanupTestCase()
{
    // The printer instance is shared by the process and outlives the single tests, so it is
    // released by hand while the bed still runs.
    PrinterServer::releaseInstance();
    m_bed.stop();
}

// Puts back what a test may have left changed when a failed check ended it halfway: a muted
// server, held writes, granted rights and tag values. Clearing the operation records lets a test
// compare their full list. Rows in the tables are left as they are.
void tst_RecipeView::init()
{
    m_bed.server().unmute();
    m_bed.service()->holdRecipeWrites = false;
    m_bed.records().records.clear();
    m_bed.users()->granted.clear();
    m_bed.users()->logonOffers.clear();
    for (int tag : { RecipeViewBed::RecipeTag, RecipeViewBed::RecordTag, RecipeViewBed::Status })
        m_bed.setTag(tag, 0);
    // The name tag holds text, so it is reset to an empty string apart from the numeric tags.
    m_bed.setTag(RecipeViewBed::NameTag, QString());
}

void tst_RecipeView::cleanup()
{
    // Static calls such as recipeTagChanged() name no view and reach the registered ones. A view
    // left over from one test would react to the tags of the next, so the list has to be empty
    // first.
    QTRY_VERIFY(RecipeView::views().isEmpty());
}

// With show set to false the view stays hidden, for tests that set its size first or only ask
// about child visibility.
std::unique_ptr<RecipeView> tst_RecipeView::makeView(bool show)
{
    std::unique_ptr<RecipeView> view(new RecipeView);
    view->resize(600, 380);
    if (show) {
        view->show();
        // QVERIFY cannot be used here: it returns without a value, which a function with a result
        // does not allow. A view that is not exposed only warns, and the test's own checks decide.
        if (!QTest::qWaitForWindowExposed(view.get()))
            qWarning("view not exposed");
    }
    return view;
}

void tst_RecipeView::selectRecipe(RecipeView *view, int recipeId)
{
    // Looked up by the recipe id kept under Qt::UserRole, not by row or text, so the helper does
    // not depend on the order or the language of the list.
    const int index = view->recipeSelector()->findData(recipeId, Qt::UserRole);
    QVERIFY(index != -1);
    view->recipeSelector()->setCurrentIndex(index);
    // The slot is called directly with the same index, so the selection is carried out before the
    // helper returns and the test can compare at once.
    view->slot_recipeChanged(index);
}

void tst_RecipeView::selectRecord(RecipeView *view, int recordId)
{
    // Rows shift when records are added or deleted, so the id is turned into the current row on
    // each call.
    const int row = view->nameModel()->rowOfId(recordId);
    QVERIFY(row != -1);
    view->dataRecordSelector()->setCurrentIndex(row);
    view->slot_dataRecordChanged(row);
}

void tst_RecipeView::buttons_data()
{
    QTest::addColumn<QBitArray>("bits");
    QTest::addColumn<QList<int>>("shown");
    // An empty array means the property is not set at all, so this row checks which buttons a
    // fresh view shows.
    QTest::newRow("default") << QBitArray()
                             << QList<int>{ RecipeView::New, RecipeView::Save, RecipeView::Delete, RecipeView::ToPlc,
                                            RecipeView::FromPlc };
    // The bits set here are listed in the same ascending order as the buttons expected below: 0
    // Help, 1 New, 2 Save, 4 Delete, 6 ToPlc, 7 FromPlc. Bits 3, 5, 8 and 9 stay clear and their
    // buttons hidden.
    QBitArray withHelp(10);
    for (int bit : { 0, 1, 2, 4, 6, 7 })
        withHelp.setBit(bit);
    QTest::newRow("bit 0 adds Help") << withHelp
                                     << QList<int>{ RecipeView::Help, RecipeView::New, RecipeView::Save,
                                                    RecipeView::Delete, RecipeView::ToPlc, RecipeView::FromPlc };
    // Three bits reach only buttons 0 to 2: bit 0 shows Help, the clear bits 1 and 2 hide New and
    // Save. Delete, ToPlc and FromPlc lie past the end and keep their default, which is shown.
    QBitArray shortBits(3);
    shortBits.setBit(0);
    QTest::newRow("short array: nothing hidden beyond it")
        << shortBits << QList<int>{ RecipeView::Help, RecipeView::Delete, RecipeView::ToPlc, RecipeView::FromPlc };
}

void tst_RecipeView::buttons()
{
    QFETCH(QBitArray, bits);
    QFETCH(QList<int>, shown);
    auto view = makeView(false);
    if (!bits.isEmpty())
        view->setProperty("buttonStatus", bits);
    QList<int> visible;
    for (int bit = 0; bit < RecipeView::ButtonCount; ++bit) {
        // The view itself is never shown here, so isVisible() would be false for its children.
        // isVisibleTo() tells whether a button would appear once the view does.
        if (view->button(bit)->isVisibleTo(view.get()))
            visible << bit;
    }
    QCOMPARE(visible, shown);
    QCOMPARE(view->button(RecipeView::SaveAs)->objectName(), QStringLiteral("SaveAs"));
    QCOMPARE(view->button(RecipeView::ToPlc)->size(), QSize(32, 32));
}

void tst_RecipeView::selectingShowsRecordNames()
{
    auto view = makeView();
    QCOMPARE(view->recipeSelector()->count(), 3);
    QCOMPARE(view->recipeSelector()->itemText(0), QStringLiteral("Mix"));
    selectRecipe(view.get(), 1);
    QCOMPARE(view->statusText(), QStringLiteral("The recipe is read"));
    QCOMPARE(view->recipeNumberText(), QStringLiteral("1"));
    // Loading a recipe selects no record by itself; the selector stays empty until a record is
    // chosen.
    QCOMPARE(view->dataRecordSelector()->currentIndex(), -1);
    QStringList names;
    for (int row = 0; row < view->nameModel()->count(); ++row)
        names << view->nameModel()->displayName(row);
    // An empty stored name: the translation, else the record's name.
    QCOMPARE(names, (QStringList{ "Batch A", "Batch B", "Third", "raw4" }));
    selectRecord(view.get(), 2);
    QCOMPARE(view->statusText(), QStringLiteral("The data record is read"));
    QCOMPARE(view->dataRecordNumberText(), QStringLiteral("2"));
    QCOMPARE(view->entryModel()->index(1, 1).data().toString(), QStringLiteral("0.08"));
    // An exact list, not a search: one selection of each kind must leave one operation record,
    // with nothing logged twice. The parentheses keep the commas inside the braces from splitting
    // the macro's arguments.
    QCOMPARE(m_bed.records().actions(), (QStringList{ "recipe load", "record Load :Batch B" }));
    QCOMPARE(m_bed.records().records.first().component, QStringLiteral("Mix"));
}

void tst_RecipeView::recipeAndRecordTags()
{
    auto view = makeView();
    // The record and name tags are attached before the recipe tag, so that all three links stand
    // when the first selection is made.
    view->setProperty("dataRecordTagId", int(RecipeViewBed::RecordTag));
    view->setProperty("dataRecordTagForNameId", int(RecipeViewBed::NameTag));
    view->setProperty("recipeTagId", int(RecipeViewBed::RecipeTag));
    // A recipe without records: nothing written to the record tag.
    m_bed.service()->calls.clear();
    selectRecipe(view.get(), 3);
    for (const RecordingService::Call &c : qAsConst(m_bed.service()->calls))
        QVERIFY(c.tagId != RecipeViewBed::RecordTag);
    QCOMPARE(tagInt(RecipeViewBed::RecipeTag), 3);

    // The recipe tag chooses the recipe; the record tag the record, by id.
    m_bed.setTag(RecipeViewBed::RecipeTag, 1);
    // Setting a tag in the bed and announcing the change are two steps: setTag() gives the service
    // the value, and this static call tells the views about it.
    RecipeView::recipeTagChanged(RecipeViewBed::RecipeTag, 1);
    QCOMPARE(view->recipeNumberText(), QStringLiteral("1"));
    m_bed.setTag(RecipeViewBed::RecordTag, 1);
    RecipeView::recipeTagChanged(RecipeViewBed::RecordTag, 1);
    QCOMPARE(view->dataRecordNumberText(), QStringLiteral("1"));
    QCOMPARE(view->dataRecordSelector()->currentText(), QStringLiteral("Batch A"));
    // A selection that came in through the record tag is passed on to the name tag, so the two
    // tags agree.
    QCOMPARE(m_bed.service()->tagValue(RecipeViewBed::NameTag).toString(), QStringLiteral("Batch A"));
    // 0 is ignored.
    RecipeView::recipeTagChanged(RecipeViewBed::RecordTag, 0);
    QCOMPARE(view->dataRecordNumberText(), QStringLiteral("1"));
    // An unknown id: defaults, not marked the first time, marked after.
    RecipeView::recipeTagChanged(RecipeViewBed::RecordTag, 77);
    QCOMPARE(view->dataRecordNumberText(), QString());
    // With no stored record behind it, the table shows the entries' default values, here 1.0 for
    // the first one, and the record number is blank.
    QCOMPARE(view->entryModel()->index(0, 1).data().toString(), QStringLiteral("1.0"));
    QVERIFY(!view->entryModel()->isModified());
    RecipeView::recipeTagChanged(RecipeViewBed::RecordTag, 2);
    QCOMPARE(view->dataRecordNumberText(), QStringLiteral("2"));
    RecipeView::recipeTagChanged(RecipeViewBed::RecordTag, 78);
    QVERIFY(view->entryModel()->isModified());
    // Without this, the next change of record would meet a modified record and open the save
    // prompt, which nothing here answers.
    view->entryModel()->setModified(false);

    // A second view of the recipe follows the same tags.
    auto other = makeView();
    // The second view makes no selection of its own. The recipe tag still holds 1, and the record
    // tag gets its 1 from the first view's selection, so what it shows comes from the tags alone.
    other->setProperty("recipeTagId", int(RecipeViewBed::RecipeTag));
    other->setProperty("dataRecordTagId", int(RecipeViewBed::RecordTag));
    selectRecord(view.get(), 1);
    QCOMPARE(tagInt(RecipeViewBed::RecordTag), 1);
    RecipeView::recipeTagChanged(RecipeViewBed::RecordTag, 1);
    QCOMPARE(other->recipeNumberText(), QStringLiteral("1"));
    QCOMPARE(other->dataRecordNumberText(), QStringLiteral("1"));

    // The name tag selects by the record's text.
    m_bed.setTag(RecipeViewBed::NameTag, QStringLiteral("Batch B"));
    // The slot is called directly with the text the tag now holds. The name is looked up in the
    // record list, and Batch B leads to record 2.
    view->slot_dataRecordTagForNameIdChanged(QStringLiteral("Batch B"));
    QCOMPARE(view->dataRecordNumberText(), QStringLiteral("2"));
}

void tst_RecipeView::oneTagForRecipeAndRecord()
{
    auto view = makeView();
    view->setProperty("recipeTagId", int(RecipeViewBed::RecipeTag));
    // The same tag serves both roles, so one value is read as recipe id and as record id. With 2
    // the recipe is found but no record of that id in it, so the record number stays blank; with 1
    // both are found.
    view->setProperty("dataRecordTagId", int(RecipeViewBed::RecipeTag));
    m_bed.setTag(RecipeViewBed::RecipeTag, 2);
    RecipeView::recipeTagChanged(RecipeViewBed::RecipeTag, 2);
    QCOMPARE(view->recipeNumberText(), QStringLiteral("2"));
    QCOMPARE(view->dataRecordNumberText(), QString());
    m_bed.setTag(RecipeViewBed::RecipeTag, 1);
    RecipeView::recipeTagChanged(RecipeViewBed::RecipeTag, 1);
    QCOMPARE(view->recipeNumberText(), QStringLiteral("1"));
    QCOMPARE(view->dataRecordNumberText(), QStringLiteral("1"));
    // A recipe id without an entry clears the selection.
    RecipeView::recipeTagChanged(RecipeViewBed::RecipeTag, 9);
    QCOMPARE(view->recipeNumberText(), QString());
    // Index -1 and an empty entry table: the previous recipe must not stay on display once the tag
    // names one that does not exist.
    QCOMPARE(view->recipeSelector()->currentIndex(), -1);
    QCOMPARE(view->entryModel()->rowCount(), 0);
}

void tst_RecipeView::columnWidthsAndListMode()
{
    auto view = makeView(false);
    // The size is set before the first show, so the first layout already happens at 400 wide.
    view->resize(400, 300);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        qWarning("view not exposed");
    QCOMPARE(view->table()->columnWidth(0), 180);
    // A resize to the size the widget already has sends no event, so the view goes to 500 and
    // back. The same width of 400 then gives 172 for each column, where the first show gave 180
    // for the first one.
    view->resize(500, 300);
    view->resize(400, 300);
    QCOMPARE(view->table()->columnWidth(0), 172);
    QCOMPARE(view->table()->columnWidth(1), 172);
    QCOMPARE(view->property("listWidth").toInt(), 400);

    // List mode swaps the two widgets: the record list takes the place of the table, and a click
    // on a list row selects the record. Row 1 of recipe 1 is record 2.
    view->setProperty("showTable", false);
    QVERIFY(view->dataRecordList()->isVisibleTo(view.get()));
    QVERIFY(!view->table()->isVisibleTo(view.get()));
    selectRecipe(view.get(), 1);
    view->slot_itemClicked(view->nameModel()->index(1, 0));
    QCOMPARE(view->dataRecordNumberText(), QStringLiteral("2"));
    // The hidden selector is not moved first.
    QCOMPARE(view->dataRecordSelector()->currentIndex(), -1);
}

void tst_RecipeView::deletedRecordsLeaveViews()
{
    auto view = makeView();
    view->setProperty("dataRecordTagId", int(RecipeViewBed::RecordTag));
    view->setProperty("dataRecordTagForNameId", int(RecipeViewBed::NameTag));
    selectRecipe(view.get(), 2);
    selectRecord(view.get(), 4);
    QCOMPARE(tagInt(RecipeViewBed::RecordTag), 4);
    // Id 0 with false stands for the whole recipe: the list empties, and as the selected record 4
    // was among those removed, the record tag goes to 0 and the name tag to an empty text. This
    // concerns the views only; the stored rows are still there, as the next call shows.
    RecipeView::updateDataRecordInViews(2, 0, false);
    QCOMPARE(view->nameModel()->count(), 0);
    QCOMPARE(view->dataRecordNumberText(), QString());
    QCOMPARE(tagInt(RecipeViewBed::RecordTag), 0);
    QCOMPARE(m_bed.service()->tagValue(RecipeViewBed::NameTag).toString(), QString());
    // A record stored elsewhere joins the list.
    RecipeView::updateDataRecordInViews(2, 1, true);
    // The call passes only ids, so the view gets the name O1 for recipe 2's record 1 from the
    // stored data.
    QCOMPARE(view->nameModel()->count(), 1);
    QCOMPARE(view->nameModel()->displayName(0), QStringLiteral("O1"));
}

void tst_RecipeView::rightsStopSilently()
{
    auto view = makeView();
    view->setProperty("authorizationId", 5);
    const int index = view->recipeSelector()->findData(1, Qt::UserRole);
    // Without right 5 the slot leaves the number and the status blank and offers a logon once. The
    // recipe is not loaded afterwards by itself: the same call has to be made again once the right
    // is granted.
    view->slot_recipeChanged(index);
    QCOMPARE(view->recipeNumberText(), QString());
    QCOMPARE(view->statusText(), QString());
    QCOMPARE(m_bed.users()->logonOffers, QList<int>{ 5 });
    m_bed.users()->granted << 5;
    view->slot_recipeChanged(index);
    QCOMPARE(view->recipeNumberText(), QStringLiteral("1"));
}

void tst_RecipeView::newRecord()
{
    auto view = makeView();
    view->setProperty("dataRecordTagId", int(RecipeViewBed::RecordTag));
    selectRecipe(view.get(), 2);
    {
        // The dialog runs inside the slot and blocks it, so its answers must be in place before
        // the call. The inner scope ends them before the next set is made.
        DialogAnswers answers({ DialogAnswers::type(QStringLiteral("Mix")) });
        view->slot_newButtonClicked();
        QCOMPARE(view->statusText(), QStringLiteral("Data record name already assigned"));
    }
    {
        // Names are compared with case: Mix is taken in recipe 2, mix is not.
        DialogAnswers answers({ DialogAnswers::type(QStringLiteral("mix")) });
        QVERIFY(view->newDataRecord());
        QCOMPARE(view->statusText(), QStringLiteral("The data record is create success"));
    }
    // Id 5 follows the highest id in the recipe, 4. The row stays in the table for the tests after
    // this one.
    QCOMPARE(m_bed.query(QStringLiteral("select Id, Name from DataRecords where recipeId=2 and Name='mix'")),
             QStringLiteral("5|mix"));
    QCOMPARE(tagInt(RecipeViewBed::RecordTag), 5);
    QVERIFY(m_bed.records().actions().contains(QStringLiteral("create record :mix")));
    {
        // Cancel makes newDataRecord() return false, the only way for the caller to tell it from a
        // stored record.
        DialogAnswers answers({ DialogAnswers::cancel });
        QVERIFY(!view->newDataRecord());
    }
}

void tst_RecipeView::saveAndPrompts()
{
    auto view = makeView();
    selectRecipe(view.get(), 1);
    selectRecord(view.get(), 1);
    // An unmodified record is saved without a prompt; no answers are set up here, so a dialog
    // would stop the test. Its status text also differs from the one after a confirmed overwrite
    // further down.
    view->slot_saveButtonClicked();
    QCOMPARE(view->statusText(), QStringLiteral("Data record saved"));

    // Declined when switching: the stored record stays as it was.
    const QString before = stored(1, 1);
    view->entryModel()->setCellText(view->entryModel()->index(0, 1), QStringLiteral("12.5"));
    QVERIFY(view->entryModel()->isModified());
    {
        // Cancel declines the save, not the switch: the edit is dropped and the view moves on to
        // record 2.
        DialogAnswers answers({ DialogAnswers::cancel });
        selectRecord(view.get(), 2);
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(answers.seen.first().contains(QStringLiteral("Save Mix's data record Batch A?")));
    }
    QCOMPARE(stored(1, 1), before);
    QCOMPARE(view->dataRecordNumberText(), QStringLiteral("2"));

    // Save of a modified record asks to overwrite; accepted, it is stored.
    view->entryModel()->setCellText(view->entryModel()->index(0, 1), QStringLiteral("3.3"));
    {
        DialogAnswers answers({ DialogAnswers::ok });
        view->slot_saveButtonClicked();
    }
    QCOMPARE(view->statusText(), QStringLiteral("The data record is saved"));
    // The format reads one little-endian unsigned 16-bit word. The entry has one decimal place, so
    // 3.3 is stored as the raw word 33, and the 4.4 below as 44.
    QCOMPARE(m_bed.storedRecord(1, 2, QStringLiteral("<H")), QStringLiteral("(33,)"));
    QVERIFY(m_bed.records().actions().contains(QStringLiteral("save record :Batch B")));

    // forcedSave: no prompt, the save happens.
    view->setProperty("forcedSave", true);
    view->entryModel()->setCellText(view->entryModel()->index(0, 1), QStringLiteral("4.4"));
    // An empty list of answers still notes the dialogs it meets, so the zero below proves that no
    // prompt came up.
    DialogAnswers none({});
    selectRecord(view.get(), 1);
    QCOMPARE(none.seen.size(), 0);
    // The save goes to the record being left, number 2, although record 1 is selected by now.
    QCOMPARE(m_bed.storedRecord(1, 2, QStringLiteral("<H")), QStringLiteral("(44,)"));
}

void tst_RecipeView::saveAsOntoExistingName()
{
    auto view = makeView();
    selectRecipe(view.get(), 2);
    selectRecord(view.get(), 1);
    const QString o1 = stored(2, 1);
    view->entryModel()->setCellText(view->entryModel()->index(0, 1), QStringLiteral("99"));
    // With the mark cleared the view takes the record for unmodified, yet Save as must still store
    // the 99 as shown in the table rather than the value last loaded.
    view->entryModel()->setModified(false);
    {
        // Two dialogs in a row: the first takes the name, the second confirms overwriting the
        // record that has it. New refuses the same name instead.
        DialogAnswers answers({ DialogAnswers::type(QStringLiteral("Mix")), DialogAnswers::ok });
        view->slot_saveAsButtonClicked();
    }
    QTest::qWait(300);
    // The 99 lands in record 4, called Mix, while the source O1 keeps its bytes. The value remains
    // stored, and refusedWriteEndsAsFailure() waits for it in the controller.
    QCOMPARE(m_bed.storedRecord(2, 4, QStringLiteral("<H")), QStringLiteral("(99,)"));
    QCOMPARE(stored(2, 1), o1);
    QCOMPARE(view->dataRecordNumberText(), QStringLiteral("4"));
    QVERIFY(m_bed.records().actions().contains(QStringLiteral("save as O1->Mix")));
    // A new name: stored under the next free id.
    {
        DialogAnswers answers({ DialogAnswers::type(QStringLiteral("Copy")) });
        view->slot_saveAsButtonClicked();
    }
    // The id is compared with the number in the view and not with a fixed one, since it depends on
    // the records earlier tests have added.
    QCOMPARE(m_bed.query(QStringLiteral("select Id from DataRecords where recipeId=2 and Name='Copy'")),
             QStringLiteral("%1").arg(view->dataRecordNumberText()));
    // The list names the stored id: choosing it again loads it.
    const int row = view->dataRecordSelector()->currentIndex();
    QCOMPARE(view->nameModel()->dataRecordId(row), view->dataRecordNumberText().toInt());
    view->slot_dataRecordChanged(row);
    QCOMPARE(view->statusText(), QStringLiteral("The data record is read"));
}

void tst_RecipeView::renameStoresLiterally()
{
    auto view = makeView();
    selectRecipe(view.get(), 2);
    selectRecord(view.get(), 1);
    {
        // Past the dialog's validator: the statement must still take it whole.
        DialogAnswers answers({ [](QWidget *w) {
            // The validator would drop the apostrophe, so it is taken off. Joined into the SQL
            // text, the apostrophe would end the literal early and the statement would fail or
            // store something else.
            auto *edit = w->findChild<QLineEdit *>(QStringLiteral("name"));
            edit->setValidator(nullptr);
            edit->setText(QStringLiteral("a'b"));
            DialogAnswers::ok(w);
        } });
        view->slot_renameButtonClicked();
    }
    // Rename changes the DisplayName column. The operation record names the record by O1 on its
    // left side and the new display text on its right.
    QCOMPARE(m_bed.query(QStringLiteral("select DisplayName from DataRecords where recipeId=2 and Id=1")),
             QStringLiteral("a'b"));
    QCOMPARE(view->dataRecordSelector()->currentText(), QStringLiteral("a'b"));
    QVERIFY(m_bed.records().actions().contains(QStringLiteral("rename :O1->a'b")));
}

void tst_RecipeView::helpShowsNotes()
{
    auto view = makeView();
    // Help is hidden by default, and a hidden button cannot take the focus, so all ten bits are
    // set.
    view->setProperty("buttonStatus", QBitArray(10, true));
    selectRecipe(view.get(), 1);
    selectRecord(view.get(), 1);
    view->table()->setFocus();
    view->table()->setCurrentIndex(view->entryModel()->index(0, 1));
    // Focus changes need an active window, which the window system grants in its own time, so each
    // one is waited for before the next step.
    QTRY_VERIFY(view->table()->hasFocus());
    view->button(RecipeView::Help)->setFocus();
    QTRY_VERIFY(!view->table()->hasFocus());
    // Help shows the note of the entry the table stood on when the focus went from the table to
    // the button. After a further move from Help to Save the table is no longer the last one left,
    // and the same call clears the status.
    view->slot_helpButtonClicked();
    QCOMPARE(view->statusText(), QStringLiteral("Cold water, litres"));
    view->button(RecipeView::Save)->setFocus();
    QTRY_VERIFY(view->button(RecipeView::Save)->hasFocus());
    view->slot_helpButtonClicked();
    QCOMPARE(view->statusText(), QString());
}

void tst_RecipeView::deleteRecords()
{
    auto view = makeView();
    view->setProperty("dataRecordTagId", int(RecipeViewBed::RecordTag));
    view->setProperty("dataRecordTagForNameId", int(RecipeViewBed::NameTag));
    selectRecipe(view.get(), 1);
    selectRecord(view.get(), 1);
    {
        DialogAnswers answers({ DialogAnswers::ok });
        view->slot_deleteButtonClicked();
        QVERIFY(answers.seen.first().contains(QStringLiteral("Be sure to remove Mix's Batch A?")));
    }
    // The deletion finishes after the slot has returned, so the status is polled; the checks below
    // rely on it being done.
    QTRY_COMPARE(view->statusText(), QStringLiteral("The data record is deleted"));
    QCOMPARE(view->dataRecordSelector()->currentText(), QStringLiteral("Batch B"));
    // The next record takes over the selection, and the tag follows from 1 to 2. Recipe 1 lacks
    // record 1 from here on, so later tests must not select it by that id.
    QCOMPARE(tagInt(RecipeViewBed::RecordTag), 2);
    QCOMPARE(m_bed.query(QStringLiteral("select count(*) from DataRecords where recipeId=1 and Id=1")),
             QStringLiteral("0"));
    QVERIFY(m_bed.records().actions().contains(QStringLiteral("delete record :Batch A")));

    // Recipe 3 gets one record, then loses it: the selection empties.
    selectRecipe(view.get(), 3);
    {
        DialogAnswers answers({ DialogAnswers::type(QStringLiteral("Only")) });
        // The new record is also the selected one, so it can be deleted without choosing it first.
        QVERIFY(view->newDataRecord());
    }
    {
        DialogAnswers answers({ DialogAnswers::ok });
        view->slot_deleteButtonClicked();
    }
    QTRY_COMPARE(view->statusText(), QStringLiteral("The data record is deleted"));
    QCOMPARE(view->dataRecordNumberText(), QString());
    QCOMPARE(tagInt(RecipeViewBed::RecordTag), 0);
    // With no record left to move to, both tags are cleared; a stale id or name would point at a
    // record that is gone.
    QCOMPARE(m_bed.service()->tagValue(RecipeViewBed::NameTag).toString(), QString());
}

void tst_RecipeView::transfers()
{
    auto view = makeView();
    selectRecipe(view.get(), 2);
    selectRecord(view.get(), 4);
    m_bed.service()->readTagSync(RecipeViewBed::Other);
    view->entryModel()->setCellText(view->entryModel()->index(0, 1), QStringLiteral("66"));
    // The controller may answer before the first poll (the transfer then ends
    // at once): the write is held open so the second press meets it running.
    m_bed.service()->holdRecipeWrites = true;
    // The argument is the tag that takes the outcome of the transfer: 4 when it is done, 12 when
    // it is aborted.
    view->setDataRecordToPlc(RecipeViewBed::Status);
    const QString running = view->statusText();
    QCOMPARE(running, QStringLiteral("Writing the data record to device,please wait a monment..."));
    // A second press while the first runs does nothing.
    view->slot_toPlcButtonClicked();
    // The hold has to end before the wait below, otherwise the first transfer could not finish.
    // The count of one operation record shows that the second press did not start another.
    m_bed.service()->holdRecipeWrites = false;
    QCOMPARE(view->statusText(), running);
    QCOMPARE(m_bed.records().actions().count(QStringLiteral("Mix update to device")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(view->statusText(), QStringLiteral("Comparison completed"), 10000);
    QCOMPARE(tagInt(RecipeViewBed::Status), 4);
    // The end of the transfer in the view is not enough: the word must also have arrived in the
    // controller's register 331, the one behind this recipe's entry.
    QVERIFY(m_bed.waitWord(331, 66));

    // From device: the controller's value comes into the entries.
    QVERIFY(m_bed.server().setValues(ModbusTestServer::HoldingRegisters, 331, { 61 }));
    QTest::qWait(300);
    view->slot_fromPlcButtonClicked();
    QTRY_COMPARE_WITH_TIMEOUT(view->statusText(), QStringLiteral("Comparison completed"), 10000);
    QCOMPARE(view->entryModel()->index(0, 1).data().toString(), QStringLiteral("61"));
    // Values read from the device count as an edit: they are in the table but not stored, so the
    // record is marked modified.
    QVERIFY(view->entryModel()->isModified());
    QVERIFY(m_bed.records().actions().contains(QStringLiteral("From device update to Mix")));

    // Synchronize takes the tags' values.
    view->slot_synthronizeButtonClicked();
    QCOMPARE(view->statusText(), QStringLiteral("Comparison completed"));
}

void tst_RecipeView::mutedControllerAborts()
{
    auto view = makeView();
    selectRecipe(view.get(), 2);
    selectRecord(view.get(), 1);
    // From here the server does not answer, so the transfer can end only through the limit set in
    // initTestCase().
    QVERIFY(m_bed.server().mute());
    view->setDataRecordToPlc(RecipeViewBed::Status);
    QTRY_VERIFY_WITH_TIMEOUT(view->statusText() == QStringLiteral("Error, action aborted!")
                                 || view->statusText() == QStringLiteral("Comparison completed"),
                             15000);
    // A write that left before the controller fell silent may still be
    // answered: the status then agrees with the message.
    QCOMPARE(tagInt(RecipeViewBed::Status),
             view->statusText() == QStringLiteral("Comparison completed") ? 4 : 12);
    QVERIFY(m_bed.server().unmute());
    // Nothing stays pending: the next transfer runs to its end.
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    // The connection may need some time after the silence, so a failed attempt is repeated for up
    // to 20 seconds. An attempt that ends with 12 waits half a second and starts again; the first
    // 4 ends the loop.
    while (status != 4 && timer.elapsed() < 20000) {
        // The status is put back to 0 before each attempt, so any other value below must come from
        // this attempt and not from the one before.
        m_bed.setTag(RecipeViewBed::Status, 0);
        view->setDataRecordToPlc(RecipeViewBed::Status);
        QTRY_VERIFY_WITH_TIMEOUT(tagInt(RecipeViewBed::Status) != 0, 10000);
        status = tagInt(RecipeViewBed::Status);
        if (status != 4)
            QTest::qWait(500);
    }
    QCOMPARE(status, 4);
}

// A controller that answers the write with a refusal took nothing: the
// transfer ends with the failure status and message, never as done.
void tst_RecipeView::refusedWriteEndsAsFailure()
{
    auto view = makeView();
    selectRecipe(view.get(), 2);
    selectRecord(view.get(), 4);
    // Choosing the record sends its stored value through the record tag;
    // it lands first, or it would overwrite the 5 set below.
    QVERIFY(m_bed.waitWord(331, 99));
    QVERIFY(m_bed.server().setValues(ModbusTestServer::HoldingRegisters, 331, { 5 }));
    view->entryModel()->setCellText(view->entryModel()->index(0, 1), QStringLiteral("77"));
    QVERIFY(m_bed.server().refuseWrites(true));
    // Lifts the refusal on every way out, also when a check below fails and returns; otherwise the
    // tests after this one would have their writes refused too. The explicit call further down
    // only does it earlier.
    auto accept = qScopeGuard([this] { m_bed.server().refuseWrites(false); });
    m_bed.setTag(RecipeViewBed::Status, 0);
    view->setDataRecordToPlc(RecipeViewBed::Status);
    QTRY_COMPARE_WITH_TIMEOUT(view->statusText(), QStringLiteral("Error, action aborted!"), 15000);
    QCOMPARE(tagInt(RecipeViewBed::Status), 12);
    // The register still holds the 5 set above and not the 77 that was sent, so the reported
    // failure matches what the controller has.
    QCOMPARE(int(m_bed.server().values(ModbusTestServer::HoldingRegisters, 331, 1).value(0)), 5);
    // Taken again: the same transfer is done.
    QVERIFY(m_bed.server().refuseWrites(false));
    m_bed.setTag(RecipeViewBed::Status, 0);
    view->setDataRecordToPlc(RecipeViewBed::Status);
    QTRY_COMPARE_WITH_TIMEOUT(tagInt(RecipeViewBed::Status), 4, 15000);
    QCOMPARE(view->statusText(), QStringLiteral("Comparison completed"));
    QVERIFY(m_bed.waitWord(331, 77));
}

void tst_RecipeView::print()
{
    auto view = makeView();
    selectRecipe(view.get(), 2);
    selectRecord(view.get(), 4);
    PrinterBed bed;
    PrinterServer *printer = PrinterServer::instance();
    // With the converter held, the first job cannot finish, so the edit and the second print
    // surely fall within its run.
    bed.converter().hold();
    view->entryModel()->setCellText(view->entryModel()->index(0, 1), QStringLiteral("42"));
    view->slot_print();
    QVERIFY(printer->isRunning());
    view->entryModel()->setCellText(view->entryModel()->index(0, 1), QStringLiteral("5"));
    // A second print while one runs is dropped; the first prints its copy.
    view->slot_print();
    bed.converter().release();
    QVERIFY(printer->wait(5000));
    QCOMPARE(printer->printKind(), int(PrinterServer::Recipe));
    const PrintTable table = printer->printTable();
    QCOMPARE(table.rowCount(), 1);
    // The table holds 42, the value at the time of the first print. An edit made during the run,
    // here 5, must not reach the job, which works on its own copy.
    QCOMPARE(table.cell(0, 0) + QLatin1Char('\t') + table.cell(0, 1), QStringLiteral("Other\t42"));
    QCOMPARE(bed.converter().pages().size(), 1);
    QCOMPARE(fullWidthRules(bed.converter().pages().first()).size(), 1 + 3);
}

void tst_RecipeView::listDialog()
{
    auto view = makeView();
    // With the drop-down mode off, a click on the selector opens a dialog with the record list
    // instead of the usual popup.
    view->setProperty("DropDownMode", false);
    selectRecipe(view.get(), 1);
    CustomComboBox *box = view->dataRecordSelector();
    // Builds an answer for a given row: it clicks the middle of the row and then presses OK. The
    // rectangle is in the viewport's coordinates, so the click has to go to the viewport and not
    // to the list.
    auto tapRow = [](int row) {
        return [row](QWidget *w) {
            auto *list = w->findChild<QListView *>();
            const QRect cell = list->visualRect(list->model()->index(row, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            DialogAnswers::ok(w);
        };
    };
    {
        // Cancel and OK without a tap change nothing.
        DialogAnswers answers({ DialogAnswers::cancel });
        QTest::mouseClick(box, Qt::LeftButton);
    }
    QCOMPARE(view->dataRecordNumberText(), QString());
    {
        DialogAnswers answers({ DialogAnswers::ok });
        QTest::mouseClick(box, Qt::LeftButton);
    }
    QCOMPARE(view->dataRecordNumberText(), QString());
    QVERIFY(box->customDialog());
    // The dialog covers the view exactly, the case that dialogPlacement() calls following the
    // view.
    QCOMPARE(box->customDialog()->size(), view->size());
    {
        DialogAnswers answers({ tapRow(2) });
        QTest::mouseClick(box, Qt::LeftButton);
    }
    QCOMPARE(box->currentIndex(), 2);
    // The id is taken from the model because row and id do not run together: after the deletion in
    // an earlier test, each record of this recipe sits one row higher.
    QCOMPARE(view->dataRecordNumberText(), QString::number(view->nameModel()->dataRecordId(2)));
    box->setCurrentIndex(0);
    QCOMPARE(view->dataRecordNumberText(), QString::number(view->nameModel()->dataRecordId(0)));
    {
        DialogAnswers answers({ DialogAnswers::ok });
        QTest::mouseClick(box, Qt::LeftButton);
    }
    // The dialog keeps its own last row. The box was set to row 0 in between, but OK without a tap
    // takes row 2 again, the one tapped before.
    QCOMPARE(box->currentIndex(), 2);

    // A right press on the table selects nothing.
    const QModelIndex before = view->table()->currentIndex();
    const QRect cell = view->table()->visualRect(view->entryModel()->index(3, 1));
    QTest::mousePress(view->table()->viewport(), Qt::RightButton, {}, cell.center());
    QCOMPARE(view->table()->currentIndex(), before);
}

void tst_RecipeView::dialogPlacement_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QSize>("list");
    QTest::addColumn<QRect>("expected");
    const QRect view(100, 50, 600, 380);
    // When following, the list size plays no part: 10 by 10 still gives the full rectangle of the
    // view.
    QTest::newRow("follows the view") << true << QSize(10, 10) << view;
    // Half of the free space goes to each side: x is 100 + (600 - 400) / 2 = 200 and y is 50 +
    // (380 - 200) / 2 = 140.
    QTest::newRow("centred") << false << QSize(400, 200) << QRect(200, 140, 400, 200);
    QTest::newRow("too wide: the view's width from its left edge") << false << QSize(900, 200)
                                                                   << QRect(100, 140, 600, 200);
    // Width and height are limited one by one. 500 exceeds the view's 380, so the dialog starts at
    // the top, 50, with height 380, while x is still centred at 200.
    QTest::newRow("too high") << false << QSize(400, 500) << QRect(200, 50, 400, 380);
}

void tst_RecipeView::dialogPlacement()
{
    QFETCH(bool, follow);
    QFETCH(QSize, list);
    QFETCH(QRect, expected);
    QCOMPARE(CustomComboBox::dialogRect(QRect(100, 50, 600, 380), follow, list.width(), list.height()), expected);
}

void tst_RecipeView::nameDialogs()
{
    // Both dialogs name their edit and button alike, so one pass of checks serves the two.
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<QSSDialog> dialog;
        if (kind == 0)
            dialog.reset(new InputDialog(QStringLiteral("New data record")));
        else
            dialog.reset(new RenameDialog(QStringLiteral("Rename"), 3));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("name"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
        QVERIFY(name && ok);
        // Opened with show() and not exec(), so the call returns and the test itself can type and
        // click.
        dialog->show();
        ok->click();
        QVERIFY(dialog->isVisible());
        // Not without a word: the tip beside the name says why.
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(QLatin1String("must not be empty")), qPrintable(QToolTip::text()));
        // Blanks alone count as empty, so OK leaves the dialog open here as well.
        name->setText(QStringLiteral("   "));
        ok->click();
        QVERIFY(dialog->isVisible());
        name->clear();
        QTest::keyClicks(name, QStringLiteral(" a'b\"c&d<e>f"));
        // Quotes, ampersand and angle brackets are dropped as they are typed, the rest goes in.
        // The leading blank is kept, which makes 7 characters.
        QCOMPARE(name->text(), QStringLiteral(" abcdef"));
        // 40 more are typed, but the name ends at 40 in total, so only 33 of them fit.
        QTest::keyClicks(name, QString(40, QLatin1Char('x')));
        QCOMPARE(name->text().size(), 40);
        ok->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(name->text().startsWith(QStringLiteral(" abcdef")));
    }
    RenameDialog rename(QStringLiteral("Rename"), 3);
    QCOMPARE(rename.findChild<QLineEdit *>(QStringLiteral("number"))->text(), QStringLiteral("3"));
}

void tst_RecipeView::dialogFonts_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("pixels");
    // The labels are the screen width divided by 800: 1200 gives 1.5 and 1064 gives 1.33. From a
    // base of 18 pixels that makes 27, and 23.94, which is cut to 23 and not rounded to 24.
    QTest::newRow("1.5") << 1200 << 27;
    QTest::newRow("1.33: cut") << 1064 << 23;
}

void tst_RecipeView::dialogFonts()
{
    QFETCH(int, screenWidth);
    QFETCH(int, pixels);
    const QSize before = HMIMetaInfo::screenSize();
    HMIMetaInfo::setScreenSize(QSize(screenWidth, 480));
    ConfirmDialog confirm(QStringLiteral("?"));
    RenameDialog rename(QStringLiteral("Rename"), 1);
    // The old size is put back before the comparisons, since a failing one would return and leave
    // the changed size to later tests. It also shows that the dialogs take their font when they
    // are made.
    HMIMetaInfo::setScreenSize(before);
    QCOMPARE(confirm.font().pixelSize(), pixels);
    QCOMPARE(rename.font().pixelSize(), pixels);
}

namespace {

// A language whose recipe view texts are German.
class GermanTexts : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A null string means no translation here, and Qt then falls back to the next translator
        // or the source text. Other contexts thus stay untouched.
        if (qstrcmp(context, "RecipeView") != 0)
            return QString();
        if (qstrcmp(source, "Recipe name:") == 0)
            return QStringLiteral("Rezept:");
        if (qstrcmp(source, "Value") == 0)
            return QStringLiteral("Wert");
        // The key for a recipe's name is its id followed by _DisplayName, so this one belongs to
        // recipe 1.
        if (qstrcmp(source, "1_DisplayName") == 0)
            return QStringLiteral("Mischung");
        return QString();
    }
    // A translator without a loaded file reports itself as empty, and Qt sends no language change
    // when an empty one is installed. Without this override the view would never be told.
    bool isEmpty() const override { return false; }
};

} // namespace

void tst_RecipeView::languageChangeRetitles()
{
    auto view = makeView();
    selectRecipe(view.get(), 1);
    GermanTexts german;
    QCoreApplication::installTranslator(&german);
    // The language change reaches the windows as a posted event, so the queue has to run before
    // the texts are compared.
    QCoreApplication::processEvents();
    QStringList labels;
    for (QLabel *label : view->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY2(labels.contains(QStringLiteral("Rezept:")), qPrintable(labels.join(QLatin1Char(','))));
    QCOMPARE(view->entryModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Wert"));
    QCOMPARE(view->recipeSelector()->itemText(view->recipeSelector()->findData(1, Qt::UserRole)),
             QStringLiteral("Mischung"));
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::processEvents();
    // Taking the translator away must bring back the name from the tables, which shows that the
    // translated text did not replace it for good.
    QCOMPARE(view->recipeSelector()->itemText(view->recipeSelector()->findData(1, Qt::UserRole)),
             QStringLiteral("Mix"));
}

void tst_RecipeView::displayReadsTagsOnce_data()
{
    QTest::addColumn<int>("recipe");   // 0: none selected
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("reads");
    QTest::newRow("shown") << 1 << false << true << true;
    QTest::newRow("shown, arrays whole") << 1 << true << true << true;
    // Reading depends on two conditions, display being true and a recipe being selected. This row
    // and the next each leave out one of them.
    QTest::newRow("hidden") << 1 << false << false << false;
    QTest::newRow("no recipe") << 0 << false << true << false;
}

void tst_RecipeView::displayReadsTagsOnce()
{
    QFETCH(int, recipe);
    QFETCH(bool, bulk);
    QFETCH(bool, display);
    QFETCH(bool, reads);
    auto view = makeView();
    view->setProperty("bulkTransfer", bulk);
    if (recipe != 0)
        selectRecipe(view.get(), recipe);
    QList<RecordingService::RecipeRead> &asked = m_bed.service()->recipeReads;
    // Cleared after the recipe is selected, so only requests caused by the display property are
    // counted. The reference is to the recorder's own list and keeps showing new entries.
    asked.clear();
    view->setProperty("display", display);
    // One request, not a poll: nothing more comes while the view stays.
    QTest::qWait(ItemTestBed::QuietMs);
    QCOMPARE(asked.size(), reads ? 1 : 0);
    if (!reads)
        return;
    QList<int> ids = asked.first().tagIds;
    // Sorted first, because the set of tags matters here and not the order in which they are asked
    // for.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    QCOMPARE(asked.first().splitArrays, bulk);
    // The request must not wait for its answers, or showing the view would block on the
    // controller.
    QVERIFY(!asked.first().wait);
}

void tst_RecipeView::leavingScreenCancelsReads_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("entered");
    QTest::addColumn<bool>("cancels");
    QTest::newRow("left") << true << false << true;
    QTest::newRow("entered") << true << true << false;
    QTest::newRow("left, no recipe yet") << false << false << false;
}

void tst_RecipeView::leavingScreenCancelsReads()
{
    QFETCH(bool, selected);
    QFETCH(bool, entered);
    QFETCH(bool, cancels);
    auto view = makeView();
    if (selected)
        selectRecipe(view.get(), 2);
    QList<QList<int>> &cancelled = m_bed.service()->cancelledReads;
    cancelled.clear();
    // False means the screen is being left. Only then, and only with a recipe selected, are
    // pending reads cancelled; entering must leave them alone.
    view->screenLeaveExtUpdate(entered);
    QCOMPARE(cancelled.size(), cancels ? 1 : 0);
    // Recipe 2 has a single tag behind its entries, so the cancelled list holds just that id.
    if (cancels)
        QCOMPARE(cancelled.first(), QList<int>{ RecipeViewBed::Other });
}

void tst_RecipeView::brokenTables()
{
    auto view = makeView();
    QSqlQuery q;
    // Renaming makes the view's queries fail without losing any row. A failed check before the
    // rename back would leave the table missing, which is why no other test may follow.
    QVERIFY(q.exec(QStringLiteral("ALTER TABLE DataRecords RENAME TO DataRecordsAway")));
    const int index = view->recipeSelector()->findData(1, Qt::UserRole);
    // The recipe is still offered, as the selector was filled before the rename; only its records
    // cannot be read. The view reports the error and shows no names.
    view->slot_recipeChanged(index);
    QCOMPARE(view->statusText(), QStringLiteral("Error"));
    QCOMPARE(view->nameModel()->count(), 0);
    QVERIFY(q.exec(QStringLiteral("ALTER TABLE DataRecordsAway RENAME TO DataRecords")));
    // Without recipe tables the view stays empty.
    QVERIFY(q.exec(QStringLiteral("ALTER TABLE RecipeList RENAME TO RecipeListAway")));
    // A second view is needed because the recipe list is read when a view is made; the first one
    // already has its entries.
    auto empty = makeView();
    QCOMPARE(empty->recipeSelector()->count(), 0);
    QCOMPARE(empty->entryModel()->rowCount(), 0);
    QVERIFY(q.exec(QStringLiteral("ALTER TABLE RecipeListAway RENAME TO RecipeList")));
}

// Creates the application object that widgets need and runs the slots. The moc file is included
// below because a class with Q_OBJECT defined in a source file needs its meta-object code in the
// same unit.
QTEST_MAIN(tst_RecipeView)
#include "tst_RecipeView.moc"
