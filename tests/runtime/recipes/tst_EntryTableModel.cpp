/*
 * Loads recipe 1 into table models on top of a running service and database, then drives them as a
 * screen would: load a record, edit cells, save it or write it to the device. The service bed is
 * started once and shared, so tag values and saved records outlive the test that made them, while
 * each test that needs a table builds its own model. Results are read from several sides: cell
 * text, stored bytes, the calls the service recorded and the device's words. Conversions and text
 * lengths run from data tables without a model; the last test works through the delegate and its
 * editors.
 */
#include "EntryDelegate.h"
#include "EntryLineEdit.h"
#include "EntryTableModel.h"
#include "EntryValidators.h"
#include "ModalDriver.h"
#include "QLongLongValidator.h"
#include "QSSMessageBox.h"
#include "TagDataType.h"
#include "RecipeViewBed.h"

#include <QColor>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QValidator>
#include <QtTest>

#include <memory>

// The recipe entries on the real tag service: values converted between the
// record bytes (read back by Python) and the table, edits checked against
// the tags' limits, the recipe's limit tags written first.
class tst_EntryTableModel : public QObject
{
    Q_OBJECT

    // Rows of recipe 1: Water, Sugar, Temp[2], Steps x3, LimitA, LimitC,
    // ArrayLimit x2, When, Text, Plain.
    enum Row { WaterRow = 0, SugarRow, TempRow, StepsRow, LimitARow = 6, LimitCRow, ArrayRow, WhenRow = 10, TextRow, PlainRow, Rows };

private slots:
    void initTestCase();
    void cleanupTestCase();
    void conversions_data();
    void conversions();
    void layoutRowsAndNames();
    void loadShowsDisplayValuesAndSavesRaw();
    void editsCheckedAgainstLimits();
    void dateTimeEntries();
    void headersFlagsAndColours();
    void textLength_data();
    void textLength();
    void limitTagsWrittenFirst();
    void editorsByType();

private:
    // Takes a row of the enum, so a test names an entry and not a cell. The index is made afresh
    // on each call and is not kept across a reload of the rows.
    QModelIndex value(EntryTableModel &model, int row) { return model.index(row, EntryTableModel::ValueColumn); }
    bool loadRecipe(EntryTableModel &model);

    // Lives as long as the test object, so a limit set in one test is still set in the next. Tests
    // that depend on LimitA therefore set it themselves first.
    RecipeViewBed m_bed;
};

void tst_EntryTableModel::initTestCase()
{
    QString error;
    QVERIFY2(m_bed.start(&error), qPrintable(error));
    // Comes after the bed has started; the tests below load recipe 1 and rely on this having
    // succeeded.
    QVERIFY(RecipeManager::prepareRecipe(1));
}

void tst_EntryTableModel::cleanupTestCase()
{
    m_bed.stop();
}

bool tst_EntryTableModel::loadRecipe(EntryTableModel &model)
{
    // The row count is checked here because the tests address cells by the fixed numbers of Row;
    // with an entry more or less, those numbers would point at other entries.
    return EntryTableModel::loadSingleRecipe(&model, 1) && model.rowCount() == Rows;
}

void tst_EntryTableModel::conversions_data()
{
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("back");
    // Integers are scaled by a power of ten: raw 1234 with 2 decimals is shown as 1234 / 100 =
    // 12.34, and 12.34 * 100 gives 1234 back.
    QTest::newRow("int16, 2 decimals") << QVariant(1234) << 2 << int(TagType_Int16) << "12.34" << "1234";
    QTest::newRow("negative int32") << QVariant(-5) << 1 << int(TagType_Int32) << "-0.5" << "-5";
    QTest::newRow("int16, none") << QVariant(77) << 0 << int(TagType_Int16) << "77" << "77";
    // Rounding loses the fraction for good in this direction: 21.5 is shown as 22, and 22 is what
    // comes back. Keeping the 21.5 of an untouched entry is up to the saving path, which
    // loadShowsDisplayValuesAndSavesRaw checks.
    QTest::newRow("float, none: rounded") << QVariant(21.5f) << 0 << int(TagType_Float) << "22" << "22";
    // For a float the decimals only set how many digits are shown: 1.5 becomes 1.50, not 0.015.
    QTest::newRow("float, 2 decimals: not scaled") << QVariant(1.5) << 2 << int(TagType_Float) << "1.50" << "1.50";
    QTest::newRow("uint64, 3 decimals") << QVariant(qulonglong(123456)) << 3 << int(TagType_UInt64) << "123.456"
                                        << "123456";
    // The text looks like a number on purpose: with 2 decimals it would change if it were scaled
    // or formatted.
    QTest::newRow("text untouched") << QVariant(QStringLiteral("7.5")) << 2 << int(TagType_String) << "7.5" << "7.5";
    QTest::newRow("bit untouched") << QVariant(1) << 2 << int(TagType_Bit) << "1" << "1";
}

void tst_EntryTableModel::conversions()
{
    QFETCH(QVariant, raw);
    QFETCH(int, decimals);
    QFETCH(int, type);
    QFETCH(QString, shown);
    QFETCH(QString, back);
    const QVariant display = EntryTableModel::displayFromRaw(raw, decimals, type);
    QCOMPARE(display.toString(), shown);
    // Feeds the display value itself back, not the raw one, so the row's last column tells what an
    // entry would be stored as after being shown.
    QCOMPARE(EntryTableModel::rawFromDisplay(display, decimals, type).toString(), back);
}

void tst_EntryTableModel::layoutRowsAndNames()
{
    EntryTableModel model;
    QVERIFY(loadRecipe(model));
    QList<int> ids;
    model.tagIds(ids);
    // One id per tag, in row order: Steps fills three rows and ArrayLimit two, yet each is listed
    // once, giving 10 ids for 13 rows.
    QCOMPARE(ids, (QList<int>{ RecipeViewBed::Water, RecipeViewBed::Sugar, RecipeViewBed::Temp, RecipeViewBed::Steps,
                               RecipeViewBed::LimitA, RecipeViewBed::LimitC, RecipeViewBed::ArrayLimit,
                               RecipeViewBed::When, RecipeViewBed::Text, RecipeViewBed::Plain }));
    for (int member = 0; member < 3; ++member) {
        // The members of an array share the tag's id and each carries the full array size, so the
        // row number is what tells them apart here.
        QCOMPARE(model.index(StepsRow + member, EntryTableModel::TagColumn).data().toInt(), int(RecipeViewBed::Steps));
        QCOMPARE(model.index(StepsRow + member, EntryTableModel::ArrayColumn).data().toInt(), 3);
    }
    // A single array element is one row, with its subscript as part of the name.
    QCOMPARE(model.index(TempRow, EntryTableModel::NameColumn).data().toString(), QStringLiteral("Oven[2]"));
    QCOMPARE(model.index(WaterRow, EntryTableModel::NameColumn).data().toString(), QStringLiteral("Water"));
    QCOMPARE(model.index(PlainRow, EntryTableModel::NameColumn).data().toString(), QString());
    QCOMPARE(model.index(WaterRow, EntryTableModel::NotesColumn).data().toString(), QStringLiteral("Cold water, litres"));
    QCOMPARE(model.index(SugarRow, EntryTableModel::NotesColumn).data().toString(), QString());
    // Indexes outside the rows are invalid; the parent of a row none.
    QVERIFY(!model.index(Rows, 0).isValid());
    // The table is flat: a cell has no children, so an index below a valid cell is invalid and the
    // row count there is 0.
    QVERIFY(!model.index(0, 0, model.index(0, 0)).isValid());
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(), 9);
    model.clearEntries();
    QCOMPARE(model.rowCount(), 0);
}

void tst_EntryTableModel::loadShowsDisplayValuesAndSavesRaw()
{
    EntryTableModel model;
    QVERIFY(loadRecipe(model));
    QVERIFY(model.loadDataRecord(QStringLiteral("1"), QStringLiteral("1")));
    QVERIFY(!model.isModified());
    // Record 1 holds 1234 for Sugar, shown with two decimals. Water below is raw 500 with one
    // decimal, and Temp is 21.5 shown with none.
    QCOMPARE(value(model, SugarRow).data().toString(), QStringLiteral("12.34"));
    QCOMPARE(value(model, WaterRow).data().toString(), QStringLiteral("50.0"));
    QCOMPARE(value(model, TempRow).data().toString(), QStringLiteral("22"));
    QCOMPARE(value(model, StepsRow + 2).data().toString(), QStringLiteral("3"));
    QCOMPARE(value(model, TextRow).data().toString(), QStringLiteral("abc"));
    // A record that does not exist leaves the rows as they are.
    QVERIFY(!model.loadDataRecord(QStringLiteral("1"), QStringLiteral("99")));
    QCOMPARE(value(model, SugarRow).data().toString(), QStringLiteral("12.34"));

    // Saved under record 2: the bytes are raw again (Python's zlib and struct);
    // the float shown rounded keeps its fraction.
    QVERIFY(model.saveDataRecord(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Batch B"), false, false));
    // The format reads little-endian without padding: uint16, int16, float, then three uint16, 2 +
    // 2 + 4 + 6 = 14 bytes. They stand for Water, Sugar, Temp and the three Steps.
    QCOMPARE(m_bed.storedRecord(1, 2, QStringLiteral("<Hhf3H")), QStringLiteral("(500, 1234, 21.5, 1, 2, 3)"));
    QCOMPARE(m_bed.query(QStringLiteral("select DisplayName from DataRecords where recipeId=1 and Id=2")),
             QStringLiteral("Batch B"));
    // An existing record that is gone cannot be saved; a new one is added.
    QVERIFY(!model.saveDataRecord(QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("x"), false, true));
    QVERIFY(model.saveDataRecord(QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("Fifty"), true, true));
    // A new record takes the given text as both its name and its display name.
    QCOMPARE(m_bed.query(QStringLiteral("select Name, DisplayName from DataRecords where recipeId=1 and Id=50")),
             QStringLiteral("Fifty|Fifty"));
    QVERIFY(model.deleteDataRecord(QStringLiteral("1"), QStringLiteral("50")));
    QCOMPARE(m_bed.query(QStringLiteral("select count(*) from DataRecords where recipeId=1 and Id=50")), QStringLiteral("0"));
}

void tst_EntryTableModel::editsCheckedAgainstLimits()
{
    EntryTableModel model;
    QVERIFY(loadRecipe(model));
    QVERIFY(model.loadDataRecord(QStringLiteral("1"), QStringLiteral("1")));
    QSignalSpy changed(&model, &EntryTableModel::valueChanged);
    // Sugar's upper limit is LimitA's value: 400 refuses 5 (500 raw).
    m_bed.setTag(RecipeViewBed::LimitA, 400);
    // The new limit reaches the service with a delay. Without this wait the edit below could still
    // be judged by the old limit.
    QTRY_COMPARE(m_bed.service()->tagValue(RecipeViewBed::LimitA).toInt(), 400);
    QCOMPARE(model.setCellText(value(model, SugarRow), QStringLiteral("5")), EntryTableModel::CellEntry::BeyondLimits);
    // 12.34 is raw 1234 and itself above the new limit of 400, yet it stays: changing a limit tag
    // does not touch what the cell already holds.
    QCOMPARE(value(model, SugarRow).data().toString(), QStringLiteral("12.34"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!model.isModified());
    m_bed.setTag(RecipeViewBed::LimitA, 2000);
    QTRY_COMPARE(m_bed.service()->tagValue(RecipeViewBed::LimitA).toInt(), 2000);
    model.setCellText(value(model, SugarRow), QStringLiteral("5"));
    QCOMPARE(value(model, SugarRow).data().toString(), QStringLiteral("5.00"));
    QCOMPARE(changed.count(), 1);
    // The signal carries the entry's name, then the old and the new value, both as shown: 5 was
    // typed, 5.00 is reported.
    QCOMPARE(changed.first(), (QList<QVariant>{ QStringLiteral("Sugar"), QStringLiteral("12.34"), QStringLiteral("5.00") }));
    QVERIFY(model.isModified());
    // The same text again: no signal, the mark as it was.
    model.setModified(false);
    QCOMPARE(model.setCellText(value(model, SugarRow), QStringLiteral("5.00")), EntryTableModel::CellEntry::Unchanged);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!model.isModified());
    // Without limits of its own the tag's type bounds the entry: no 70000 in a uint16.
    QCOMPARE(model.setCellText(value(model, StepsRow), QStringLiteral("70000")), EntryTableModel::CellEntry::BeyondLimits);
    QCOMPARE(value(model, StepsRow).data().toString(), QStringLiteral("1"));
    QCOMPARE(changed.count(), 1);
    // The bound is inclusive: 65535, the largest uint16, is taken.
    QCOMPARE(model.setCellText(value(model, StepsRow), QStringLiteral("65535")), EntryTableModel::CellEntry::Taken);
    QCOMPARE(value(model, StepsRow).data().toString(), QStringLiteral("65535"));
    // A text is not checked as a number.
    model.setCellText(value(model, TextRow), QStringLiteral("zzz"));
    QCOMPARE(value(model, TextRow).data().toString(), QStringLiteral("zzz"));
}

void tst_EntryTableModel::dateTimeEntries()
{
    QValidator *validator = EntryDelegate::validatorFor(TagType_DateTime, 0);
    QVERIFY(validator);
    auto state = [validator](QString text) {
        // The cursor is placed at the end, as if the whole text had just been typed.
        int pos = text.size();
        return validator->validate(text, pos);
    };
    // 2024 is a leap year and 2023 is not, so the same day and month pass here and fail in the
    // next check.
    QCOMPARE(state(QStringLiteral("2024-02-29 08:05:00")), QValidator::Acceptable);
    QVERIFY(state(QStringLiteral("2023-02-29 08:05:00")) != QValidator::Acceptable);
    // The validator lets single digits through, but the model refuses this very text further down:
    // passing the validator does not mean that an entry will be taken.
    QCOMPARE(state(QStringLiteral("2024-2-29 8:05:00")), QValidator::Acceptable);

    EntryTableModel model;
    QVERIFY(loadRecipe(model));
    QCOMPARE(model.setCellText(value(model, WhenRow), QStringLiteral("2024-2-29 8:05:00")),
             EntryTableModel::CellEntry::NotADateTime);
    QVERIFY(!model.isModified());
    model.setCellText(value(model, WhenRow), QStringLiteral("2024-02-29 08:05:00"));
    QCOMPARE(value(model, WhenRow).data().toString(), QStringLiteral("2024-02-29 08:05:00"));
    // Stored as the moment it names.
    QVERIFY(model.saveDataRecord(QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("raw4"), false, false));
    QVERIFY(model.loadDataRecord(QStringLiteral("1"), QStringLiteral("4")));
    QCOMPARE(value(model, WhenRow).data().toString(), QStringLiteral("2024-02-29 08:05:00"));
}

void tst_EntryTableModel::headersFlagsAndColours()
{
    EntryTableModel model;
    QVERIFY(loadRecipe(model));
    // The columns run from 0 to 8, so 9 is the first one outside.
    QVERIFY(!model.setHeaderData(9, Qt::Horizontal, QStringLiteral("x")));
    QVERIFY(!model.setHeaderData(-1, Qt::Horizontal, QStringLiteral("x")));
    QVERIFY(!model.setHeaderData(Rows, Qt::Vertical, QStringLiteral("x")));
    QVERIFY(model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Value")));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    // In Qt's item flags 47 is 1 + 2 + 4 + 8 + 32: selectable, editable, draggable, a drop target
    // and enabled. The 45 of the next column lacks only the 2, editable.
    QCOMPARE(int(model.flags(model.index(0, 1))), 47);
    QCOMPARE(int(model.flags(model.index(0, 0))), 45);
    // An editable cell gives no colour and leaves it to the view; grey goes with cells that cannot
    // be edited, which includes the value column once the model is read-only.
    QVERIFY(!model.index(0, 1).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    model.setReadOnly(true);
    QCOMPARE(int(model.flags(model.index(0, 1))), 45);
    QCOMPARE(model.index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());
    // Column 9 does not exist, so the index passed is invalid and the write is refused.
    QVERIFY(!model.setData(model.index(0, 9), 1));
}

void tst_EntryTableModel::textLength_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("driver");
    QTest::addColumn<int>("max");
    // Of a length of 20 a plain text gets 19 characters, and one less, 18, with drivers 26 and 27.
    QTest::newRow("text, driver 27") << 10 << 20 << 27 << 18;
    QTest::newRow("text, driver 26") << 10 << 20 << 26 << 18;
    QTest::newRow("text, other driver") << 10 << 20 << 1 << 19;
    // Wide text takes two units of length per character: 20 / 2 - 1 = 9, and 8 with driver 28. A
    // length of 2 leaves 2 / 2 - 1 = 0 characters.
    QTest::newRow("wide text, driver 28") << 14 << 20 << 28 << 8;
    QTest::newRow("wide text, other driver") << 14 << 20 << 1 << 9;
    QTest::newRow("wide text, too short") << 14 << 2 << 1 << 0;
}

void tst_EntryTableModel::textLength()
{
    QFETCH(int, type);
    QFETCH(int, length);
    QFETCH(int, driver);
    QFETCH(int, max);
    QCOMPARE(EntryLineEdit::maxTextLength(type, length, driver), max);
}

void tst_EntryTableModel::limitTagsWrittenFirst()
{
    EntryTableModel model;
    QVERIFY(loadRecipe(model));
    QVERIFY(model.loadDataRecord(QStringLiteral("1"), QStringLiteral("1")));
    // Forgets calls made so far, so that the list holds what the write below causes.
    m_bed.service()->calls.clear();
    model.writeToDevice(false);
    QList<int> singles;
    for (const RecordingService::Call &c : qAsConst(m_bed.service()->calls)) {
        if (c.viaSetTagValue)
            singles << c.tagId;
    }
    // LimitC comes before LimitA although its row is the later one, so the order is not simply
    // that of the rows. Only the first two single writes are pinned; what follows them may change
    // order.
    QCOMPARE(singles.mid(0, 2), (QList<int>{ RecipeViewBed::LimitC, RecipeViewBed::LimitA }));
    // The array limit tag has no single value of the record: never written as one.
    QVERIFY(!singles.contains(RecipeViewBed::ArrayLimit));
    QVERIFY(m_bed.waitWord(309, 3000));
    // The device gets raw values: 1234 where the table shows 12.34.
    QVERIFY(m_bed.waitWord(301, 1234));
    QVERIFY(m_bed.waitWord(306, 3));
}

void tst_EntryTableModel::editorsByType()
{
    EntryTableModel model;
    QVERIFY(loadRecipe(model));
    EntryDelegate delegate(&model);
    QWidget parent;
    QStyleOptionViewItem option;
    // Each editor has both a parent and a unique_ptr. That works because the pointers are declared
    // after the parent: they are destroyed first, and a dying widget takes itself off its parent's
    // list, so nothing is deleted twice.
    std::unique_ptr<QWidget> sugar(delegate.createEditor(&parent, option, value(model, SugarRow)));
    std::unique_ptr<QWidget> steps(delegate.createEditor(&parent, option, value(model, StepsRow)));
    std::unique_ptr<QWidget> text(delegate.createEditor(&parent, option, value(model, TextRow)));
    auto *sugarEdit = qobject_cast<EntryLineEdit *>(sugar.get());
    auto *stepsEdit = qobject_cast<EntryLineEdit *>(steps.get());
    auto *textEdit = qobject_cast<EntryLineEdit *>(text.get());
    QVERIFY(sugarEdit && stepsEdit && textEdit);
    // The decimals decide: Sugar is an integer tag but is typed with two of them and needs a
    // double validator, while Steps has none and gets the integer one.
    QVERIFY(qobject_cast<const QDoubleValidator *>(sugarEdit->validator()));
    QVERIFY(qobject_cast<const QLongLongValidator *>(stepsEdit->validator()));
    QVERIFY(!textEdit->validator());
    // Made once: every editor of a type shares it.
    QCOMPARE(EntryDelegate::validatorFor(TagType_UInt16, 0), stepsEdit->validator());
    QCOMPARE(stepsEdit->inputMethodHints(), Qt::ImhFormattedNumbersOnly);
    QCOMPARE(textEdit->inputMethodHints(), Qt::ImhNone);
    m_bed.setTag(RecipeViewBed::LimitA, 2000);
    QTRY_COMPARE(m_bed.service()->tagValue(RecipeViewBed::LimitA).toInt(), 2000);
    // Emitted by hand because QLineEdit sends textEdited only for typing, not for setText; the
    // tool tip is refreshed on this signal.
    emit sugarEdit->textEdited(QString());
    // In what is typed (two decimals), as the entry is checked: not the raw words.
    QCOMPARE(sugarEdit->toolTip(), QStringLiteral("Min:-327.68\nMax:20"));
    // An entry the element cannot hold is answered with its limits, in the
    // form they are typed, once the editor has closed.
    QStringList told;
    // Set up before the refused entry is handed over: the message box is modal and needs someone
    // to accept it while the event loop runs.
    ModalDriver driver;
    driver.then([&told](QDialog *dialog) {
        if (auto *box = qobject_cast<QSSMessageBox *>(dialog))
            told << box->text();
        dialog->accept();
    });
    const QString sugarBefore = value(model, SugarRow).data().toString();
    // Raw 7000 against a limit of 2000. setText does not ask the validator, so the text gets as
    // far as setModelData.
    sugarEdit->setText(QStringLiteral("70"));
    delegate.setModelData(sugarEdit, &model, value(model, SugarRow));
    QCOMPARE(value(model, SugarRow).data().toString(), sugarBefore);
    // The box does not appear inside setModelData, so the event loop has to run until the driver
    // has dealt with it; only then is the collected text complete.
    QTRY_VERIFY(driver.idle());
    QCOMPARE(told, QStringList{ QStringLiteral("\"70\": The input value exceeds limit!\nMin:-327.68 Max:20") });
    emit textEdit->textEdited(QStringLiteral("ab"));
    // For a text the tip counts characters: 2 typed of the 19 allowed.
    QCOMPARE(textEdit->toolTip(), QStringLiteral("2/19"));
    QCOMPARE(textEdit->maxLength(), 19);
    // A refused rights check opens no editor.
    delegate.setRightsCheck([] { return false; });
    QVERIFY(!delegate.createEditor(&parent, option, value(model, SugarRow)));
}

// Creates the application object with widget support, which the editors and the message box need.
QTEST_MAIN(tst_EntryTableModel)
#include "tst_EntryTableModel.moc"
