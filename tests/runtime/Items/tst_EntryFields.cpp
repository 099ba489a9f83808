/*
 * Drives the text field and the date-time field with taps, keys and direct slot calls, and checks
 * the shown texts, the writes and the operator records. One test bed, started once, supplies
 * scene, view, tag service, server and recorder; values pass through it in their own time, so
 * those checks wait with a limit. Tests that only compute build a field of their own and feed it
 * through slot_tagIdChanged() and slot_timeout(). After each test cleanup() deletes the bed's
 * items and resets the shared lists and static settings, so no test may count on what an earlier
 * one left.
 */
#include "Calendar.h"
#include "CalendarDialog.h"
#include "DateTimeField.h"
#include "HMIMetaInfo.h"
#include "ItemTestBed.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "StringIOField.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTextCodec>
#include <QtTest>

#include <memory>

namespace {

// A 20-byte text as the server holds it: GBK, the first byte in each register's low half.
QString registerText(const QVector<quint16> &words)
{
    // The low byte comes first: the words 0x6154 and 0x6B6E give "Tank". The bytes are cut at the
    // first zero before decoding, or the padding would turn into characters; neither byte of a GBK
    // pair is zero, so the cut splits no character.
    QByteArray bytes;
    for (quint16 word : words) {
        bytes.append(char(word & 0xFF));
        bytes.append(char(word >> 8));
    }
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QTextCodec::codecForName("GBK")->toUnicode(bytes);
}

// The reverse of registerText(): ten words, filled up with zeros. "Tank" becomes 0x6154, 0x6B6E
// and eight zero words, which also wipes what a longer text left on the server. Beyond 20 bytes a
// text is cut, as the loop reads no further.
QVector<quint16> textRegisters(const QString &text)
{
    QByteArray bytes = QTextCodec::codecForName("GBK")->fromUnicode(text);
    bytes.append(QByteArray(20 - bytes.size(), '\0'));
    QVector<quint16> words;
    // The quint8 casts matter for Chinese text: where char is signed, a byte from 0x80 up would be
    // extended with ones and spoil the other half of the word.
    for (int i = 0; i < 20; i += 2)
        words.append(quint16((quint8(bytes[i + 1]) << 8) | quint8(bytes[i])));
    return words;
}

// Rows of the image holding any pixel darker than the background.
QList<int> inkRows(const QImage &image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // One dark pixel is enough for a row. The break lists the row once, so first() and
            // last() are the top and bottom edge of the ink.
            if (qGray(image.pixel(x, y)) < 128) {
                rows.append(y);
                break;
            }
        }
    }
    return rows;
}

} // namespace

// The string and the date-time field: on the real tag service and the
// libmodbus test server where they write, on their own where they only
// compute (the marquee, the clock, the texts).
class tst_EntryFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void stringShowsWritesOnceAndRecords();
    void stringPlaceholdersWhenCutOrStopped();
    void stringInputKeepsItsText();
    void stringSeparateWriteTag();
    void marqueeSteps_data();
    void marqueeSteps();
    void marqueeTwoLinesEnterFromBelow();
    void marqueeRestsWhileFocusedOrHidden();

    void dateTimeTexts_data();
    void dateTimeTexts();
    void clockCatchesUp();
    void dateTimeEntries_data();
    void dateTimeEntries();
    void leapDayTypedAndWritten();
    void popupNeedsATagValue();
    void dayNamesFollowTheLanguage();
    void fieldsPlacedAtTheEdgeStayThere();

private:
    StringIOField *stringField(int tag, int itemId = 200);
    DateTimeField *dateField(int itemId = 300);
    void tap(QGraphicsItem *item);
    void type(QGraphicsItem *item, const QString &text);
    int writesTo(int tag) const;

    // Started once and kept for the whole run, as the tests share its server and service.
    std::unique_ptr<ItemTestBed> m_bed;
};

void tst_EntryFields::initTestCase()
{
    m_bed.reset(new ItemTestBed);
    // A failure here keeps the test functions from running at all.
    QVERIFY2(m_bed->start(true), qPrintable(m_bed->error()));
}

void tst_EntryFields::cleanup()
{
    // Runs after each test and each data row, failed ones too. It deletes the fields left in the
    // scene, so a test must not delete a field it added there without need, nor leave one there
    // that lives on the stack.
    qDeleteAll(m_bed->scene()->items());
    m_bed->records().records.clear();
    m_bed->recorder()->calls.clear();
    m_bed->scene()->setIsVisible(true);
    // These three are static and would reach into the next test: the zero display, the clock
    // offset, and the language that day names such as "Mon" depend on.
    HMIMetaInfo::setDisplayZero(false);
    UtilsHelper::setTestClockOffset(0);
    DateTimeField::setLocaleName(QStringLiteral("en_US"));
}

// Returns a field already in the bed's scene, which owns it. The limit of 20 matches the 20 bytes
// of the text tag; a test that needs another limit changes it afterwards.
StringIOField *tst_EntryFields::stringField(int tag, int itemId)
{
    auto *item = new StringIOField;
    item->setGeometry(QRectF(0, 0, 200, 40));
    item->setTagId(tag);
    item->setMaxLength(20);
    m_bed->add(item, QPointF(100, 100), itemId);
    return item;
}

DateTimeField *tst_EntryFields::dateField(int itemId)
{
    auto *item = new DateTimeField;
    item->setGeometry(QRectF(0, 0, 220, 40));
    // A new field shows the system clock and takes no focus, as clockCatchesUp() checks; it must
    // be switched over before it can follow a tag and accept entries.
    item->setSystemTimeAvailable(false);
    item->setTagId(ItemTestBed::When);
    m_bed->add(item, QPointF(100, 200), itemId);
    return item;
}

void tst_EntryFields::tap(QGraphicsItem *item)
{
    // The click goes through the view, so it reaches the field the way an operator's press does,
    // focus change included.
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, m_bed->viewPoint(item, QPointF(10, 10)));
}

// Drops the focus first, so that the tap counts as a fresh one and the keys replace the old text
// instead of adding to it. An empty text leaves the field focused and ready for input. A failed
// check in here marks the test as failed but leaves only this helper; the caller goes on.
void tst_EntryFields::type(QGraphicsItem *item, const QString &text)
{
    item->clearFocus();
    tap(item);
    QVERIFY(item->hasFocus());
    QTest::keyClicks(m_bed->view(), text);
}

// Counts the recorded calls for one tag. The list is emptied after each test, so the count covers
// the running test alone.
int tst_EntryFields::writesTo(int tag) const
{
    int count = 0;
    for (const RecordingService::Call &call : m_bed->recorder()->calls)
        count += call.tagId == tag ? 1 : 0;
    return count;
}

// ---- string field -----------------------------------------------------------------------------

void tst_EntryFields::stringShowsWritesOnceAndRecords()
{
    QVERIFY2(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::Text), textRegisters(QStringLiteral("Tank"))),
             qPrintable(m_bed->server().errorString()));
    StringIOField *item = stringField(ItemTestBed::Text);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("Tank"), ItemTestBed::WaitMs);

    // The shown text again: nothing is written.
    type(item, QStringLiteral("Tank"));
    QTest::keyClick(m_bed->view(), Qt::Key_Return);
    // There is no event to wait for when nothing should happen, so a fixed time gives a stray
    // write the chance to show up.
    QTest::qWait(ItemTestBed::QuietMs);
    QCOMPARE(writesTo(ItemTestBed::Text), 0);

    // The keyboard's Chinese panel commits composed words, its keys send letters.
    type(item, QString());
    // Sent to the view, not the field: the view has to pass it on to the focused item, as it does
    // with keys.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("班长"));
    QApplication::sendEvent(m_bed->view(), &composed);
    QTest::keyClicks(m_bed->view(), QStringLiteral("A"));
    QCOMPARE(item->text(), QStringLiteral("班长A"));
    // Two Chinese characters of two bytes each and one letter make 5.
    QCOMPARE(item->toolTip(), QStringLiteral("5/20"));   // bytes of the controller's encoding
    QTest::keyClick(m_bed->view(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(
        registerText(m_bed->server().values(ModbusTestServer::HoldingRegisters, ItemTestBed::registerOf(ItemTestBed::Text), 10)),
        QStringLiteral("班长A"), ItemTestBed::WaitMs);
    // Counted after the text has reached the server, so the write being counted has surely been
    // made.
    QCOMPARE(writesTo(ItemTestBed::Text), 1);
    QCOMPARE(m_bed->records().records.size(), 1);
    const QString action = m_bed->records().records.first().action;
    // The record must name both the old and the new text in quotes.
    QVERIFY2(action.contains(QLatin1String("'Tank'")) && action.contains(QStringLiteral("'班长A'")), qPrintable(action));
    QTRY_COMPARE_WITH_TIMEOUT(item->displayText(), QStringLiteral("班长A"), ItemTestBed::WaitMs);
}

void tst_EntryFields::stringPlaceholdersWhenCutOrStopped()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::Text), textRegisters(QStringLiteral("abcdefg"))));
    StringIOField *item = stringField(ItemTestBed::Text);
    item->setMaxLength(4);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->service()->tagValue(ItemTestBed::Text).toString(), QStringLiteral("abcdefg"),
                              ItemTestBed::WaitMs);
    // Calls the slot by hand, because the service may have delivered the value before the limit
    // was lowered to 4.
    item->slot_tagIdChanged(m_bed->service()->tagValue(ItemTestBed::Text), 0, ItemTestBed::Text);
    // Seven characters do not fit into 4, and the field shows placeholders rather than a shortened
    // text that could pass for the real one.
    QCOMPARE(item->text(), QStringLiteral("####"));
    // The offline "#####" is cut first: the zero display never applies at length 4.
    HMIMetaInfo::setDisplayZero(true);
    // The server stops answering, and the service puts "#####" in place of the value.
    QVERIFY(m_bed->server().mute());
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->service()->tagValue(ItemTestBed::Text).toString(), QStringLiteral("#####"),
                              ItemTestBed::WaitMs);
    item->slot_tagIdChanged(QStringLiteral("#####"), 3, ItemTestBed::Text);
    QCOMPARE(item->text(), QStringLiteral("####"));
    // With room for 20 the five marks fit, the zero display takes effect, and for a text field
    // that means an empty text.
    item->setMaxLength(20);
    item->slot_tagIdChanged(QStringLiteral("#####"), 3, ItemTestBed::Text);
    QCOMPARE(item->text(), QString());
    // The next tests use the same service, so this one ends only when the tag is connected again
    // and holds a real value.
    QVERIFY(m_bed->server().unmute());
    QTRY_VERIFY_WITH_TIMEOUT(m_bed->service()->isTagConnected(ItemTestBed::Text)
                                 && m_bed->service()->tagValue(ItemTestBed::Text).toString() != QLatin1String("#####"),
                             ItemTestBed::WaitMs);
}

void tst_EntryFields::stringInputKeepsItsText()
{
    StringIOField *item = stringField(ItemTestBed::Text);
    item->setEditMode(StringIOField::Input);
    item->setWriteTagId(ItemTestBed::Text2);
    type(item, QStringLiteral("Pump 2"));
    QTest::keyClick(m_bed->view(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->service()->tagValue(ItemTestBed::Text2).toString(), QStringLiteral("Pump 2"),
                              ItemTestBed::WaitMs);
    // Without the focus the text cannot be kept merely because someone is typing; the input mode
    // alone has to hold it.
    item->clearFocus();
    // Tag values do not reach an input field: it keeps what it wrote.
    item->slot_tagIdChanged(QStringLiteral("other"), 0, ItemTestBed::Text);
    QCOMPARE(item->text(), QStringLiteral("Pump 2"));
    QCOMPARE(item->displayText(), QStringLiteral("Pump 2"));
}

void tst_EntryFields::stringSeparateWriteTag()
{
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::Text), textRegisters(QStringLiteral("same"))));
    StringIOField *item = stringField(ItemTestBed::Text);
    // With one tag for both directions the shown text is not written again, as
    // stringShowsWritesOnceAndRecords() checks; this is the other case.
    item->setReadWriteSame(0);
    item->setWriteTagId(ItemTestBed::Text2);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("same"), ItemTestBed::WaitMs);
    // With a separate write tag even the shown text is written.
    type(item, QStringLiteral("same"));
    QTest::keyClick(m_bed->view(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->service()->tagValue(ItemTestBed::Text2).toString(), QStringLiteral("same"),
                              ItemTestBed::WaitMs);
    QCOMPARE(writesTo(ItemTestBed::Text), 0);
    QCOMPARE(writesTo(ItemTestBed::Text2), 1);
}

void tst_EntryFields::marqueeSteps_data()
{
    QTest::addColumn<int>("direction");
    // The direction travels as an int, which needs no registration as a meta type; marqueeSteps()
    // casts it back.
    QTest::newRow("left to right") << int(StringIOField::LeftToRight);
    QTest::newRow("right to left") << int(StringIOField::RightToLeft);
    QTest::newRow("top to bottom") << int(StringIOField::TopToBottom);
    QTest::newRow("bottom to top") << int(StringIOField::BottomToTop);
}

void tst_EntryFields::marqueeSteps()
{
    QFETCH(int, direction);
    StringIOField item;
    item.setEditMode(StringIOField::Output);
    item.setGeometry(QRectF(10, 5, 100, 30));
    item.setDirection(StringIOField::Direction(direction));
    item.setOffsetSpeed(3);
    // The field stands in no scene and on no service; the value and the ticks come from direct
    // calls, so no timer can add a step.
    item.slot_tagIdChanged(QStringLiteral("Running"), 0, 1);
    QVERIFY(item.needScroll());
    // The first timeout after a new value does not move the text but puts it at its start
    // position.
    item.slot_timeout();
    const QRect start = item.marqueeRect();
    const int width = QFontMetrics(item.font()).horizontalAdvance(QStringLiteral("Running"));
    const int height = QFontMetrics(item.font()).lineSpacing();
    // Relies on the enum's order, with the two horizontal directions before the two vertical ones.
    const bool horizontal = direction <= StringIOField::RightToLeft;
    const int sign = (direction == StringIOField::LeftToRight || direction == StringIOField::TopToBottom) ? 1 : -1;
    // The text starts just outside the edge it enters by. The field covers x 10 to 110 and y 5 to
    // 35: from the left the text starts at 10 less its width, from the right at 110, from the top
    // at 5 less one line, from below at 35.
    switch (direction) {
    case StringIOField::LeftToRight: QCOMPARE(start, QRect(10 - width, 5, width, 30)); break;
    case StringIOField::RightToLeft: QCOMPARE(start, QRect(110, 5, width, 30)); break;
    case StringIOField::TopToBottom: QCOMPARE(start, QRect(10, 5 - height, 100, height)); break;
    default: QCOMPARE(start, QRect(10, 35, 100, height)); break;
    }
    item.slot_timeout();
    // One timeout moves the text by the offset speed, here 3 pixels, to the right or down with
    // sign 1 and to the left or up with -1.
    QCOMPARE(item.marqueeRect().topLeft(), start.topLeft() + (horizontal ? QPoint(3 * sign, 0) : QPoint(0, 3 * sign)));
    // Once through the field it starts over.
    bool restarted = false;
    // 200 steps of 3 pixels are 600, room for the field's 100 plus a text up to 500 wide. The
    // limit ends the loop if the text does not come back to its start.
    for (int i = 0; i < 200 && !restarted; ++i) {
        item.slot_timeout();
        restarted = item.marqueeRect() == start;
    }
    QVERIFY(restarted);
    // A new value starts from the start position again.
    item.slot_timeout();
    // The text is the same as before, yet counts as new. The timeout just before moved it off the
    // start, or the comparison would hold even without a reset.
    item.slot_tagIdChanged(QStringLiteral("Running"), 0, 1);
    item.slot_timeout();
    QCOMPARE(item.marqueeRect(), start);
}

void tst_EntryFields::marqueeTwoLinesEnterFromBelow()
{
    auto *item = new StringIOField;
    item->setEditMode(StringIOField::Output);
    // Without the panel the text alone can leave dark rows in the picture.
    item->setFillStyle(0);
    item->setGeometry(QRectF(0, 0, 120, 60));
    item->setDirection(StringIOField::BottomToTop);
    // At one pixel per timeout the loops below can count timeouts as pixels.
    item->setOffsetSpeed(1);
    item->slot_tagIdChanged(QStringLiteral("HHHH\nHHHH"), 0, 1);
    // The scene has the size of the field and the picture, so a row of the picture is a row of the
    // field. It takes ownership of the field.
    QGraphicsScene scene(0, 0, 120, 60);
    scene.addItem(item);
    auto grab = [&scene] {
        QImage image(120, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 120, 60), QRectF(0, 0, 120, 60));
        return image;
    };
    item->slot_timeout();
    QVERIFY(inkRows(grab()).isEmpty());   // below the field
    const int line = QFontMetrics(item->font()).lineSpacing();
    // The text started at row 60, so after one line height of steps its top is at 60 less that
    // height and just the first line is in view.
    for (int i = 0; i < line; ++i)
        item->slot_timeout();
    const QList<int> firstIn = inkRows(grab());
    QVERIFY(!firstIn.isEmpty());
    QVERIFY(firstIn.first() >= 60 - line);   // only the first line, at the bottom
    // The remaining steps bring the top to row 0: with a line of 15 pixels that is 15 steps before
    // and 45 here.
    for (int i = 0; i < 60 - line; ++i)
        item->slot_timeout();
    QCOMPARE(item->marqueeRect().top(), 0);
    const QList<int> both = inkRows(grab());
    QVERIFY(both.first() < line);
    QVERIFY(both.last() >= line);   // the second line follows right below
}

void tst_EntryFields::marqueeRestsWhileFocusedOrHidden()
{
    StringIOField *item = stringField(ItemTestBed::Text);
    item->setDirection(StringIOField::LeftToRight);
    QVERIFY(item->needScroll());
    tap(item);
    QVERIFY(item->hasFocus());
    QVERIFY(!item->needScroll());
    item->clearFocus();
    QVERIFY(item->needScroll());
    m_bed->scene()->setIsVisible(false);
    QVERIFY(!item->needScroll());
    // Set while the scene is hidden, so that once it shows again the missing direction is the one
    // reason left to rest.
    item->setDirection(StringIOField::NoDirection);
    m_bed->scene()->setIsVisible(true);
    QVERIFY(!item->needScroll());
}

// ---- date-time field ---------------------------------------------------------------------------

void tst_EntryFields::dateTimeTexts_data()
{
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("time");
    QTest::addColumn<bool>("day");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    // The limit is the length of the full format: 10 for the date, 3 for the day, 8 for the time
    // and two blanks make 23.
    QTest::newRow("all three") << true << true << true << "2024-05-06 Mon 12:30:00" << 23;
    QTest::newRow("date and time") << true << true << false << "2024-05-06 12:30:00" << 19;
    QTest::newRow("date") << true << false << false << "2024-05-06" << 10;
    QTest::newRow("time") << false << true << false << "12:30:00" << 8;
    // Here the limit is not the length of the text: "Mon" has 3 characters, the field allows 8.
    QTest::newRow("day alone") << false << false << true << "Mon" << 8;
}

void tst_EntryFields::dateTimeTexts()
{
    QFETCH(bool, date);
    QFETCH(bool, time);
    QFETCH(bool, day);
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    DateTimeField item;
    item.setSystemTimeAvailable(false);
    item.setDisplayDate(date);
    item.setDisplayTime(time);
    item.setDisplayDay(day);
    item.slot_tagIdChanged(QDateTime(QDate(2024, 5, 6), QTime(12, 30, 0)), 0, 1);
    QCOMPARE(item.text(), text);
    QCOMPARE(item.maxLength(), maxLength);
}

void tst_EntryFields::clockCatchesUp()
{
    DateTimeField item;
    QVERIFY(item.isSystemTimeAvailable());
    QVERIFY(!(item.flags() & QGraphicsItem::ItemIsFocusable));
    // needUpdate() is handed the clock's time, so the test can play any gap from this moment
    // without waiting.
    const QDateTime start = item.shownDateTime();
    // Less than a full second ahead is no step.
    QVERIFY(!item.needUpdate(start.addMSecs(999)));
    // 7 s behind: it jumps.
    QVERIFY(item.needUpdate(start.addSecs(7)));
    QCOMPARE(item.shownDateTime(), start.addSecs(7));
    // 2 s behind: one second a tick.
    QVERIFY(item.needUpdate(start.addSecs(9)));
    QCOMPARE(item.shownDateTime(), start.addSecs(8));
    // The second tick closes the gap: from 7 the field went to 8, and now reaches 9.
    QVERIFY(item.needUpdate(start.addSecs(9)));
    QCOMPARE(item.shownDateTime(), start.addSecs(9));
    // The timeout has to write out the moment needUpdate() has set, not one of its own.
    item.slot_timeout();
    QCOMPARE(item.text(), start.addSecs(9).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // A clock set back is taken at once, without a step.
    QVERIFY(!item.needUpdate(start));
    QCOMPARE(item.shownDateTime(), start);
    // Hidden: no step at all.
    QGraphicsScene scene;
    // The field looks the state up as a property by name, so a plain scene will do here.
    scene.setProperty("isVisible", false);
    scene.addItem(&item);
    QVERIFY(!item.needUpdate(start.addSecs(30)));
    QCOMPARE(item.shownDateTime(), start);
    // The field lives on the stack and the scene, declared later, is destroyed first; it would
    // delete a field still in it.
    scene.removeItem(&item);
}

void tst_EntryFields::dateTimeEntries_data()
{
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("time");
    QTest::addColumn<QVariant>("shown");   // the tag's value before the entry
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("written");  // "today" and "now" stand for the clock's date and time
    QTest::addColumn<bool>("refused");
    // An empty text in the written column means that the entry must cause no write and no record.
    const QString none;
    const QVariant moment = QDateTime(QDate(2024, 5, 6), QTime(12, 30, 0));
    const QVariant lost = QStringLiteral("#####");
    // A time needs its seconds, so 12:3 is dropped. Leading zeros are not needed: 7:5:9 below is
    // written as 07:05:09, with the date taken from the shown value.
    QTest::newRow("time 12:3") << false << true << moment << "12:3" << none << false;
    QTest::newRow("time 25:00:00") << false << true << moment << "25:00:00" << none << false;
    QTest::newRow("time") << false << true << moment << "7:5:9" << "2024-05-06 07:05:09" << false;
    QTest::newRow("date") << true << false << moment << "2025-1-2" << "2025-01-02 12:30:00" << false;
    QTest::newRow("date 2023-02-29") << true << false << moment << "2023-02-29" << none << false;
    QTest::newRow("both") << true << true << moment << "2024-02-29 23:59:58" << "2024-02-29 23:59:58" << false;
    QTest::newRow("both, no time") << true << true << moment << "2024-02-29" << none << false;
    QTest::newRow("both, half invalid date") << true << true << moment << "2024-02-30 10:00:00" << none << false;
    QTest::newRow("both, half invalid time") << true << true << moment << "2024-02-28 10:61:00" << none << false;
    QTest::newRow("empty") << true << true << moment << "" << none << false;
    // After a value that is no date-time, the left-out half is the clock's.
    QTest::newRow("##### then a time") << false << true << lost << "7:5:9" << "today 07:05:09" << false;
    QTest::newRow("##### then a date") << true << false << lost << "2025-1-2" << "2025-01-02 now" << false;
    // The written column still holds the text, because the recorder notes the attempt even when it
    // refuses it.
    QTest::newRow("refused") << true << true << moment << "2024-02-29 23:59:58" << "2024-02-29 23:59:58" << true;
}

void tst_EntryFields::dateTimeEntries()
{
    QFETCH(bool, date);
    QFETCH(bool, time);
    QFETCH(QVariant, shown);
    QFETCH(QString, entry);
    QFETCH(QString, written);
    QFETCH(bool, refused);
    DateTimeField *item = dateField();
    item->setDisplayDate(date);
    item->setDisplayTime(time);
    // A good moment is shown first in each row, so that after "#####" the test can tell whether
    // its halves are wrongly taken over instead of the clock's.
    item->slot_tagIdChanged(QDateTime(QDate(2024, 5, 6), QTime(12, 30, 0)), 0, ItemTestBed::When);
    item->slot_tagIdChanged(shown, 0, ItemTestBed::When);
    const QString before = item->text();
    const QDateTime shownMoment = item->shownDateTime();
    m_bed->recorder()->refuseWrites = refused;
    const QDateTime clock = UtilsHelper::getCurrentDateTime();
    item->commitText(entry);
    // Reset at once, before the checks: a failed one returns from here, and cleanup() does not
    // touch this switch.
    m_bed->recorder()->refuseWrites = false;
    if (written.isEmpty()) {
        QCOMPARE(writesTo(ItemTestBed::When), 0);
        QCOMPARE(m_bed->records().records.size(), 0);
        QCOMPARE(item->text(), before);
        return;
    }
    QCOMPARE(writesTo(ItemTestBed::When), 1);
    const QString value = m_bed->recorder()->calls.first().value.toString();
    if (written.endsWith(QLatin1String(" now"))) {
        // The clock's time of the entry, give or take the second it took.
        const QDateTime at = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QCOMPARE(at.date().toString(QStringLiteral("yyyy-MM-dd")), written.left(10));
        QVERIFY2(qAbs(at.time().secsTo(clock.time())) <= 2, qPrintable(value));
    } else {
        // replace() changes the text in place, hence the copy. A row without "today" is compared
        // as it stands.
        QCOMPARE(value, QString(written).replace(QLatin1String("today"), clock.date().toString(QStringLiteral("yyyy-MM-dd"))));
    }
    // A refused write is no written one: no record, the shown value stays.
    QCOMPARE(m_bed->records().records.size(), refused ? 0 : 1);
    if (refused) {
        // Text and moment are both checked: a field that took over the refused moment would show
        // it at the next redraw.
        QCOMPARE(item->text(), before);
        QCOMPARE(item->shownDateTime(), shownMoment);
    }
}

void tst_EntryFields::leapDayTypedAndWritten()
{
    DateTimeField *item = dateField();
    item->setDisplayTime(false);
    item->slot_tagIdChanged(QDateTime(QDate(2024, 5, 6), QTime(12, 30, 0)), 0, ItemTestBed::When);
    // The 9 of 29 February 2023 is refused as it is typed.
    type(item, QStringLiteral("2023-02-29"));
    QCOMPARE(item->text(), QStringLiteral("2023-02-2"));
    // Gives up the unfinished date. The single record at the end shows that just the second entry
    // was written.
    QTest::keyClick(m_bed->view(), Qt::Key_Escape);
    type(item, QStringLiteral("2024-02-29"));
    QCOMPARE(item->text(), QStringLiteral("2024-02-29"));
    QTest::keyClick(m_bed->view(), Qt::Key_Return);
    // Only the date was typed; the 12:30:00 comes from the moment shown before.
    const QDateTime expected(QDate(2024, 2, 29), QTime(12, 30, 0));
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->service()->tagValue(ItemTestBed::When).toDateTime(), expected, ItemTestBed::WaitMs);
    const QVector<quint16> words = m_bed->server().values(ModbusTestServer::HoldingRegisters,
                                                          ItemTestBed::registerOf(ItemTestBed::When), 4);
    QCOMPARE(words.size(), 4);
    QCOMPARE(m_bed->records().records.size(), 1);
}

void tst_EntryFields::popupNeedsATagValue()
{
    auto *item = new DateTimeField;
    item->setGeometry(QRectF(0, 0, 220, 40));
    item->setSystemTimeAvailable(false);
    // With no tag of its own the field gets no value from the service, so the first tap finds
    // nothing to open a calendar on.
    item->setTagId(-1);
    m_bed->add(item, QPointF(100, 300), 301, {});
    tap(item);
    QVERIFY(!item->popup());
    item->slot_tagIdChanged(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)), 0, ItemTestBed::When);
    QVERIFY(item->popup());
    tap(item);
    QTRY_VERIFY(item->popup()->isVisible());
    // The calendar must open on the shown moment, not on today.
    QCOMPARE(item->popup()->calendar()->dateTime(), QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    item->popup()->hide();
    // A new format drops the pop-up.
    item->setDisplayTime(false);
    // The old dialog is gone after a format change, so a pointer from popup() must not be kept
    // across one.
    QVERIFY(!item->popup());
}

void tst_EntryFields::dayNamesFollowTheLanguage()
{
    DateTimeField item;
    item.setSystemTimeAvailable(false);
    item.setDisplayTime(false);
    item.setDisplayDay(true);
    item.slot_tagIdChanged(QDateTime(QDate(2024, 5, 6), QTime(12, 30, 0)), 0, 1);
    QCOMPARE(item.text(), QStringLiteral("2024-05-06 Mon"));
    DateTimeField::setLocaleName(QStringLiteral("de_DE"));
    // The setting reaches a field that already exists at its next timeout, without a new tag
    // value.
    item.slot_timeout();
    QCOMPARE(item.text(), QStringLiteral("2024-05-06 Mo."));
}

// A screen places its items before it sizes them: a field's text (a date and
// time, here wider than the room left of the edge) moved it inward.
void tst_EntryFields::fieldsPlacedAtTheEdgeStayThere()
{
    auto *clock = new DateTimeField;
    auto *text = new StringIOField;
    text->setText(QStringLiteral("A text wider than the room left"));
    const QPointF place(700, 470);
    for (AbstractItem *item : { static_cast<AbstractItem *>(clock), static_cast<AbstractItem *>(text) }) {
        m_bed->scene()->addItem(item);
        item->setPos(place);
        // Comes last on purpose: until then the field has its place but not its size, the state in
        // which a long text could push it inward.
        item->setGeometry(QRectF(0, 0, 100, 10));
        QCOMPARE(item->pos(), place);
        QCOMPARE(item->sceneBoundingRect(), QRectF(place, QSizeF(100, 10)));
    }
}

QTEST_MAIN(tst_EntryFields)
#include "tst_EntryFields.moc"
