/*
 * Puts text-list and picture-list fields on a live screen scene and checks which entry they show
 * for a tag value and what a pick sends back. The lists are built once as tables, parsed into a
 * library shared by the whole run, and given texts by an installed translator. A test adds its own
 * fields, feeds them through the tag service or by calling the tag slot directly, and reads the
 * result from the field, the recorder's calls or the tag. Bed, library and drop-down list outlive
 * a single test, so fields and recorded calls are cleared after each one.
 */
#include "ComboBoxListView.h"
#include "GraphicIOField.h"
#include "HMIMetaInfo.h"
#include "ItemTestBed.h"
#include "ModalDriver.h"
#include "QSSMessageBox.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "SymbolicIOField.h"
#include "TextGraphLibrary.h"
#include "TextGraphTables.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// These ids are the keys under which addList files a list and by which a field selects it.
// OtherList has to stay 5, because the selector test puts the literal id 5 into its table and
// expects this list back.
enum ListId { BitList = 1, GroupList = 2, RangeList = 3, LongList = 4, OtherList = 5, PictureList = 6 };

// The project's translation as the lists and records meet it: list texts
// are keys with a "T:" text, and item 501 has the write action "%1->%2".
class ListTranslator : public QTranslator
{
public:
    // A QTranslator without a loaded catalogue calls itself empty, and installTranslator then
    // returns false without announcing a language change. This one computes its texts in
    // translate(), so it has to answer false.
    bool isEmpty() const override { return false; }
    // Answers for the context "ScreenScene" only. A null string tells Qt that there is no
    // translation, and the source text is then used as it is.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        const QString key = QString::fromUtf8(source);
        if (qstrcmp(context, "ScreenScene") != 0)
            return QString();
        // The number in the key is the item id: a field added with id 501 that goes from 0 to 1
        // gets the record text "0->1".
        if (key == QLatin1String("501_write"))
            return QStringLiteral("%1->%2");
        // mid(4) drops the four characters of "key_", so "key_Fill" becomes "T:Fill".
        return key.startsWith(QLatin1String("key_")) ? QStringLiteral("T:") + key.mid(4) : QString();
    }
};

// Files one list under its id in three maps. Ranges and entries are parallel: position i of one
// belongs to position i of the other, so both need the same length. The kind is 0 for the
// single-bit list, 1 for the bit group and 2 for the lists chosen by value.
void addList(TextGraphGroup &group, int id, int kind, const QList<QPoint> &ranges, const QStringList &entries)
{
    group.ranges.insert(id, ranges);
    group.kinds.insert(id, kind);
    group.entries.insert(id, entries);
}

// Gives the names the prefix that ListTranslator looks for and keeps their order, so the positions
// still match the ranges.
QStringList keys(const QStringList &names)
{
    QStringList list;
    for (const QString &name : names)
        list << QStringLiteral("key_") + name;
    return list;
}

} // namespace

// The text-list and picture-list fields on the real tag service and the
// libmodbus test server: selection by 64-bit values, writes that keep the
// other bits, limits, records, the shared drop-down list and the pictures.
class tst_ListFields : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase and cleanupTestCase once around the whole run, and cleanup after
    // each test and each data row, failed ones included.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void selection_data();
    void selection();
    void pickKeepsTheOtherBits();
    void pickAboveTheLimitWritesNothing();
    void inputKeepsItsPickAndRecords();
    void listSizeAndPlacement();
    void popupDirections_data();
    void popupDirections();
    void dragOnTheListOnlyScrolls();
    void listHidesWithItsField();
    void selectorTagLoadsAListAndWritesNothing();
    void scriptedEntriesAreCapped();
    void pictureFromThumbnailFolder();
    void oneImageChangeATick();
    void steppingWritesAndRecordsNothing();

private:
    // ListTranslator has a write action for item 501 alone, so a test that expects a record passes
    // that id instead of the default.
    SymbolicIOField *textField(int tag, int list, int itemId = 500, const QPointF &pos = QPointF(100, 100));
    // Counts the recorder's calls since its list was last emptied. Tests empty it after their
    // set-up, so that the number speaks of the pick alone.
    int writes() const { return m_bed->recorder()->calls.size(); }

    std::unique_ptr<ItemTestBed> m_bed;
    // installTranslator keeps just a pointer, so the object has to live until removeTranslator is
    // called.
    ListTranslator m_translator;
};

// If a check fails here, Qt Test runs none of the tests, so they can rely on a started bed, a
// filled library and existing picture files.
void tst_ListFields::initTestCase()
{
    m_bed.reset(new ItemTestBed);
    QVERIFY2(m_bed->start(true), qPrintable(m_bed->error()));
    TextGraphTables tables;
    addList(tables.texts, BitList, 0, { { 0, 0 }, { 1, 1 } }, keys({ "Off", "On" }));
    // The ranges of a bit group are bit numbers: entry 0 stands for bit 1 (0x02), entry 1 for bit
    // 4 (0x10) and entry 2 for bit 7 (0x80).
    addList(tables.texts, GroupList, 1, { { 1, 1 }, { 4, 4 }, { 7, 7 } }, keys({ "One", "Four", "Seven" }));
    // The gap between 2 and 20 leaves values such as 7 without an entry, and 20 lies above the
    // upper limit 10 of the limited tag.
    addList(tables.texts, RangeList, 2, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 20, 20 } }, keys({ "Idle", "Fill", "Heat", "Far" }));
    QStringList ten;
    QList<QPoint> tenRanges;
    // Index and value are the same in this list, so the number of a tapped row can be compared
    // directly with the tag.
    for (int i = 0; i < 10; ++i) {
        ten << QStringLiteral("Entry%1").arg(i);
        tenRanges << QPoint(i, i);
    }
    addList(tables.texts, LongList, 2, tenRanges, keys(ten));
    addList(tables.texts, OtherList, 2, { { 0, 0 }, { 1, 1 } }, keys({ "Left", "Right" }));
    addList(tables.graphics, PictureList, 2, { { 0, 0 }, { 1, 1 }, { 2, 2 } }, { "a.svg", "b.svg", "thumb.png" });
    QVERIFY(TextGraphLibrary::parse(TextGraphTables::write(tables)));
    QCoreApplication::installTranslator(&m_translator);
    const QString images = HMIMetaInfo::projectPath() + QStringLiteral("/images/");
    QVERIFY(QDir().mkpath(images + QStringLiteral("thumbnai")));
    // The rectangle covers the whole picture in one colour, which a later test samples. Each pass
    // destroys its QFile at the end, which flushes and closes the file before a field reads it.
    for (const char *name : { "a.svg", "b.svg" }) {
        QFile svg(images + QLatin1String(name));
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32'><rect width='32' height='32' fill='#0a0'/></svg>");
    }
    QImage thumb(8, 8, QImage::Format_ARGB32);
    thumb.fill(Qt::blue);
    // This picture is saved in the thumbnail folder alone, so a field that shows entry 2 must have
    // looked there.
    QVERIFY(thumb.save(images + QStringLiteral("thumbnai/thumb.png")));
}

// Takes back what lies in shared state. The QApplication still exists at this point, which a
// widget such as the drop-down list needs when it goes.
void tst_ListFields::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
    SymbolicIOField::releaseSharedObjects();
    TextGraphLibrary::clear();
}

// Hides the list before its field is deleted; the null check covers the time before a list exists.
// The recorded calls are emptied last, so that nothing sent while the fields go counts for the
// next test.
void tst_ListFields::cleanup()
{
    if (ComboBoxListView *list = SymbolicIOField::sharedList())
        list->hide();
    // items() returns a list of its own, so fields may leave the scene while it is walked. It
    // would also name child items, which die with their parent, so this relies on a scene of
    // top-level items.
    qDeleteAll(m_bed->scene()->items());
    m_bed->records().records.clear();
    m_bed->recorder()->calls.clear();
}

// Tag and list are set before the item enters the scene. The scene then holds it and cleanup
// deletes it, so the returned pointer is good for the running test only.
SymbolicIOField *tst_ListFields::textField(int tag, int list, int itemId, const QPointF &pos)
{
    auto *item = new SymbolicIOField;
    item->setGeometry(QRectF(0, 0, 120, 30));
    item->setTagId(tag);
    item->setTextListId(list);
    m_bed->add(item, pos, itemId);
    return item;
}

void tst_ListFields::selection_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("bitPos");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("index");
    const int u16 = ItemTestBed::U16;
    const int u64 = ItemTestBed::U64;
    // 8 is binary 1000, so bit 3 is set and entry 1 is chosen; 7 is binary 0111, so the bit is
    // clear and entry 0 is chosen.
    QTest::newRow("bit 3 of uint16 set") << u16 << int(BitList) << 3 << QVariant(8) << 1;
    QTest::newRow("bit 3 of uint16 clear") << u16 << int(BitList) << 3 << QVariant(7) << 0;
    // The cast comes before the shift, since shifting a 32-bit int by 40 is undefined.
    QTest::newRow("bit 40 of uint64") << u64 << int(BitList) << 40 << QVariant(qulonglong(1) << 40) << 1;
    // The value does have bit 17 set, but a uint16 tag has bits 0 to 15 only. The position itself
    // is out of range, which gives no entry rather than the one for a clear bit.
    QTest::newRow("bit 17 of uint16: above the width") << u16 << int(BitList) << 17 << QVariant(0x20000) << -1;
    // 0x12 is 0x10 + 0x02 and matches two entries at once, so none is chosen. With 0x10 alone the
    // choice is clear, and 0x100 is bit 8, which is not in the list.
    QTest::newRow("group: bits 1 and 4") << u16 << int(GroupList) << 0 << QVariant(0x12) << -1;
    QTest::newRow("group: bit 4 alone") << u16 << int(GroupList) << 0 << QVariant(0x10) << 1;
    QTest::newRow("group: none") << u16 << int(GroupList) << 0 << QVariant(0x100) << -1;
    QTest::newRow("range 2") << u64 << int(RangeList) << 0 << QVariant(qulonglong(2)) << 2;
    // The low 32 bits are 1, so a comparison cut to 32 bits would wrongly choose entry 1.
    QTest::newRow("range: low half 1, whole not") << u64 << int(RangeList) << 0 << QVariant(qulonglong(0x100000001ull)) << -1;
    QTest::newRow("range: above the bound") << u64 << int(RangeList) << 0 << QVariant(qulonglong(154325790816160ull)) << -1;
    QTest::newRow("range: no entry") << u16 << int(RangeList) << 0 << QVariant(7) << -1;
    // Converted to a number this text would give 0 and select "Idle"; a broken link must select
    // nothing.
    QTest::newRow("offline") << u16 << int(RangeList) << 0 << QVariant(QStringLiteral("#####")) << -1;
}

void tst_ListFields::selection()
{
    QFETCH(int, tag);
    QFETCH(int, list);
    QFETCH(int, bitPos);
    QFETCH(QVariant, value);
    QFETCH(int, index);
    auto *item = new SymbolicIOField;
    item->setGeometry(QRectF(0, 0, 120, 30));
    item->setTagId(tag);
    item->setBitPos(bitPos);
    item->setTextListId(list);
    m_bed->add(item, QPointF(100, 100), 500, {});
    // Calling the slot directly lets a row hand over a value its tag could not carry, such as
    // 0x20000 for a uint16.
    item->slot_tagIdChanged(value, 0, tag);
    QCOMPARE(item->currentIndex(), index);
    if (index >= 0)
        QVERIFY(item->currentText().startsWith(QLatin1String("T:")));
}

void tst_ListFields::pickKeepsTheOtherBits()
{
    // The service takes 64-bit values up to 154325790816159: the upper half 0x7EEF lies below that.
    const qulonglong upper = 0x7EEF00000000ull;
    QVERIFY(m_bed->service()->setTagValue(ItemTestBed::U64, upper, 0, 0, true, true, 0, false));
    QVERIFY2(m_bed->waitTagValue(ItemTestBed::U64, upper), qPrintable(m_bed->service()->tagValue(ItemTestBed::U64).toString()));
    auto *item = new SymbolicIOField;
    item->setGeometry(QRectF(0, 0, 120, 30));
    item->setTagId(ItemTestBed::U64);
    item->setBitPos(3);
    item->setTextListId(BitList);
    m_bed->add(item, QPointF(100, 100), 500);
    // Bit 3 of the start value is clear, hence entry 0. Nothing waits here, so the field must take
    // the tag's present value while it is added.
    QCOMPARE(item->currentIndex(), 0);
    m_bed->recorder()->calls.clear();
    QVERIFY(item->writeIndex(1));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::U64, upper | 8));
    // A bit group pick too.
    item->setTextListId(GroupList);
    item->slot_tagIdChanged(upper | 8, 0, ItemTestBed::U64);
    // Entry 2 is bit 7. Bit 3 belongs to no entry of the group, so it has to survive and the value
    // ends in 0x88.
    QVERIFY(item->writeIndex(2));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::U64, upper | 8 | 0x80));
}

// A refused pick returns 0, leaves the shown entry at 2 and sends no write; the limited tag
// accepts 2 to 10.
void tst_ListFields::pickAboveTheLimitWritesNothing()
{
    QVERIFY(m_bed->service()->setTagValue(ItemTestBed::Limited, 2, 0, 0, true, true, 0, false));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Limited, 2));
    SymbolicIOField *item = textField(ItemTestBed::Limited, RangeList);
    QTRY_COMPARE(item->currentIndex(), 2);
    m_bed->recorder()->calls.clear();
    // The project shows limit breaches: each refusal is told in a box, with
    // the entry and the limits.
    HMIMetaInfo::setShowLimitEnabled(true);
    // A failing QCOMPARE returns from the test at once. The guard resets the global switch on that
    // path too, since cleanup does not.
    const auto quiet = qScopeGuard([] { HMIMetaInfo::setShowLimitEnabled(false); });
    QStringList told;
    ModalDriver driver;
    // Both answers are queued before the first pick, so a box finds its answer whenever it opens.
    for (int box = 0; box < 2; ++box) {
        driver.then([&told](QDialog *dialog) {
            if (auto *message = qobject_cast<QSSMessageBox *>(dialog))
                told << message->text();
            dialog->accept();
        });
    }
    QCOMPARE(item->writeIndex(3), 0);   // 20: above the upper limit 10
    QCOMPARE(writes(), 0);
    QCOMPARE(item->currentIndex(), 2);
    QCOMPARE(item->writeIndex(0), 0);   // 0: below the lower limit 2
    QCOMPARE(writes(), 0);
    QTRY_VERIFY(driver.idle());
    // Sorting takes the order of the boxes out of the comparison.
    told.sort();
    QCOMPARE(told, (QStringList{ QStringLiteral("\"T:Far\" is beyond the tag's limits (Min:2 Max:10): nothing was written."),
                                 QStringLiteral("\"T:Idle\" is beyond the tag's limits (Min:2 Max:10): nothing was written.") }));
}

void tst_ListFields::inputKeepsItsPickAndRecords()
{
    QVERIFY(m_bed->service()->setTagValue(ItemTestBed::Word, 0, 0, 0, true, true, 0, false));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Word, 0));
    SymbolicIOField *item = textField(ItemTestBed::Word, RangeList, 501);
    item->setEditMode(AbstractIOField::Input);
    item->setTextListId(RangeList);
    QVERIFY(item->writeIndex(1));
    QCOMPARE(item->currentIndex(), 1);
    QCOMPARE(m_bed->records().records.size(), 1);
    QCOMPARE(m_bed->records().records.first().action, QStringLiteral("0->1"));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Word, 1));
    // Gives later tag updates time to arrive; one of them could still move the selection after the
    // first check.
    QTest::qWait(300);
    QCOMPARE(item->currentIndex(), 1);
}

// Goes through four cases with the one shared list: its size for ten rows, its place below the
// field, its place above when there is no room, and the cut when it does not fit there either.
void tst_ListFields::listSizeAndPlacement()
{
    SymbolicIOField *item = textField(ItemTestBed::U16, LongList, 500, QPointF(100, 60));
    item->setMaxVisibleItems(10);
    item->showPopup();
    ComboBoxListView *list = SymbolicIOField::sharedList();
    QVERIFY(list->isVisible());
    QCOMPARE(list->owner(), item);
    const int row = list->sizeHintForRow(0);
    QCOMPARE(list->height(), 10 * row + 2);
    // The last row shows whole: a tap on it picks it rather than scrolling it into view.
    QTRY_VERIFY(list->isVisible());
    // QRect::bottom() is the last pixel inside a rectangle, hence the - 1: ten rows of 20 pixels
    // end at 199 in a viewport 200 high. The 2 pixels added to the height above lie outside the
    // viewport.
    QCOMPARE(list->visualItemRect(list->item(9)).bottom(), list->viewport()->height() - 1);
    const int extent = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    // The list is never narrower than the field's 120 pixels, and grows to the widest shown text
    // plus 8 pixels and a scroll bar.
    int widest = 120;
    for (int i = 0; i < 10; ++i)
        widest = std::max(widest, QFontMetrics(item->font()).horizontalAdvance(QStringLiteral("T:Entry%1").arg(i)) + 8 + extent);
    QCOMPARE(list->width(), widest);
    // (0, 30) is the lower left corner of the field, mapped from field to view to screen because
    // list positions are screen positions.
    const QPoint below = m_bed->view()->viewport()->mapToGlobal(m_bed->viewPoint(item, QPointF(0, 30)));
    QCOMPARE(list->pos(), below);
    list->hide();
    // No room below: above, cut at the top.
    item->setPos(100, 440);
    item->showPopup();
    const QPoint top = m_bed->view()->viewport()->mapToGlobal(m_bed->viewPoint(item, QPointF(0, 0)));
    QCOMPARE(list->geometry().bottom() + 1, top.y());
    item->setPos(100, 100);
    item->setMaxVisibleItems(10);
    list->hide();
    // This field starts at 100 and is 375 high. The list goes above it and gets just those 100
    // pixels, from the top edge of the view down to the field, so it never covers its own field.
    auto *tall = textField(ItemTestBed::U16, LongList, 502, QPointF(300, 100));
    tall->setGeometry(QRectF(0, 0, 120, 375));
    tall->showPopup();
    QCOMPARE(list->geometry().top(), m_bed->view()->viewport()->mapToGlobal(QPoint(0, 0)).y());
    QCOMPARE(list->height(), 100);
}

void tst_ListFields::popupDirections_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QPoint>("corner");   // field point where the list's top-left lands
    QTest::newRow("right") << 1 << QPoint(120, 0);
    // The -62 is two rows of 30 plus 2; the test replaces it with the row height of the font in
    // use.
    QTest::newRow("above") << 2 << QPoint(0, -62);
    QTest::newRow("left") << 3 << QPoint(-120, 0);
    QTest::newRow("other") << 7 << QPoint(0, 30);
}

void tst_ListFields::popupDirections()
{
    QFETCH(int, direction);
    QFETCH(QPoint, corner);
    SymbolicIOField *item = textField(ItemTestBed::U16, OtherList, 500, QPointF(300, 200));
    item->setPopupDirection(direction);
    item->showPopup();
    ComboBoxListView *list = SymbolicIOField::sharedList();
    QPoint expected = corner;
    // The list has two entries, so moving up by two rows plus 2 pixels puts its lower edge on the
    // field's upper edge.
    if (direction == 2)
        expected.setY(-(2 * list->sizeHintForRow(0) + 2));
    QCOMPARE(list->pos(), m_bed->view()->viewport()->mapToGlobal(m_bed->viewPoint(item, expected)));
}

void tst_ListFields::dragOnTheListOnlyScrolls()
{
    SymbolicIOField *item = textField(ItemTestBed::U16, LongList);
    // Four visible rows out of ten leave the list something to scroll.
    item->setMaxVisibleItems(4);
    item->showPopup();
    ComboBoxListView *list = SymbolicIOField::sharedList();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    m_bed->recorder()->calls.clear();
    const QRect first = list->visualItemRect(list->item(0));
    const QRect third = list->visualItemRect(list->item(2));
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    // Built by hand so that the move carries the held left button, which makes it a drag.
    QMouseEvent move(QEvent::MouseMove, third.center(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, third.center());
    QCOMPARE(writes(), 0);
    QVERIFY(list->isVisible());
    // A tap on one row commits it.
    const int target = list->indexAt(QPoint(5, 5)).row() + 1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(target)).center());
    QTRY_COMPARE(writes(), 1);
    QVERIFY(!list->isVisible());
    QVERIFY(m_bed->waitTagValue(ItemTestBed::U16, target));
}

// The list outlives the field that opened it. Without the reset of its owner, the next tap would
// reach a deleted field.
void tst_ListFields::listHidesWithItsField()
{
    SymbolicIOField *item = textField(ItemTestBed::U16, LongList);
    item->showPopup();
    ComboBoxListView *list = SymbolicIOField::sharedList();
    QVERIFY(list->isVisible());
    delete item;
    QVERIFY(!list->isVisible());
    QVERIFY(!list->owner());
    // A tap on a row of the hidden list reaches no field.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(writes(), 0);
}

// A second tag chooses the list by an id that is looked up in the TextList table. Id 5 is in the
// table and loads OtherList; id 3 is a list in the library but not in the table, so the field ends
// up empty.
void tst_ListFields::selectorTagLoadsAListAndWritesNothing()
{
    {
        // The block ends the query and the database handle before the connection is removed
        // further down, as Qt demands. The in-memory tables last as long as the connection is
        // open.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("create table TextList (Id INTEGER, Name TEXT)")));
        QVERIFY(query.exec(QStringLiteral("insert into TextList values (5, 'Sides')")));
    }
    SymbolicIOField *item = textField(ItemTestBed::U16, RangeList);
    item->setDisplayModeId(1);
    item->setSymbolicTagId(ItemTestBed::Step);
    m_bed->recorder()->calls.clear();
    item->slot_symbolicTagIdChanged(5, 0, ItemTestBed::Step);
    QCOMPARE(item->textListId(), int(OtherList));
    QCOMPARE(item->entries(), QStringList({ "T:Left", "T:Right" }));
    QCOMPARE(writes(), 0);
    // An id the table does not list loads nothing.
    item->slot_symbolicTagIdChanged(3, 0, ItemTestBed::Step);
    QVERIFY(item->entries().isEmpty());
    QCOMPARE(writes(), 0);
    QSqlDatabase::database().close();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

void tst_ListFields::scriptedEntriesAreCapped()
{
    SymbolicIOField *item = textField(ItemTestBed::U16, RangeList);
    QStringList texts;
    QList<int> values;
    for (int i = 0; i < 3000; ++i) {
        texts << QString(600, QLatin1Char('x'));
        values << i;
    }
    item->setEntryTexts(texts);
    QCOMPARE(item->count(), 4);   // not scripted: ignored
    item->setScriptedEnabled(true);
    QCOMPARE(item->listMode(), int(AbstractIOField::ValueRange));
    item->setEntryTexts(texts);
    item->setEntryValues(values);
    QCOMPARE(item->count(), 2048);
    QCOMPARE(item->entries().first().size(), 512);
    // 2047 is the last entry kept and still has its own value; 2048 is the first one dropped, and
    // an index past the end gives -1.
    QCOMPARE(item->valueOfIndex(2047), qint64(2047));
    QCOMPARE(item->valueOfIndex(2048), qint64(-1));
}

void tst_ListFields::pictureFromThumbnailFolder()
{
    auto *item = new GraphicIOField;
    item->setGeometry(QRectF(0, 0, 64, 64));
    item->setTagId(ItemTestBed::Word);
    item->setGraphListId(PictureList);
    m_bed->add(item, QPointF(100, 100), 600, {});
    item->setCurrentIndex(2);
    QVERIFY(item->hasPicture());
    item->setCurrentIndex(0);
    QVERIFY(item->hasPicture());
    // The short form #0a0 doubles each digit, which makes 00, aa and 00.
    QCOMPARE(item->picture().toImage().pixelColor(16, 16), QColor(0, 0xaa, 0));
}

// The first change after a tick is shown at once. Later ones wait, each replacing the one before,
// until slot_timeout shows the latest.
void tst_ListFields::oneImageChangeATick()
{
    auto *item = new GraphicIOField;
    item->setGeometry(QRectF(0, 0, 64, 64));
    item->setTagId(ItemTestBed::U16);
    item->setGraphListId(PictureList);
    m_bed->add(item, QPointF(100, 100), 600, {});
    // Closes the tick in which the field was set up, so that the first value of the loop is drawn
    // and the other nine are not.
    item->slot_timeout();
    const int before = item->renderCount();
    for (int i = 0; i < 10; ++i)
        item->slot_tagIdChanged(i % 3, 0, ItemTestBed::U16);
    QCOMPARE(item->renderCount(), before + 1);
    QCOMPARE(item->currentIndex(), 0);
    item->slot_timeout();
    QCOMPARE(item->currentIndex(), 0);   // the latest value (9 % 3) shows 0
    item->slot_tagIdChanged(2, 0, ItemTestBed::U16);
    // The 2 was the first change after a tick and shows at once; this 1 is held back until the
    // next tick.
    item->slot_tagIdChanged(1, 0, ItemTestBed::U16);
    QCOMPARE(item->currentIndex(), 2);
    item->slot_timeout();
    QCOMPARE(item->currentIndex(), 1);
}

// The arrows only browse: the shown entry moves, while the tag and the records stay as they are
// until a tap on the picture itself commits it. On this 64 x 96 field y = 90 hits the lower arrow
// and y = 48 the picture.
void tst_ListFields::steppingWritesAndRecordsNothing()
{
    auto *item = new GraphicIOField;
    item->setGeometry(QRectF(0, 0, 64, 96));
    item->setTagId(ItemTestBed::Word);
    item->setGraphListId(PictureList);
    m_bed->add(item, QPointF(100, 100), 600, {});
    item->slot_tagIdChanged(0, 0, ItemTestBed::Word);
    m_bed->recorder()->calls.clear();
    // The lower arrow square steps forward.
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, m_bed->viewPoint(item, QPointF(32, 90)));
    QCOMPARE(item->currentIndex(), 1);
    QCOMPARE(writes(), 0);
    QCOMPARE(m_bed->records().records.size(), 0);
    QVERIFY(!item->canStep(false) || item->currentIndex() > 0);
    // Focus gone before a tap on the picture: the tag's entry again.
    item->clearFocus();
    QCOMPARE(item->currentIndex(), 0);
    // A tap on the picture writes it.
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, m_bed->viewPoint(item, QPointF(32, 90)));
    // Losing the focus threw the first step away, so the click before this one stepped to entry 1
    // again. This tap writes it.
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, m_bed->viewPoint(item, QPointF(32, 48)));
    QTRY_COMPARE(writes(), 1);
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Word, 1));
}

// Creates the QApplication that the view and the list need. The moc output is included in this
// file because a class with Q_OBJECT defined in a .cpp file needs its meta-object code compiled
// there.
QTEST_MAIN(tst_ListFields)
#include "tst_ListFields.moc"
