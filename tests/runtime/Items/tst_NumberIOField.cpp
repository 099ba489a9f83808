/*
 * Works the numeric field from both ends: taps and keys go in through the screen view, and the
 * results are read from the server's registers, the tag service and the field's text. A typical
 * test sets a register, adds a field and waits until the value appears, because the way from
 * server over service to field is asynchronous; only then can an entry be told from the start
 * value. Tests of colours and text placement skip that way and call the slot or the text field
 * directly. One bed serves the whole run, and cleanup resets the shared switches.
 */
#include "HMIMetaInfo.h"
#include "ItemTestBed.h"
#include "ModalAcceptor.h"
#include "NumberFormat.h"
#include "NumberIOField.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "SevenSegmentGlyphs.h"
#include "TagDataType.h"

#include <QDialog>
#include <QLCDNumber>
#include <QInputMethodEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {


} // namespace

// The numeric field on the real tag service and the libmodbus test server:
// entry by touch and keys, limits, rights, records, the formatting and
// conversion cases, the limit colours, the text-field base it stands on and
// the keyboard's side of it.
class tst_NumberIOField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void entryIsWrittenAndReadBack();
    void signsAndEmptyWriteNothing_data();
    void signsAndEmptyWriteNothing();
    void entryBeyondLimitsIsRefused();
    void withoutTheRightNothingHappens();
    void stoppedServerShowsPlaceholder();
    void cases_data();
    void cases();
    void hints_data();
    void hints();
    void limitStatesColourAndFlash();
    void sevenSegments_data();
    void sevenSegments();
    void sevenSegmentsMatchQLCDNumber();

    void firstTapSelectsAllSecondPlacesCaret();
    void typingReplacesSelectionAndStopsAtLength();
    void unitShowsOnlyUnfocused();
    void updateIntervalIsAtLeast500();
    void keyboardSide();

    void recordsOfWrites();
    void passwordRecordsHideValues();
    void unconvertedScalingTagKeepsScaling();
    void hexEntryKeeps64Bits_data();
    void hexEntryKeeps64Bits();
    void fieldDeletedDuringConfirmation();
    void textOffsetFollowsTextAndFont_data();
    void textOffsetFollowsTextAndFont();

private:
    // Leaves setInitialized to the caller, who can first set a unit, an echo mode or scaling tags.
    NumberIOField *field(ItemTestBed::Tag tag, int itemId = 100);
    void enter(NumberIOField *item, const QString &text);
    void tap(NumberIOField *item, const QPointF &local = QPointF(10, 10));

    // The test object owns the bed and is destroyed before the QApplication that QTEST_MAIN
    // creates, so no cleanupTestCase is needed.
    std::unique_ptr<ItemTestBed> m_bed;
};

// When the bed does not start, Qt Test runs none of the tests, and the bed's own error text is the
// message.
void tst_NumberIOField::initTestCase()
{
    m_bed.reset(new ItemTestBed);
    QVERIFY2(m_bed->start(), qPrintable(m_bed->error()));
}

// Rights, records and the three display switches are shared by all tests, so they are reset even
// after a test that stopped halfway. Registers and tags keep their values, which is why a test
// that compares a value sets it first.
void tst_NumberIOField::cleanup()
{
    // Walks a list of its own, so items can leave the scene meanwhile. That list would also
    // contain child items, which die with their parent, so the scene must hold top-level items
    // only.
    qDeleteAll(m_bed->scene()->items());
    m_bed->users()->granted.clear();
    m_bed->users()->logonOffers.clear();
    m_bed->records().records.clear();
    HMIMetaInfo::setShowLimitEnabled(false);
    HMIMetaInfo::setDisplayZero(false);
    HMIMetaInfo::setShowTagToolTips(false);
}

// The field takes part in the scene at once, and cleanup deletes it there; a test uses the pointer
// but does not own it.
NumberIOField *tst_NumberIOField::field(ItemTestBed::Tag tag, int itemId)
{
    auto *item = new NumberIOField;
    item->setGeometry(QRectF(0, 0, 160, 40));
    item->setTagId(tag);
    item->setMaxLength(8);
    m_bed->add(item, QPointF(100, 100), itemId);
    return item;
}

// Clicks the viewport rather than the item, so the event takes the way through view and scene. The
// point is given in the field's own coordinates. Press and release both arrive, which the rights
// test counts as two.
void tst_NumberIOField::tap(NumberIOField *item, const QPointF &local)
{
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, m_bed->viewPoint(item, local));
}

// Replaces the whole text with the given one and commits it with Return. The QVERIFY inside leaves
// this helper only: the test is marked as failed, but its next lines still run.
void tst_NumberIOField::enter(NumberIOField *item, const QString &text)
{
    // Focused anew, the first tap selects the whole text.
    item->clearFocus();
    tap(item);
    QVERIFY(item->hasFocus());
    // Keys go to the view, which passes them on to the item that has the focus.
    QTest::keyClicks(m_bed->view(), text);
    QTest::keyClick(m_bed->view(), Qt::Key_Return);
}

// The whole round trip: the register's 7 reaches the field, the typed number reaches the register,
// and the field shows it once it has been polled back.
void tst_NumberIOField::entryIsWrittenAndReadBack()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::I16), { 7 }));
    NumberIOField *item = field(ItemTestBed::I16);
    item->setInitialized(true);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("7"), ItemTestBed::WaitMs);
    enter(item, QStringLiteral("-123"));
    // In 16 bits -123 is stored as 65536 - 123 = 65413, which is the same as 0xFFFF - 122.
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::I16), 0xFFFF - 122, ItemTestBed::WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("-123"), ItemTestBed::WaitMs);
    QVERIFY(!item->isEditing());
}

void tst_NumberIOField::signsAndEmptyWriteNothing_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("minus") << "-";
    QTest::newRow("plus") << "+";
    QTest::newRow("empty") << "";
}

// A lone sign or an empty text is no number: on Return the field goes back to the tag's 44 at
// once, and neither register, tag nor records change.
void tst_NumberIOField::signsAndEmptyWriteNothing()
{
    QFETCH(QString, entry);
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::U16), { 44 }));
    NumberIOField *item = field(ItemTestBed::U16);
    item->setInitialized(true);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("44"), ItemTestBed::WaitMs);
    auto *service = m_bed->service();
    tap(item);
    // The tap has selected the whole text, so one Backspace empties the field. The row "empty"
    // then types nothing more.
    QTest::keyClick(m_bed->view(), Qt::Key_Backspace);
    QTest::keyClicks(m_bed->view(), entry);
    QTest::keyClick(m_bed->view(), Qt::Key_Return);
    QCOMPARE(item->text(), QStringLiteral("44"));
    // A write that must not happen cannot be waited for. This gives an unwanted one time to show
    // before the values are compared.
    QTest::qWait(ItemTestBed::QuietMs);
    QCOMPARE(m_bed->serverWord(ItemTestBed::U16), 44);
    QCOMPARE(service->tagValue(ItemTestBed::U16).toInt(), 44);
    QVERIFY(m_bed->records().records.isEmpty());
}

// The tag's limits are -1000 and 1000. Both entries are refused; the switch decides only whether a
// box tells the operator.
void tst_NumberIOField::entryBeyondLimitsIsRefused()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::I16), { 5 }));
    NumberIOField *item = field(ItemTestBed::I16);
    item->setInitialized(true);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("5"), ItemTestBed::WaitMs);
    HMIMetaInfo::setShowLimitEnabled(true);
    // Has to exist before the entry, since the box may open and wait for an answer while the
    // Return key is still being handled.
    ModalAcceptor boxes;
    enter(item, QStringLiteral("2000"));
    QTRY_COMPARE(boxes.seen().size(), 1);
    QVERIFY(boxes.seen().first().texts.contains(QStringLiteral("The input value exceeds limit!")));
    QCOMPARE(item->text(), QStringLiteral("5"));
    QTest::qWait(ItemTestBed::QuietMs);
    QCOMPARE(m_bed->serverWord(ItemTestBed::I16), 5);
    // A refused entry is no operator action to record.
    QVERIFY(m_bed->records().records.isEmpty());

    HMIMetaInfo::setShowLimitEnabled(false);
    enter(item, QStringLiteral("-2000"));
    QTest::qWait(ItemTestBed::QuietMs);
    // Still the one box of the first entry: with the switch off the refusal is silent.
    QCOMPARE(boxes.seen().size(), 1);
    QCOMPARE(m_bed->serverWord(ItemTestBed::I16), 5);
}

// The field asks for right 4, which nobody has at first. Taps and keys then only lead to offers to
// log on, and the text stays as it is.
void tst_NumberIOField::withoutTheRightNothingHappens()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::U16), { 3 }));
    NumberIOField *item = field(ItemTestBed::U16);
    item->setAuthorizationId(4);
    item->setInitialized(true);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("3"), ItemTestBed::WaitMs);
    tap(item);
    QCOMPARE(m_bed->users()->logonOffers, QList<int>({ 4, 4 }));   // press and release
    QTest::keyClicks(m_bed->view(), QStringLiteral("9"));
    QTest::keyClick(m_bed->view(), Qt::Key_Return);
    QCOMPARE(item->text(), QStringLiteral("3"));
    QVERIFY(!item->isEditing());
    // Two offers came from the tap. At least one more has to come from the keys; how many of them
    // ask is left open.
    QVERIFY(m_bed->users()->logonOffers.size() >= 3);
    QTest::qWait(ItemTestBed::QuietMs);
    QCOMPARE(m_bed->serverWord(ItemTestBed::U16), 3);

    // The field was built before the right was given, so it must ask at each operation and not
    // keep an earlier answer.
    m_bed->users()->granted.insert(4);
    enter(item, QStringLiteral("9"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::U16), 9, ItemTestBed::WaitMs);
}

// Once the server stops answering, the field shows the placeholder. With the display-zero switch
// on, the same broken link shows as a zero with the field's own decimals: "0" without any, "0.00"
// with two.
void tst_NumberIOField::stoppedServerShowsPlaceholder()
{
    NumberIOField *plain = field(ItemTestBed::U16, 100);
    plain->setInitialized(true);
    auto *zero = new NumberIOField;
    zero->setGeometry(QRectF(0, 0, 160, 40));
    zero->setTagId(ItemTestBed::F32);
    zero->setMaxLength(8);
    zero->setDecimals(2);
    zero->setInitialized(true);
    m_bed->add(zero, QPointF(300, 100), 101);
    // Waits for a real value first, so that the placeholder seen later comes from the silent
    // server and not from the start.
    QTRY_VERIFY_WITH_TIMEOUT(plain->text() != QLatin1String("#####") && !plain->text().isEmpty(), ItemTestBed::WaitMs);

    QVERIFY(m_bed->server().mute());
    QTRY_COMPARE_WITH_TIMEOUT(plain->text(), QStringLiteral("#####"), ItemTestBed::WaitMs);
    HMIMetaInfo::setDisplayZero(true);
    // The value is handed in again so that the text is formed anew under the changed switch.
    plain->slot_tagIdChanged(QStringLiteral("#####"), 3, ItemTestBed::U16);
    zero->slot_tagIdChanged(QStringLiteral("#####"), 3, ItemTestBed::F32);
    QCOMPARE(plain->text(), QStringLiteral("0"));
    QCOMPARE(zero->text(), QStringLiteral("0.00"));
    // Later tests use the same server, so this one ends only when the tag is connected and has a
    // real value again.
    QVERIFY(m_bed->server().unmute());
    QTRY_VERIFY_WITH_TIMEOUT(m_bed->service()->isTagConnected(ItemTestBed::U16)
                                 && m_bed->service()->tagValue(ItemTestBed::U16).toString() != QLatin1String("#####"),
                             ItemTestBed::WaitMs);
}

// A row sets up one field, gives its tag a raw value and names the text it must show. Rows with an
// entry also type it and name the register's content as a plain number, which makes the
// hexadecimal, BCD and scaling conversions visible.
void tst_NumberIOField::cases_data()
{
    QTest::addColumn<int>("tag");
    // Cast to NumberIOField::ShowMode by the test: 0 is hexadecimal, 1 decimal, 2 binary and 3
    // BCD.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("leadingZero");
    QTest::addColumn<double>("offset");   // minValue
    QTest::addColumn<double>("factor");   // maxValue
    QTest::addColumn<QString>("limits");  // "upper|lower" texts, empty: none
    QTest::addColumn<QVariant>("raw");    // the tag's value
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("entry");   // empty: none
    QTest::addColumn<int>("written");     // the register afterwards; -1: unchanged

    using T = ItemTestBed;
    const QString none;
    // A negative number is taken in the width of its tag: -1 of 16 bits is FFFF, filled up with
    // zeros to eight places, and not FFFFFFFF.
    QTest::newRow("i16 -1 hex width 8") << int(T::I16) << 0 << 8 << 0 << false << 0.0 << 1.0 << none
                                       << QVariant(-1) << "0000FFFF" << none << -1;
    QTest::newRow("i16 -1 binary width 16") << int(T::I16) << 2 << 16 << 0 << false << 0.0 << 1.0 << none
                                           << QVariant(-1) << QString(16, QLatin1Char('1')) << none << -1;
    QTest::newRow("dec 12 leading zeros") << int(T::I16) << 1 << 5 << 0 << true << 0.0 << 1.0 << none << QVariant(12)
                                         << "00012" << none << -1;
    // The sign takes one of the five places, so three fewer zeros than digits and sign would allow
    // is wrong: "-0012" is exactly five characters.
    QTest::newRow("dec -12 leading zeros") << int(T::I16) << 1 << 5 << 0 << true << 0.0 << 1.0 << none
                                          << QVariant(-12) << "-0012" << none << -1;
    // A decimal field keeps one place more than its length for the sign. A positive number may use
    // it, so six digits fit into length 5; the seven digits of the next row do not, and the
    // placeholder appears.
    QTest::newRow("dec 123456 fills the sign's room") << int(T::U64) << 1 << 5 << 0 << true << 0.0 << 1.0 << none
                                                      << QVariant(123456) << "123456" << none << -1;
    QTest::newRow("dec 1234567 overflows") << int(T::U64) << 1 << 5 << 0 << true << 0.0 << 1.0 << none
                                          << QVariant(1234567) << "#####" << none << -1;
    // A is no decimal digit, so the value cannot be read as BCD and is not shown as a wrong
    // number.
    QTest::newRow("bcd 0x1A is no number") << int(T::U16) << 3 << 5 << 0 << false << 0.0 << 1.0 << none
                                          << QVariant(0x1A) << "#####" << none << -1;
    // Each group of four bits is one digit: 0x45 gives 45 and, with one decimal, "4.5". The way
    // back drops the point from 12.3 and stores the digits 1, 2 and 3 as 0x123.
    QTest::newRow("bcd entry 12.3 with a decimal") << int(T::U16) << 3 << 5 << 1 << false << 0.0 << 1.0 << none
                                                  << QVariant(0x45) << "4.5" << "12.3" << 0x123;
    // The shown value is raw * factor + offset: 5 * 2 + 10 = 20. An entry goes the other way: (30
    // - 10) / 2 = 10.
    QTest::newRow("scaled raw 5 shows 20") << int(T::U16) << 1 << 6 << 0 << false << 10.0 << 2.0 << none
                                          << QVariant(5) << "20" << "30" << 10;
    // (20 - 10) / 2 is the raw 5 the register already holds, so an entry of the shown number
    // changes nothing.
    QTest::newRow("scaled entry of the shown value") << int(T::U16) << 1 << 6 << 0 << false << 10.0 << 2.0 << none
                                                    << QVariant(5) << "20" << "20" << -1;
    // A limit text is a number and its kind, joined by "#". Kind 1 takes the number as the limit,
    // kind 2 as the id of the tag that holds it. The range here is therefore 20 to 100, and 150
    // lies above it.
    QTest::newRow("constant upper limit 100#1") << int(T::U16) << 1 << 6 << 0 << false << 0.0 << 1.0
                                               << "100#1|12#2" << QVariant(30) << "30" << "150" << -1;
    QTest::newRow("tag lower limit 12#2 (tag 12 holds 20)") << int(T::U16) << 1 << 6 << 0 << false << 0.0 << 1.0
                                                           << "100#1|12#2" << QVariant(30) << "30" << "10" << -1;
    QTest::newRow("within both field limits") << int(T::U16) << 1 << 6 << 0 << false << 0.0 << 1.0 << "100#1|12#2"
                                             << QVariant(30) << "30" << "50" << 50;
    // Decimals on an integer tag only move the point: 1234 shows as 12.34, and 5.5 is stored as
    // 5.5 * 100 = 550.
    QTest::newRow("decimals on an integer tag") << int(T::U16) << 1 << 6 << 2 << false << 0.0 << 1.0 << none
                                               << QVariant(1234) << "12.34" << "5.5" << 550;
    // 0xBEEF is 48879, more than a signed 16-bit number can hold, so the entry must be treated as
    // unsigned.
    QTest::newRow("hex entry") << int(T::U16) << 0 << 4 << 0 << false << 0.0 << 1.0 << none << QVariant(0x10)
                              << "0010" << "BEEF" << 0xBEEF;
}

// Works in three steps: bring the tag to the raw value, build the field and compare its text, then
// type the entry if the row has one.
void tst_NumberIOField::cases()
{
    QFETCH(int, tag);
    QFETCH(int, mode);
    QFETCH(int, maxLength);
    QFETCH(int, decimals);
    QFETCH(bool, leadingZero);
    QFETCH(double, offset);
    QFETCH(double, factor);
    QFETCH(QString, limits);
    QFETCH(QVariant, raw);
    QFETCH(QString, shown);
    QFETCH(QString, entry);
    QFETCH(int, written);

    HMIService *service = m_bed->service();
    WriteInfo unchecked;
    // The set-up write is not to be judged by the tag's limits; they matter only for what the
    // field does with the entry.
    unchecked.checkLimit = false;
    QVERIFY(service->writeTagValue(tag, raw, unchecked));
    QVERIFY(m_bed->waitTagValue(tag, raw));

    auto *item = new NumberIOField;
    item->setGeometry(QRectF(0, 0, 200, 40));
    item->setTagId(tag);
    item->setShowMode(NumberIOField::ShowMode(mode));
    item->setMaxLength(maxLength);
    item->setDecimals(decimals);
    item->setLeadingZero(leadingZero);
    item->setMinValue(offset);
    item->setMaxValue(factor);
    if (!limits.isEmpty()) {
        // The text is split at the bar, the upper limit first: "100#1|12#2" gives "100#1" above
        // and "12#2" below.
        item->setUpperLimit(limits.section(QLatin1Char('|'), 0, 0));
        item->setLowerLimit(limits.section(QLatin1Char('|'), 1, 1));
    }
    item->setInitialized(true);
    m_bed->add(item, QPointF(100, 100), 100);
    // Handing the value over directly lets the text be compared at once, without waiting for the
    // next update of the service.
    item->slot_tagIdChanged(service->tagValue(tag), 0, tag);
    QCOMPARE(item->text(), shown);
    if (entry.isEmpty())
        return;

    // The rows with an entry are on 16-bit registers: wait for the raw value to reach the server.
    const int before = raw.toInt();
    // Without this wait the set-up write could reach the register after the entry and cover what
    // the entry wrote.
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Tag(tag)), before, ItemTestBed::WaitMs);
    enter(item, entry);
    if (written >= 0) {
        QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Tag(tag)), written, ItemTestBed::WaitMs);
    } else {
        QTest::qWait(ItemTestBed::QuietMs);
        QCOMPARE(m_bed->serverWord(ItemTestBed::Tag(tag)), before);
        QCOMPARE(item->text(), shown);
    }
}

// The rows cover where a limit can come from: the field itself, fixed limits of the tag, limits
// held in other tags, and none at all, which leaves the hint empty.
void tst_NumberIOField::hints_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("limits");
    QTest::addColumn<bool>("bothAlways");
    QTest::addColumn<QString>("hint");

    using T = ItemTestBed;
    QTest::newRow("field limits") << int(T::U16) << 1 << "100#1|12#2" << false << "Min:20\nMax:100";
    QTest::newRow("no limits at all") << int(T::U16) << 1 << "" << false << "";
    QTest::newRow("tag limits") << int(T::I16) << 1 << "" << false << "Min:-1000\nMax:1000";
    QTest::newRow("limit tags") << int(T::I32) << 1 << "" << false << "Min:-100\nMax:100";
    // The tag that should hold the lower limit has no connection. With the switch on, its line is
    // kept and filled with signs, while the upper limit stays readable.
    QTest::newRow("unconnected lower limit tag") << int(T::I16Dead) << 1 << "" << true << "Min:########\nMax:500";
    // In 16 bits -1000 is 65536 - 1000 = 64536, which is 0xFC18, and 1000 is 0x3E8. The hint does
    // not fill up with zeros, although the field itself would.
    QTest::newRow("hex limits") << int(T::I16) << 0 << "" << false << "Min:FC18\nMax:3E8";
}

void tst_NumberIOField::hints()
{
    QFETCH(int, tag);
    QFETCH(int, mode);
    QFETCH(QString, limits);
    QFETCH(bool, bothAlways);
    QFETCH(QString, hint);

    HMIMetaInfo::setShowTagToolTips(bothAlways);
    auto *item = new NumberIOField;
    item->setGeometry(QRectF(0, 0, 200, 40));
    item->setTagId(tag);
    item->setShowMode(NumberIOField::ShowMode(mode));
    item->setMaxLength(4);
    if (!limits.isEmpty()) {
        item->setUpperLimit(limits.section(QLatin1Char('|'), 0, 0));
        item->setLowerLimit(limits.section(QLatin1Char('|'), 1, 1));
    }
    m_bed->add(item, QPointF(100, 100), 100);
    // The hint is read right after the tap, so the tags that hold limits must have settled first:
    // one with its value, the unconnected one with the placeholder.
    QTRY_VERIFY_WITH_TIMEOUT(m_bed->service()->tagValue(ItemTestBed::Max).toInt() == 100, ItemTestBed::WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->service()->tagValue(ItemTestBed::DeadMin).toString(), QStringLiteral("#####"),
                              ItemTestBed::WaitMs);
    tap(item);
    QCOMPARE(item->property("toolTip").toString(), hint);
}

// Uses two fields: one whose colour can come from the tag's state only, and one with limits, where
// the value has to win over a state that says otherwise.
void tst_NumberIOField::limitStatesColourAndFlash()
{
    // A tag the service does not know has no limits: the state alone decides.
    auto *item = new NumberIOField;
    item->setGeometry(QRectF(0, 0, 100, 30));
    item->setTagId(99);
    item->setBackgroundColor(Qt::white);
    item->setInitialized(true);
    m_bed->add(item, QPointF(10, 10), 100, {});
    QSignalSpy flash(item, &NumberIOField::limitFlash);
    // The order is part of the check. 4 after 1 and 5 after 2 keep the colour and send no signal,
    // and 3 comes last to show that the yellow set before it stays.
    const struct {
        int state;
        QColor color;
    } steps[] = { { 1, Qt::red }, { 4, Qt::red }, { 0, Qt::white }, { 2, Qt::yellow }, { 5, Qt::yellow }, { 3, Qt::yellow } };
    for (const auto &step : steps) {
        item->slot_tagIdChanged(1, step.state, 99);
        QCOMPARE(item->appliedColor(), step.color);
        QCOMPARE(item->storedBrush().color(), step.color);
    }
    // One signal per change: on (1), off (0), on (2), off (3: within the limits; the colour waits for a change).
    QCOMPARE(flash.size(), 4);
    const QList<bool> expected{ true, false, true, false };
    for (int i = 0; i < flash.size(); ++i)
        QCOMPARE(flash.at(i).at(0).toBool(), expected.at(i));

    // With limits the value decides, whatever the state says.
    auto *limited = new NumberIOField;
    limited->setGeometry(QRectF(0, 0, 100, 30));
    limited->setTagId(ItemTestBed::I16);
    m_bed->add(limited, QPointF(10, 100), 101, {});
    limited->setBackgroundColor(Qt::white);
    limited->setInitialized(true);
    QSignalSpy limitedFlash(limited, &NumberIOField::limitFlash);
    // 2000 is above 1000 and gives red although the state is 0. In the next steps -2000 gives
    // yellow and 0 gives the background colour, although state 1 meant red in the loop above.
    limited->slot_tagIdChanged(2000, 0, ItemTestBed::I16);
    QCOMPARE(limited->appliedColor(), QColor(Qt::red));
    limited->slot_tagIdChanged(-2000, 1, ItemTestBed::I16);
    QCOMPARE(limited->appliedColor(), QColor(Qt::yellow));
    limited->slot_tagIdChanged(0, 1, ItemTestBed::I16);
    QCOMPARE(limited->appliedColor(), QColor(Qt::white));
    // One signal for leaving the limits and one for coming back; going straight from above to
    // below adds none.
    QCOMPARE(limitedFlash.size(), 2);
}

// ---- seven segments ---------------------------------------------------------------------------

namespace {

// Builds an output field of 100 x 40 pixels with five cells. The rendered image and the QLCDNumber
// used for comparison have the same size, so all three must change together.
NumberIOField *segmentField(ItemTestBed &bed, int tag, NumberIOField::ShowMode mode, int decimals)
{
    auto *item = new NumberIOField;
    item->setGeometry(QRectF(0, 0, 100, 40));
    item->setTagId(tag);
    item->setEditMode(NumberIOField::Output);
    item->setShowMode(mode);
    item->setDecimals(decimals);
    item->setMaxLength(5);
    item->setLcdDisplay(true);
    item->setAlignment(Qt::AlignVCenter);   // no horizontal choice: the cells centred as QLCDNumber centres them
    item->setInitialized(true);
    bed.add(item, QPointF(100, 100), 100);
    return item;
}

// Draws the field's part of the scene one to one, so a pixel of the image is a pixel of the field.
// The white ground lets dark segments be found by their grey value.
QImage render(QGraphicsScene *scene, const QGraphicsItem *item)
{
    QImage image(100, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene->render(&painter, QRectF(0, 0, 100, 40), item->sceneBoundingRect());
    return image;
}

// The cells (of `pitch` pixels from x) holding a dark pixel.
QList<int> litCells(const QImage &image, int x, int pitch)
{
    QList<int> cells;
    for (int px = 0; px < image.width(); ++px) {
        for (int py = 0; py < image.height(); ++py) {
            if (qGray(image.pixel(px, py)) < 128) {
                // Integer division gives the cell of a column: with x = 4 and pitch 19, the
                // columns 4 to 22 are cell 0 and 23 to 41 are cell 1.
                const int cell = (px - x) / pitch;
                if (!cells.contains(cell))
                    cells.append(cell);
                // One dark pixel is enough for a column. Since the columns are walked from left to
                // right, the cells come out in rising order, which the comparison with a fixed
                // list needs.
                break;
            }
        }
    }
    return cells;
}

} // namespace

// A digit has its own value as glyph number, 10 is the minus sign, 11 the point, and the letters
// follow from A = 12, which makes F 17.
void tst_NumberIOField::sevenSegments_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QVariant>("raw");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<int>>("glyphs");   // the glyph of each shown character

    using T = ItemTestBed;
    QTest::newRow("-12.5 in five cells") << int(T::I16) << 1 << 1 << QVariant(-125) << "-12.5"
                                        << QList<int>{ 10, 1, 2, 11, 5 };
    QTest::newRow("hex 1ABF") << int(T::U16) << 0 << 0 << QVariant(0x1ABF) << "01ABF"
                              << QList<int>{ 0, 1, 12, 13, 17 };
}

// Checks the text, the cell size, the glyph numbers and the painted cells separately, so a failure
// tells which stage went wrong.
void tst_NumberIOField::sevenSegments()
{
    QFETCH(int, tag);
    QFETCH(int, mode);
    QFETCH(int, decimals);
    QFETCH(QVariant, raw);
    QFETCH(QString, shown);
    QFETCH(QList<int>, glyphs);

    HMIService *service = m_bed->service();
    WriteInfo unchecked;
    unchecked.checkLimit = false;
    QVERIFY(service->writeTagValue(tag, raw, unchecked));
    QVERIFY(m_bed->waitTagValue(tag, raw));
    NumberIOField *item = segmentField(*m_bed, tag, NumberIOField::ShowMode(mode), decimals);
    item->slot_tagIdChanged(service->tagValue(tag), 0, tag);
    QCOMPARE(item->shownText(), shown);
    // 100 x 40 with five cells: s = min(500 / 31, 200 / 12) = 16, pitch 19.
    QCOMPARE(item->segmentLength(), 16);
    QCOMPARE(item->segmentPitch(), 19);
    // This covers the step from character to glyph number only; that something is painted in each
    // cell is checked on the rendered image.
    QList<int> drawn;
    for (const QChar c : shown)
        drawn.append(SevenSegmentGlyphs::glyphOf(c));
    QCOMPARE(drawn, glyphs);
    // Every character, the point included, takes a cell of its own.
    const int x = (100 - 5 * 19 + 16 / 5) / 2;
    // Five cells take 5 * 19 = 95 pixels. The gap of 16 / 5 = 3 after the last digit does not
    // count for centring, so the first cell starts at (100 - 95 + 3) / 2 = 4.
    QCOMPARE(litCells(render(m_bed->scene(), item), x, 19), QList<int>({ 0, 1, 2, 3, 4 }));
    // A broken link falls back to the text drawing.
    item->slot_tagIdChanged(QStringLiteral("#####"), 3, tag);
    QCOMPARE(item->text(), QStringLiteral("#####"));
}

// Paints the same number once with the field and once with Qt's own widget at the same size, and
// counts the pixels that are inked in one image only.
void tst_NumberIOField::sevenSegmentsMatchQLCDNumber()
{
    HMIService *service = m_bed->service();
    WriteInfo unchecked;
    unchecked.checkLimit = false;
    QVERIFY(service->writeTagValue(ItemTestBed::U16, 23456, unchecked));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::U16, 23456));
    NumberIOField *item = segmentField(*m_bed, ItemTestBed::U16, NumberIOField::Dec, 0);
    item->setBackgroundColor(Qt::white);
    item->setFillStyle(0);
    item->slot_tagIdChanged(service->tagValue(ItemTestBed::U16), 0, ItemTestBed::U16);
    QCOMPARE(item->shownText(), QStringLiteral("23456"));
    const QImage field = render(m_bed->scene(), item);

    // Five digits, filled segments and no frame: the digits get the full 100 x 40 pixels, as they
    // do in the field.
    QLCDNumber lcd(5);
    lcd.setFrameShape(QFrame::NoFrame);
    lcd.setSegmentStyle(QLCDNumber::Filled);
    lcd.resize(100, 40);
    QPalette palette = lcd.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    lcd.setPalette(palette);
    lcd.display(QStringLiteral("23456"));
    QImage reference(100, 40, QImage::Format_ARGB32);
    reference.fill(Qt::white);
    lcd.render(&reference);

    int lit = 0;
    int differing = 0;
    for (int px = 0; px < 100; ++px) {
        for (int py = 0; py < 40; ++py) {
            // Inked, whatever the shade of fill and edges.
            const bool a = qGray(field.pixel(px, py)) < 224;
            const bool b = qGray(reference.pixel(px, py)) < 224;
            // lit counts the ink of the reference only; differing counts the pixels on which the
            // two images disagree, in either direction.
            lit += b ? 1 : 0;
            differing += a != b ? 1 : 0;
        }
    }
    // Two empty images would agree perfectly, so the reference must hold enough ink first. Less
    // than a tenth of it may differ: with 600 lit pixels, 59 pass and 60 do not.
    QVERIFY(lit > 200);
    // Outline pixels may fall either way.
    QVERIFY2(differing * 10 < lit, qPrintable(QStringLiteral("%1 of %2").arg(differing).arg(lit)));
}

// ---- the text field it stands on --------------------------------------------------------------

void tst_NumberIOField::firstTapSelectsAllSecondPlacesCaret()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::U16), { 4321 }));
    NumberIOField *item = field(ItemTestBed::U16);
    item->setInitialized(true);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("4321"), ItemTestBed::WaitMs);
    tap(item);
    // The text has four characters, so all selected means start 0, length 4 and the caret at the
    // end.
    QCOMPARE(item->selectionStart(), 0);
    QCOMPARE(item->selectionLength(), 4);
    QCOMPARE(item->cursorPosition(), 4);
    // The field already has the focus, so this tap drops the selection and places the caret by its
    // position: x = 3 lies in front of the first digit.
    tap(item, QPointF(3, 10));
    QCOMPARE(item->selectionLength(), 0);
    QCOMPARE(item->cursorPosition(), 0);
}

// Follows one edit from start to end: 7 replaces the selected 55, 8 and 9 are appended, 1 and 2
// find no room, the letter is refused, and Escape brings back the tag's text.
void tst_NumberIOField::typingReplacesSelectionAndStopsAtLength()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::U16), { 55 }));
    NumberIOField *item = field(ItemTestBed::U16);
    item->setMaxLength(3);   // Dec: "4" more digits with the sign's room
    item->setInitialized(true);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("55"), ItemTestBed::WaitMs);
    tap(item);
    QTest::keyClicks(m_bed->view(), QStringLiteral("7"));
    QCOMPARE(item->text(), QStringLiteral("7"));
    QVERIFY(item->isEditing());
    QTest::keyClicks(m_bed->view(), QStringLiteral("8912"));
    QCOMPARE(item->text(), QStringLiteral("789"));   // effectiveMaxLength 3 of maxLength 4
    QTest::keyClicks(m_bed->view(), QStringLiteral("x"));
    QCOMPARE(item->text(), QStringLiteral("789"));   // the validator refuses letters
    QTest::keyClick(m_bed->view(), Qt::Key_Escape);
    QCOMPARE(item->text(), QStringLiteral("55"));
    QVERIFY(!item->isEditing());
}

// Compares renderings with each other instead of with a stored picture. Within a pair only the
// unit type differs, so a difference while idle and equality while focused show when the unit is
// drawn.
void tst_NumberIOField::unitShowsOnlyUnfocused()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::U16), { 1 }));
    NumberIOField *item = field(ItemTestBed::U16);
    item->setNumUnit(QStringLiteral("kPa"));
    item->setInitialized(true);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("1"), ItemTestBed::WaitMs);
    const auto grab = [&] {
        QImage image(160, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        m_bed->scene()->render(&painter, QRectF(0, 0, 160, 40), item->sceneBoundingRect());
        return image;
    };
    item->setNumUnitType(0);
    const QImage plainIdle = grab();
    item->setNumUnitType(1);
    const QImage unitIdle = grab();
    QVERIFY(plainIdle != unitIdle);
    tap(item);
    QVERIFY(item->hasFocus());
    // The focused pair is taken anew, since the focus itself may change the look of the field.
    item->setNumUnitType(0);
    const QImage plainFocused = grab();
    item->setNumUnitType(1);
    QCOMPARE(grab(), plainFocused);
}

// The setting can only lengthen the interval: 200 is raised to 500, 800 stays as it is, and a
// missing file gives 500.
void tst_NumberIOField::updateIntervalIsAtLeast500()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("setting.ini"));
    {
        // QSettings writes its file when it is destroyed, so the inner block must end before the
        // file is read.
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("LineEditItem/IOUpdateTime"), 200);
    }
    QCOMPARE(LineEditItem::updateInterval(ini), 500);
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("LineEditItem/IOUpdateTime"), 800);
    }
    QCOMPARE(LineEditItem::updateInterval(ini), 800);
    QCOMPARE(LineEditItem::updateInterval(dir.filePath(QStringLiteral("missing.ini"))), 500);

    // The times are passed in, so nothing has to wait. The first call only notes the start. After
    // the update at 500 the count begins again there: 900 is 400 later and too early, 1000 is 500
    // later and due.
    NumberIOField item;
    const QDateTime start = QDateTime::currentDateTime();
    QVERIFY(!item.updateDue(start));
    QVERIFY(!item.updateDue(start.addMSecs(200)));
    QVERIFY(item.updateDue(start.addMSecs(500)));
    QVERIFY(!item.updateDue(start.addMSecs(900)));
    QVERIFY(item.updateDue(start.addMSecs(1000)));
}

// Uses the field as the keyboard does: properties and slots by name, and input method events. The
// compiler does not check these names, so a renamed slot or a changed return type shows up only at
// run time.
void tst_NumberIOField::keyboardSide()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::I16), { 12 }));
    NumberIOField *item = field(ItemTestBed::I16);
    item->setInitialized(true);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("12"), ItemTestBed::WaitMs);
    tap(item);

    // What the keyboard reads and calls by name.
    QVERIFY(item->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    QCOMPARE(item->property("echoMode").toInt(), 0);
    QCOMPARE(item->property("text").toString(), QStringLiteral("12"));
    QCOMPARE(item->property("toolTip").toString(), QStringLiteral("Min:-1000\nMax:1000"));
    bool changed = true;
    // The result of invokeMethod tells whether the slot was found with this return type; the
    // slot's own answer arrives in the variable.
    QVERIFY(QMetaObject::invokeMethod(item, "slot_minus", Q_RETURN_ARG(bool, changed)));
    QVERIFY(!changed);   // all selected: the sign key waits for a digit
    QVERIFY(QMetaObject::invokeMethod(item, "slot_selectNotAll"));
    QCOMPARE(item->selectionLength(), 0);
    // With the selection gone, the same call puts the sign in front of the 12 and reports the
    // change.
    QVERIFY(QMetaObject::invokeMethod(item, "slot_minus", Q_RETURN_ARG(bool, changed)));
    QVERIFY(changed);
    QCOMPARE(item->text(), QStringLiteral("-12"));
    QVERIFY(QMetaObject::invokeMethod(item, "clear"));
    QCOMPARE(item->text(), QString());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("77"));
    // Sent to the view, which hands the committed text on to the focused item.
    QApplication::sendEvent(m_bed->view(), &commit);
    QCOMPARE(item->text(), QStringLiteral("77"));
    QVERIFY(QMetaObject::invokeMethod(item, "slot_selectAll"));
    QCOMPARE(item->selectionLength(), 2);

    QVERIFY(item->inputMethodQuery(Qt::ImEnabled).toBool());
    QVERIFY(item->inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhFormattedNumbersOnly);
    // An input method asks the widget, so the view has to give the same answer as its focused
    // item.
    QVERIFY(m_bed->view()->inputMethodQuery(Qt::ImEnabled).toBool());
    // Input methods place themselves by this rectangle, so it has to lie on the field.
    const QRectF caret = item->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    QVERIFY(item->boundingRect().intersects(caret));

    // The slot gets no position passed, so the mouse pointer is moved first; x = 3 is in front of
    // the first digit and gives position 0.
    QCursor::setPos(m_bed->view()->viewport()->mapToGlobal(m_bed->viewPoint(item, QPointF(3, 10))));
    QVERIFY(QMetaObject::invokeMethod(item, "slot_setCursorPosition"));
    QCOMPARE(item->cursorPosition(), 0);
    // Text that came from the input method is committed by Return just like typed text.
    QTest::keyClick(m_bed->view(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::I16), 77, ItemTestBed::WaitMs);
}

// ---- records ----------------------------------------------------------------------------------

void tst_NumberIOField::recordsOfWrites()
{
    // An accepted write leaves one record. Then the two switches are tried one at a time; the
    // register still changes while the number of records stays 1, so they stop the record and not
    // the write.
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::U16), { 8 }));
    NumberIOField *item = field(ItemTestBed::U16, 120);
    item->setInitialized(true);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("8"), ItemTestBed::WaitMs);
    enter(item, QStringLiteral("9"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::U16), 9, ItemTestBed::WaitMs);
    QCOMPARE(m_bed->records().records.size(), 1);
    const OperationRecordItem record = m_bed->records().records.first();
    QCOMPARE(record.user, QStringLiteral("operator"));
    // The component is the screen and the item, and its number is the id given to field() above.
    QCOMPARE(record.component, QStringLiteral("Screen1/item120"));
    QCOMPARE(record.action, QStringLiteral("Tag'U16'From '8' to '9' "));
    QCOMPARE(record.date, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

    // The record gate at 0 and the item's own switch each suppress it.
    item->setOperationRecordTagId(ItemTestBed::Gate);
    QVERIFY(m_bed->service()->setTagValue(ItemTestBed::Gate, 0, 0, 0, true, true, 0, false));
    // Lets the last written value come back to the field first, so that the next entry starts from
    // a settled state.
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("9"), ItemTestBed::WaitMs);
    enter(item, QStringLiteral("10"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::U16), 10, ItemTestBed::WaitMs);
    QCOMPARE(m_bed->records().records.size(), 1);
    // Opens the gate again, so that only the item's own switch can hold back the next record.
    QVERIFY(m_bed->service()->setTagValue(ItemTestBed::Gate, 1, 0, 0, true, true, 0, false));
    item->setOperationRecordEnabled(false);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("10"), ItemTestBed::WaitMs);
    enter(item, QStringLiteral("11"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::U16), 11, ItemTestBed::WaitMs);
    QCOMPARE(m_bed->records().records.size(), 1);
}

// The field keeps the real text for its own work and hides it in two places: in what it draws and
// in what it records.
void tst_NumberIOField::passwordRecordsHideValues()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::U16), { 31 }));
    NumberIOField *item = field(ItemTestBed::U16);
    item->setEchoMode(LineEditItem::Password);
    item->setInitialized(true);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("31"), ItemTestBed::WaitMs);
    // The drawn text has one sign per character, so its length matches while the digits are gone.
    QCOMPARE(item->layoutText().size(), 2);
    QVERIFY(!item->layoutText().contains(QLatin1Char('3')));
    enter(item, QStringLiteral("32"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::U16), 32, ItemTestBed::WaitMs);
    // The record has three signs for values of two digits, so it does not give away their length
    // either.
    QCOMPARE(m_bed->records().actions(), QStringList{ QStringLiteral("Tag'U16'From '***' to '***' ") });
}

// ---- mended faults ----------------------------------------------------------------------------

void tst_NumberIOField::unconvertedScalingTagKeepsScaling()
{
    // A scaling tag whose link broke reports "#####": the field keeps the
    // offset and factor it had instead of taking 0.
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::U16), { 5 }));
    NumberIOField *item = field(ItemTestBed::U16);
    item->setMinValueTagId(ItemTestBed::LimitTag);
    item->setMaxValueTagId(ItemTestBed::Max);
    item->setInitialized(true);
    // Handing the values in directly makes the offset 10 and the factor 2, whatever the two tags
    // hold at the server; raw 5 then shows as 5 * 2 + 10 = 20.
    item->slot_minValueTagIdChanged(10, 0, ItemTestBed::LimitTag);
    item->slot_maxValueTagIdChanged(2, 0, ItemTestBed::Max);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("20"), ItemTestBed::WaitMs);
    item->slot_minValueTagIdChanged(QStringLiteral("#####"), 3, ItemTestBed::LimitTag);
    item->slot_maxValueTagIdChanged(QStringLiteral("#####"), 3, ItemTestBed::Max);
    QCOMPARE(item->minValue(), 10.0);
    QCOMPARE(item->maxValue(), 2.0);
    QCOMPARE(item->text(), QStringLiteral("20"));
    // The way back needs the kept scaling as well: (30 - 10) / 2 = 10. With a factor of 0 there
    // would be nothing to divide by.
    enter(item, QStringLiteral("30"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::U16), 10, ItemTestBed::WaitMs);
}

void tst_NumberIOField::hexEntryKeeps64Bits_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("value");   // the tag's value afterwards; empty: unchanged
    // Without limits a 64-bit tag ranges up to 154325790816159.
    QTest::newRow("above 32 bits") << "123456789ABC" << "20015998343868";
    // Ten digits F are 40 set bits, 2^40 - 1. Any step through a 32-bit number would lose the
    // upper eight.
    QTest::newRow("40 ones") << "FFFFFFFFFF" << "1099511627775";
    // 2^64 - 1 still fits into 64 bits, so it is the tag's range that has to refuse it.
    QTest::newRow("beyond the tag's range") << "FFFFFFFFFFFFFFFF" << "";
    // This is 2^64, one more than 64 bits can hold. Cut to 64 bits it would be 0 and look like a
    // valid entry, so it has to be refused while it is read.
    QTest::newRow("wider than 64 bits") << "10000000000000000" << "";
}

// Types a hexadecimal entry and reads it back twice, as the tag's value and as the registers at
// the server, so a loss on the way in or on the way out is noticed.
void tst_NumberIOField::hexEntryKeeps64Bits()
{
    QFETCH(QString, entry);
    QFETCH(QString, value);
    HMIService *service = m_bed->service();
    WriteInfo info;
    // Starting from 1 rather than 0 tells an untouched tag from one that got an entry cut down to
    // 0.
    QVERIFY(service->writeTagValue(ItemTestBed::U64, quint64(1), info));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::U64, 1));
    auto *item = new NumberIOField;
    item->setGeometry(QRectF(0, 0, 300, 40));
    item->setTagId(ItemTestBed::U64);
    item->setShowMode(NumberIOField::Hex);
    // Leaves room for the 17 digits of the longest entry, so that it is refused for its value and
    // not shortened while typing.
    item->setMaxLength(18);
    item->setInitialized(true);
    m_bed->add(item, QPointF(100, 100), 100);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("000000000000000001"), ItemTestBed::WaitMs);
    enter(item, entry);
    if (value.isEmpty()) {
        QTest::qWait(ItemTestBed::QuietMs);
        QCOMPARE(service->tagValue(ItemTestBed::U64).toString(), QStringLiteral("1"));
        QVERIFY(m_bed->records().records.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(service->tagValue(ItemTestBed::U64).toString(), value, ItemTestBed::WaitMs);
    // The four registers at the server hold the four 16-bit parts of the entry, in the connection's order.
    QVector<quint16> parts;
    const quint64 number = value.toULongLong();
    // Cuts the number into its four registers from the low end: 0x123456789ABC gives 9ABC, 5678,
    // 1234 and 0.
    for (int shift = 0; shift < 64; shift += 16)
        parts.append(quint16(number >> shift));
    // Both sides are sorted before they are compared, so the check does not depend on the word
    // order of the connection.
    std::sort(parts.begin(), parts.end());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The lambda runs anew at each try, so every try reads the registers afresh.
            QVector<quint16> words = m_bed->server().values(ModbusTestServer::HoldingRegisters,
                                                            ItemTestBed::registerOf(ItemTestBed::U64), 4);
            std::sort(words.begin(), words.end());
            return words == parts;
        }(),
        ItemTestBed::WaitMs);
}

// The answer "yes" arrives when the field that asked is already gone. After the box closes, the
// field's code must not touch its own members, and neither a write nor a record may follow.
void tst_NumberIOField::fieldDeletedDuringConfirmation()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::U16), { 2 }));
    // Becomes null as soon as the item is deleted, which lets the test see that the deletion took
    // place.
    QPointer<NumberIOField> item = field(ItemTestBed::U16);
    item->setComfirmBeforeOperation(true);
    item->setInitialized(true);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("2"), ItemTestBed::WaitMs);
    tap(item);
    QTest::keyClicks(m_bed->view(), QStringLiteral("3"));
    // A screen switch while the question is open takes the field away; then the operator says yes.
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The timer ticks before the box is up as well; those ticks do nothing.
        if (!box)
            return;
        // Stopped first, so that no further tick can act on the same box.
        watcher.stop();
        delete item.data();
        box->accept();
    });
    watcher.start();
    // The question runs its own event loop inside this call. The watcher ticks in that loop, and
    // the call returns after it has accepted the box.
    QTest::keyClick(m_bed->view(), Qt::Key_Return);
    QVERIFY(item.isNull());
    QTest::qWait(ItemTestBed::QuietMs);
    QCOMPARE(m_bed->serverWord(ItemTestBed::U16), 2);
    QVERIFY(m_bed->records().records.isEmpty());
}

// Expands to a main function with a QApplication. The tests defined further down run too, because
// Qt Test finds them by their declarations in the class.
QTEST_MAIN(tst_NumberIOField)
namespace {
// Opens the field's text placement to the test.
class OffsetProbe : public LineEditItem
{
public:
    using LineEditItem::horizontalTextOffset;
};

// Works out the offset of right-aligned text independently of the field: 4 pixels of the width are
// not for text, and one more stays free. At width 160 a text of 20 pixels starts at 160 - 4 - 20 -
// 1 = 135. A text that fills the room or exceeds it starts at 1.
int expectedOffset(const QFont &font, const QString &text, qreal fieldWidth)
{
    const qreal available = fieldWidth - 4;
    const qreal width = QFontMetricsF(font).size(Qt::TextSingleLine, text).width();
    return width >= available ? 1 : int(available - width - 1);
}
} // namespace

// The rows change one thing each after a first measurement of "12" at 10 points: the text, the
// font with the same text, or a text so long that the other branch of the calculation applies.
void tst_NumberIOField::textOffsetFollowsTextAndFont_data()
{
    QTest::addColumn<QString>("nextText");
    QTest::addColumn<int>("nextPointSize");
    QTest::newRow("longer text") << QStringLiteral("1234567") << 10;
    QTest::newRow("larger font") << QStringLiteral("12") << 24;
    QTest::newRow("wider than the field") << QStringLiteral("123456789012345678901234567890") << 10;
}

// Repaints reuse the measured width: a new text or font must not keep the old one.
void tst_NumberIOField::textOffsetFollowsTextAndFont()
{
    QFETCH(QString, nextText);
    QFETCH(int, nextPointSize);
    // Stands alone, without scene, tag or server, since only the placement of the text is asked
    // for.
    OffsetProbe field;
    field.setGeometry(QRectF(0, 0, 160, 40));
    field.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = field.font();
    font.setPointSize(10);
    field.setFont(font);
    field.setText(QStringLiteral("12"));
    // More than a check of the start: this call makes the field measure its text, so that the
    // later call could meet an outdated width.
    QCOMPARE(field.horizontalTextOffset(), expectedOffset(field.font(), QStringLiteral("12"), field.boundingRect().width()));
    font.setPointSize(nextPointSize);
    field.setFont(font);
    field.setText(nextText);
    QCOMPARE(field.horizontalTextOffset(), expectedOffset(field.font(), nextText, field.boundingRect().width()));
}

#include "tst_NumberIOField.moc"
