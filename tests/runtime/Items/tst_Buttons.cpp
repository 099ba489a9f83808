/*
 * Drives bit, word and push buttons with mouse events in a view, or with a direct doPress(), and
 * checks what arrives: the value on the test server, the write requests noted by the recorder, and
 * the operation records. A test calls setStart() first, so that the tag has settled before the
 * button is made and pressed. All tests share one test bed: cleanup() deletes the items and clears
 * the notes, but server values stay until the next setStart(). Writes land after the click, so
 * expected values are polled for, and a missing write is checked after a quiet wait. Hold delay,
 * question and logon keep a press from returning, so whatever must happen meanwhile is set up
 * beforehand.
 */
#include "BitButton.h"
#include "Button.h"
#include "HMIMetaInfo.h"
#include "ItemTestBed.h"
#include "ModalAcceptor.h"
#include "RuntimeCatalogue.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "WordButton.h"

#include <QDialog>
#include <QGraphicsItemAnimation>
#include <QSignalSpy>
#include <QTimeLine>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {


// Word button states selected by these values (each a state of its own).
QByteArray statesOf(const QList<int> &values)
{
    // The position in the list is the state's index, which the next and previous modes step
    // through: { 0, 10, 20 } makes 10 state 1. The text equals the value, so a state can be
    // recognised by either.
    QList<IndicatorState> states;
    for (int value : values) {
        IndicatorState s;
        s.value = QString::number(value);
        s.text = s.value;
        s.deriveMatch();
        states.append(s);
    }
    return BitIndicator::writeStatusData(states);
}

// Flattens a write request into one string, so that a single comparison covers all eight fields
// and a failure prints both sides. The flags follow the priority without gaps: "101 2 100011" is
// op 101, priority 2, wait, checkLimit and storeWritten on, and mustWrite, forceOnline and
// deviceOnly off.
QString infoText(const WriteInfo &i)
{
    return QStringLiteral("%1 %2 %3%4%5%6%7%8")
        .arg(i.op)
        .arg(i.priority)
        .arg(int(i.wait))
        .arg(int(i.mustWrite))
        .arg(int(i.forceOnline))
        .arg(int(i.deviceOnly))
        .arg(int(i.checkLimit))
        .arg(int(i.storeWritten));
}

// The project's catalogue of item names: "<id>_controlName" in one context.
class ControlNames : public QTranslator
{
public:
    // Must equal the context the button's class translates in; for another context translate()
    // finds nothing.
    QByteArray context;
    QHash<QString, QString> texts;
    // A QTranslator with no file loaded counts as empty, and QCoreApplication::installTranslator()
    // returns false for an empty one. This override lets the in-memory table be installed.
    bool isEmpty() const override { return false; }
    QString translate(const char *c, const char *key, const char *, int) const override
    {
        // A null string means "no translation here", and Qt then asks the next translator. It
        // results from a foreign context and also from a key missing in texts, because value()
        // returns a default QString.
        return context == c ? texts.value(QString::fromUtf8(key)) : QString();
    }
};

} // namespace

// The bit and word buttons on the real tag service (which notes every write
// request) and the libmodbus test server: the write of every mode, the press
// order (confirmation, hold delay, right), pulses, records, and the button
// deleted while a press or a pulse is under way.
class tst_Buttons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void modes_data();
    void modes();
    void pulses_data();
    void pulses();
    void holdDelayReleasedEarlyDoesNothing();
    void confirmation_data();
    void confirmation();
    void withoutTheRightNothingIsWritten();
    void recordsAndTheirGate();
    void recordTexts_data();
    void recordTexts();

    void deletedWhileAsking_data();
    void deletedWhileAsking();
    void deletedWithPulsePending();
    void deletedAfterItsAnimationsFinished();

private:
    // The item id appears in the component of the operation record, as in "Screen1/item210", and
    // in the catalogue key, as in "240_controlName". Tests that check either pass an id of their
    // own.
    BitButton *button(bool word, int mode, int itemId = 200);
    void press(BitButton *item);
    void release(BitButton *item);
    void click(BitButton *item);
    void setStart(ItemTestBed::Tag tag, int value);
    QList<RecordingService::Call> callsFor(int tagId) const;

    // Made once in initTestCase() and kept for the whole run, so tag values, granted rights and
    // hooks outlive a test unless they are reset.
    std::unique_ptr<ItemTestBed> m_bed;
};

void tst_Buttons::initTestCase()
{
    // A failed check in initTestCase() makes QtTest skip all test functions, so these can use the
    // bed and its recorder without testing them again.
    m_bed.reset(new ItemTestBed);
    QVERIFY2(m_bed->start(true), qPrintable(m_bed->error()));
    QVERIFY(m_bed->recorder());
}

// QtTest calls this after each test function and, for a data-driven one, after each row.
void tst_Buttons::cleanup()
{
    // The items go first, because deleting a button with a pulse under way sends one more write.
    // Clearing the calls and records afterwards keeps that write out of the next test.
    qDeleteAll(m_bed->scene()->items());
    // A right granted in one test would otherwise let through the presses that a later one expects
    // to be refused; right 6 is used both ways.
    m_bed->users()->granted.clear();
    m_bed->users()->logonOffers.clear();
    m_bed->records().records.clear();
    m_bed->recorder()->calls.clear();
}

// Makes a button bound to the word or the coil tag and hands it to the bed. Tests need not delete
// it, since cleanup() deletes the items in the scene.
BitButton *tst_Buttons::button(bool word, int mode, int itemId)
{
    BitButton *item = word ? new WordButton : new BitButton;
    item->setGeometry(QRectF(0, 0, 120, 50));
    item->setTagId(word ? ItemTestBed::Word : ItemTestBed::Coil);
    item->setWriteTagMode(mode);
    // Without animation the button keeps its size and no timeline runs on after the test. The
    // animation test switches it on again.
    item->setAnimated(false);
    m_bed->add(item, QPointF(200, 200), itemId);
    return item;
}

void tst_Buttons::press(BitButton *item)
{
    // The event is delivered synchronously, so this call returns only when the button has handled
    // the press, including a hold delay or a modal question that runs inside it.
    QTest::mousePress(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      m_bed->viewPoint(item, item->boundingRect().center()));
}

void tst_Buttons::release(BitButton *item)
{
    QTest::mouseRelease(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                        m_bed->viewPoint(item, item->boundingRect().center()));
}

void tst_Buttons::click(BitButton *item)
{
    // For a button with a hold delay this would release only after the delay has ended; an early
    // release has to come from a timer.
    press(item);
    release(item);
}

void tst_Buttons::setStart(ItemTestBed::Tag tag, int value)
{
    // Writes straight to the server, not through the tag service, so the start value is no write
    // request of a button. Coils take a bool, so any value but 0 sets them.
    if (tag == ItemTestBed::Coil || tag == ItemTestBed::Coil2)
        QVERIFY(m_bed->setCoil(ItemTestBed::registerOf(tag), value != 0));
    else
        QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(tag), { quint16(value) }));
    // The tag service must have read the start value before a button relies on it. The calls are
    // cleared last, so the tests count only what comes after.
    QVERIFY(m_bed->waitTagValue(tag, value));
    m_bed->recorder()->calls.clear();
}

QList<RecordingService::Call> tst_Buttons::callsFor(int tagId) const
{
    QList<RecordingService::Call> calls;
    // The recorder notes writes to all tags, so without this filter a write to the gate tag would
    // be counted with the button's own.
    for (const RecordingService::Call &call : m_bed->recorder()->calls) {
        if (call.tagId == tagId)
            calls.append(call);
    }
    return calls;
}

void tst_Buttons::modes_data()
{
    QTest::addColumn<bool>("word");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("states");   // word buttons: the state values
    // In the rows that write, start and expected differ, so polling for the expected value cannot
    // succeed before the write has landed.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");        // -1: nothing written
    QTest::addColumn<QString>("via");         // "set": setTagValue, "write": writeTagValue
    QTest::addColumn<QString>("info");

    const QString bitInfo = QStringLiteral("101 2 100011");   // {101, 2, filterMsg, 0, 0, 0, 1, 1}
    const QString wordInfo = QStringLiteral("101 0 100011");  // setTagValue(.., 0, 0, true, true, 0, false)
    const QList<int> none;
    const QList<int> three{ 0, 10, 20 };
    // Each row names the mode by its number, so a renumbered enum shows up as a failure here.
    QTest::newRow("bit set") << false << 0 << none << 0 << 1 << "write" << bitInfo;
    QTest::newRow("bit reset") << false << 1 << none << 1 << 0 << "write" << bitInfo;
    QTest::newRow("bit invert of 0") << false << 2 << none << 0 << 1 << "write" << bitInfo;
    QTest::newRow("bit invert of 1") << false << 2 << none << 1 << 0 << "write" << bitInfo;
    QTest::newRow("bit mode 7 writes nothing") << false << 7 << none << 0 << -1 << "" << "";
    QTest::newRow("word add 3") << true << 0 << none << 5 << 8 << "set" << wordInfo;
    QTest::newRow("word subtract 3") << true << 1 << none << 5 << 2 << "set" << wordInfo;
    // Wrapping goes round states 1 and 2 only: from 20, the last, the next is 10 and not 0. The
    // rows for previous do the same backwards, from 10 to 20.
    QTest::newRow("next wrapping skips state 0") << true << 2 << three << 20 << 10 << "set" << wordInfo;
    QTest::newRow("next wrapping from 0") << true << 2 << three << 0 << 10 << "set" << wordInfo;
    // With two states, state 1 is the only target, so stepping from 10 leads back to 10 and no
    // write is expected.
    QTest::newRow("next wrapping of two states at 1") << true << 2 << QList<int>{ 0, 10 } << 10 << -1 << "" << "";
    QTest::newRow("previous wrapping to the last") << true << 3 << three << 10 << 20 << "set" << wordInfo;
    QTest::newRow("previous wrapping at the last") << true << 3 << three << 20 << 10 << "set" << wordInfo;
    QTest::newRow("next") << true << 4 << three << 10 << 20 << "set" << wordInfo;
    QTest::newRow("next at the end") << true << 4 << three << 20 << -1 << "" << "";
    QTest::newRow("previous") << true << 5 << three << 20 << 10 << "set" << wordInfo;
    // State 0 is no target without wrapping either: at 10 the button stays put, although a state
    // lies before it.
    QTest::newRow("previous stops at state 1") << true << 5 << three << 10 << -1 << "" << "";
    QTest::newRow("constant") << true << 6 << none << 5 << 3 << "write" << bitInfo;
    QTest::newRow("word mode 9 writes nothing") << true << 9 << none << 5 << -1 << "" << "";
}

void tst_Buttons::modes()
{
    QFETCH(bool, word);
    QFETCH(int, mode);
    QFETCH(QList<int>, states);
    QFETCH(int, start);
    QFETCH(int, expected);
    QFETCH(QString, via);
    QFETCH(QString, info);

    const auto tag = word ? ItemTestBed::Word : ItemTestBed::Coil;
    setStart(tag, start);
    BitButton *item = button(word, mode);
    if (word) {
        // The amount that modes 0, 1 and 6 work with: 5 + 3 = 8, 5 - 3 = 2, and the constant 3
        // whatever the start value.
        static_cast<WordButton *>(item)->setInDeValue(3);
        if (!states.isEmpty())
            item->setStatusData(statesOf(states));
    }
    // Hands over the start value directly, so that the click that follows at once steps from it
    // and does not depend on when the service next reports the tag.
    item->slot_tagIdChanged(start, 0, tag);
    click(item);
    if (expected < 0) {
        // A missing write cannot be polled for: the check would pass at once, before a late write
        // had a chance to arrive.
        QTest::qWait(ItemTestBed::QuietMs);
        QCOMPARE(m_bed->serverWord(tag), start);
        QVERIFY(callsFor(tag).isEmpty());
        QVERIFY(m_bed->records().records.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(tag), expected, ItemTestBed::WaitMs);
    const QList<RecordingService::Call> calls = callsFor(tag);
    // Exactly one request: a second write of the same value would leave the server word correct
    // and show up only here.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().viaSetTagValue, via == QLatin1String("set"));
    QCOMPARE(infoText(calls.first().info), info);
    QCOMPARE(calls.first().value.toLongLong(), qint64(expected));
    QCOMPARE(m_bed->records().records.size(), 1);
    // The shown state follows the value read back.
    if (word && !states.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(item->currentState().value, QString::number(expected), ItemTestBed::WaitMs);
}

void tst_Buttons::pulses_data()
{
    QTest::addColumn<int>("mode");
    // Together with held this picks the case. With a minimum of 500, a press held for 100 ms is
    // reversed 500 ms after the press, but one held for 600 ms soon after the release.
    QTest::addColumn<int>("minimum");    // miniTimePress
    QTest::addColumn<int>("held");       // ms between press and release
    QTest::addColumn<bool>("fromPress");  // reverseMs counts from the press, else from the release
    QTest::addColumn<int>("reverseMs");   // when the reverse write is due

    QTest::newRow("on, short press") << 3 << 500 << 100 << true << 500;
    QTest::newRow("on, long press") << 3 << 500 << 600 << false << 10;
    QTest::newRow("off, no minimum") << 4 << 0 << 50 << false << 0;
}

void tst_Buttons::pulses()
{
    QFETCH(int, mode);
    QFETCH(int, minimum);
    QFETCH(int, held);
    QFETCH(bool, fromPress);
    QFETCH(int, reverseMs);

    // Mode 3 writes 1 on the press and mode 4 writes 0. The coil starts at the opposite value, so
    // both the press and the reverse write change it.
    const int pressed = mode == 3 ? 1 : 0;
    setStart(ItemTestBed::Coil, 1 - pressed);
    BitButton *item = button(false, mode);
    item->setMiniTimePress(minimum);
    QElapsedTimer sincePress;
    sincePress.start();
    press(item);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Coil), pressed, ItemTestBed::WaitMs);
    QTest::qWait(held);
    QElapsedTimer sinceRelease;
    release(item);
    sinceRelease.start();
    // A tag id of 0 or more means the reverse write is still due, and the button is disabled until
    // then. With no minimum the pulse may be over already, so the disabled state is checked only
    // while one is pending.
    const bool waits = item->pendingMomentaryTag() >= 0;
    if (waits)
        QVERIFY(!item->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(item->pendingMomentaryTag() < 0 && item->isEnabled(), 3000);
    // The bounds below allow for timer and polling inaccuracy: 500 ms from the press passes
    // between 480 and 800. The release clock starts only after release() has returned, which is
    // one more reason for the 20 ms below.
    const qint64 took = fromPress ? sincePress.elapsed() : sinceRelease.elapsed();
    // The timer fires at reverseMs at the earliest; the write is a synchronous round trip.
    QVERIFY2(took >= reverseMs - 20 && took <= reverseMs + 300, qPrintable(QString::number(took)));
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Coil), 1 - pressed, ItemTestBed::WaitMs);
    // The press and the reverse are two separate writes, and each leaves its own record.
    QCOMPARE(callsFor(ItemTestBed::Coil).size(), 2);
    QCOMPARE(m_bed->records().records.size(), 2);
}

void tst_Buttons::holdDelayReleasedEarlyDoesNothing()
{
    setStart(ItemTestBed::Coil, 0);
    BitButton *item = button(false, BitButton::Set);
    item->setDelayInterval(1000);
    QSignalSpy pressedSpy(item, &BitButton::pressed);
    // Scheduled before the press, because press() blocks for the hold delay and the timer fires
    // inside it. 300 ms is well within the 1000 ms delay.
    QTimer::singleShot(300, this, [&] { release(item); });
    press(item);   // returns when the hold delay ends
    QVERIFY(!item->isHoldDelayRunning());
    QCOMPARE(pressedSpy.size(), 0);
    QTest::qWait(ItemTestBed::QuietMs);
    QCOMPARE(m_bed->serverWord(ItemTestBed::Coil), 0);
    QVERIFY(callsFor(ItemTestBed::Coil).isEmpty());

    // Held past the delay, the press takes effect.
    item->setDelayInterval(200);
    // Now the delay ends at 200 ms, before the release, so the button is still down when the press
    // is decided.
    QTimer::singleShot(400, this, [&] { release(item); });
    press(item);
    QCOMPARE(pressedSpy.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Coil), 1, ItemTestBed::WaitMs);
}

void tst_Buttons::confirmation_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("code");   // the language's code: the runtime's catalogue
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("buttons");
    const QString english = QStringLiteral("Are you sure to operate?");
    const QStringList okCancel{ QStringLiteral("OK"), QStringLiteral("Cancel") };
    QTest::newRow("no") << false << QString() << english << okCancel;
    QTest::newRow("yes") << true << QString() << english << okCancel;
    QTest::newRow("yes, Chinese") << true << QStringLiteral("zh_CN") << QStringLiteral("确定要执行此操作吗?")
                                  << QStringList{ QStringLiteral("确定"), QStringLiteral("取消") };
    QTest::newRow("no, traditional Chinese") << false << QStringLiteral("zh_TW") << QStringLiteral("確定要執行此操作嗎?")
                                             << QStringList{ QStringLiteral("確定"), QStringLiteral("取消") };
}

void tst_Buttons::confirmation()
{
    QFETCH(bool, yes);
    QFETCH(QString, code);
    QFETCH(QString, question);
    QFETCH(QStringList, buttons);
    RuntimeCatalogue catalogue;
    // Selected before the press, since the texts of the question are looked up when it opens. The
    // rows without a code expect the English texts.
    catalogue.select(code);
    setStart(ItemTestBed::Coil, 0);
    BitButton *item = button(false, BitButton::MomentaryOn);
    item->setComfirmBeforeOperation(true);
    QSignalSpy releasedSpy(item, &BitButton::released);
    // Has to exist before press(), which does not return until the question is answered.
    ModalAcceptor boxes(yes ? ModalAcceptor::Accept : ModalAcceptor::Reject);
    press(item);
    // One question covers the whole operation: the press asks, and the release that belongs to it
    // does not ask again.
    QCOMPARE(boxes.seen().size(), 1);
    const ModalAcceptor::Seen box = boxes.seen().first();
    QVERIFY2(box.texts.contains(question), qPrintable(box.texts.join(QLatin1Char('|'))));
    for (const QString &word : buttons)
        QVERIFY2(box.buttons.contains(word), qPrintable(box.buttons.join(QLatin1Char('|'))));
    release(item);   // ignored: the answer released the button already
    if (!yes) {
        QCOMPARE(releasedSpy.size(), 0);
        QTest::qWait(ItemTestBed::QuietMs);
        QVERIFY(callsFor(ItemTestBed::Coil).isEmpty());
        return;
    }
    // Press and release writes come at once: 1, then 0 after the pulse.
    QCOMPARE(releasedSpy.size(), 1);
    // Counts requests instead of polling the coil: it starts at 0 and ends at 0, so its value
    // cannot tell a finished pulse from none at all.
    QTRY_COMPARE_WITH_TIMEOUT(callsFor(ItemTestBed::Coil).size(), 2, ItemTestBed::WaitMs);
    QCOMPARE(callsFor(ItemTestBed::Coil).at(0).value.toInt(), 1);
    QCOMPARE(callsFor(ItemTestBed::Coil).at(1).value.toInt(), 0);
}

void tst_Buttons::withoutTheRightNothingIsWritten()
{
    setStart(ItemTestBed::Word, 5);
    BitButton *item = button(true, WordButton::Constant);
    // The test has not granted right 6, so the click must end in a logon offer for 6, with neither
    // a pressed signal nor a write.
    item->setAuthorizationId(6);
    QSignalSpy pressedSpy(item, &BitButton::pressed);
    click(item);
    QCOMPARE(m_bed->users()->logonOffers, QList<int>{ 6 });
    QCOMPARE(pressedSpy.size(), 0);
    QTest::qWait(ItemTestBed::QuietMs);
    QVERIFY(callsFor(ItemTestBed::Word).isEmpty());

    m_bed->users()->granted.insert(6);
    click(item);
    // The value is 1 and not 3 as in modes(), because setInDeValue() is not called here.
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Word), 1, ItemTestBed::WaitMs);
}

void tst_Buttons::recordsAndTheirGate()
{
    setStart(ItemTestBed::Coil, 0);
    BitButton *item = button(false, BitButton::Invert, 210);
    // No status data is set, so OFF and ON are the button's own default texts; the record below
    // quotes them.
    QCOMPARE(item->currentState().text, QStringLiteral("OFF"));
    click(item);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Coil), 1, ItemTestBed::WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(item->currentState().text, QStringLiteral("ON"), ItemTestBed::WaitMs);
    QCOMPARE(m_bed->records().records.size(), 1);
    const OperationRecordItem record = m_bed->records().records.first();
    QCOMPARE(record.component, QStringLiteral("Screen1/item210"));
    QCOMPARE(record.user, QStringLiteral("operator"));
    QCOMPARE(record.action, QStringLiteral("Tag'Coil'From 'OFF' to 'ON' "));

    // The record tag at 0 suppresses the record, not the write.
    item->setOperationRecordTagId(ItemTestBed::Gate);
    // The gate is set through the tag service, and the click must wait until the tag reads 0, or
    // the button could still find the old value and record the write.
    QVERIFY(m_bed->service()->setTagValue(ItemTestBed::Gate, 0, 0, 0, true, true, 0, false));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Gate, 0));
    click(item);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Coil), 0, ItemTestBed::WaitMs);
    QCOMPARE(m_bed->records().records.size(), 1);
    // Puts the gate back to 1: the bed outlives this test, and cleanup() does not reset tag
    // values.
    QVERIFY(m_bed->service()->setTagValue(ItemTestBed::Gate, 1, 0, 0, true, true, 0, false));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Gate, 1));
}

void tst_Buttons::recordTexts_data()
{
    QTest::addColumn<QString>("kind");        // "push": a push button; "bit": a bit button
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("start");           // the coil before the press
    QTest::addColumn<int>("after");           // the coil after it
    QTest::addColumn<bool>("refused");        // needs a right the user lacks
    QTest::addColumn<QString>("controlName"); // the catalogue's "240_controlName"
    QTest::addColumn<QString>("component");   // empty: no record at all
    QTest::addColumn<QString>("action");

    const QString own = QStringLiteral("Screen1/item240");
    const int set = BitButton::Set;
    QTest::newRow("push button") << "push" << 0 << 0 << 0 << false << "" << own << "clicked";
    QTest::newRow("push button, named by the catalogue")
        << "push" << 0 << 0 << 0 << false << "Start" << "Start" << "clicked";
    QTest::newRow("bit button ON to OFF") << "bit" << int(BitButton::Reset) << 1 << 0 << false << "" << own
                                          << "Tag'Coil'From 'ON' to 'OFF' ";
    QTest::newRow("bit button, named by the catalogue")
        << "bit" << set << 0 << 1 << false << "Pump 1" << "Pump 1" << "Tag'Coil'From 'OFF' to 'ON' ";
    // The returned text "240_controlName?" still contains the key, so it is taken for an
    // untranslated name and the record falls back to "Screen1/item240".
    QTest::newRow("a name still holding the key counts as none")
        << "bit" << set << 0 << 1 << false << "240_controlName?" << own << "Tag'Coil'From 'OFF' to 'ON' ";
    QTest::newRow("screen switch") << "bit" << int(BitButton::ScreenSwitch) << 0 << 0 << false << "" << own
                                   << "clicked";
    // A refused press leaves no record, even for the push button, which would otherwise record
    // "clicked" without writing a tag.
    QTest::newRow("refused guarded press") << "bit" << set << 0 << 0 << true << "" << "" << "";
    QTest::newRow("refused guarded push button") << "push" << 0 << 0 << 0 << true << "" << "" << "";
    // Unlike the screen switch, which writes nothing either but is recorded as "clicked", mode 7
    // leaves no record.
    QTest::newRow("bit button writing nothing") << "bit" << 7 << 0 << 0 << false << "" << "" << "";
}

void tst_Buttons::recordTexts()
{
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(int, start);
    QFETCH(int, after);
    QFETCH(bool, refused);
    QFETCH(QString, controlName);
    QFETCH(QString, component);
    QFETCH(QString, action);

    setStart(ItemTestBed::Coil, start);
    ControlNames names;
    // The two classes look their names up in different contexts, so the wrong one would make the
    // named rows fall back to the item's path.
    names.context = kind == QLatin1String("push") ? "PushButtonItem" : "BitButton";
    if (!controlName.isEmpty())
        names.texts.insert(QStringLiteral("240_controlName"), controlName);
    QVERIFY(QCoreApplication::installTranslator(&names));
    QGraphicsObject *item = nullptr;
    if (kind == QLatin1String("push")) {
        auto *push = new Button;
        push->setGeometry(QRectF(0, 0, 120, 50));
        // With -1 no right is needed. Right 6 is refused because cleanup() empties the granted set
        // after each row.
        push->setAuthorizationId(refused ? 6 : -1);
        item = push;
    } else {
        BitButton *bit = button(false, mode, 240);
        bit->setAuthorizationId(refused ? 6 : -1);
        bit->slot_tagIdChanged(start, 0, ItemTestBed::Coil);
        item = bit;
    }
    // Only the push button is added here: button() has already added the bit button, and it must
    // not be added twice.
    if (kind == QLatin1String("push"))
        m_bed->add(item, QPointF(200, 200), 240, {});
    const QPoint centre = m_bed->viewPoint(item, item->boundingRect().center());
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    if (component.isEmpty()) {
        QTest::qWait(ItemTestBed::QuietMs);
        QCOMPARE(m_bed->serverWord(ItemTestBed::Coil), start);
        QVERIFY(m_bed->records().records.isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_bed->records().records.size(), 1, ItemTestBed::WaitMs);
        QCOMPARE(m_bed->records().records.first().component, component);
        QCOMPARE(m_bed->records().records.first().action, action);
    }
    // The write has landed before the next row sets its start.
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Coil), after, ItemTestBed::WaitMs);
    // The translator is a local object, so it is taken out before it goes; the next row installs
    // one with its own name and context.
    QCoreApplication::removeTranslator(&names);
}

// ---- the button deleted meanwhile -----------------------------------------------------------

void tst_Buttons::deletedWhileAsking_data()
{
    QTest::addColumn<QString>("asking");
    QTest::newRow("confirmation") << "confirmation";
    QTest::newRow("hold delay") << "hold delay";
    QTest::newRow("logon") << "logon";
}

void tst_Buttons::deletedWhileAsking()
{
    QFETCH(QString, asking);
    setStart(ItemTestBed::Coil, 0);
    // QPointer turns null when the button is deleted, which lets the checks after the press see
    // that the deletion really happened.
    QPointer<BitButton> item = button(false, BitButton::Set);
    QTimer screenSwitch;
    screenSwitch.setInterval(20);
    if (asking == QLatin1String("confirmation")) {
        item->setComfirmBeforeOperation(true);
        // The screen goes while the question is open; then the operator says yes.
        connect(&screenSwitch, &QTimer::timeout, this, [&] {
            // The question opens inside doPress(), so the timer looks for it every 20 ms and does
            // nothing until it is there.
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before the delete, so that no further tick acts on the button. The box is
            // still used after the delete, so this step depends on the dialog outliving the button
            // that opened it.
            screenSwitch.stop();
            delete item.data();
            box->accept();
        });
        screenSwitch.start();
    } else if (asking == QLatin1String("hold delay")) {
        item->setDelayInterval(500);
        // At 100 ms the 500 ms hold delay is still running, so the button goes in the middle of
        // it.
        QTimer::singleShot(100, this, [&] { delete item.data(); });
    } else {
        // The logon dialog, as the user model runs it, with a screen switch inside.
        item->setAuthorizationId(9);
        m_bed->users()->logonHook = [&] { delete item.data(); };
    }
    // Called directly, not through the mouse, to see the result: a press whose button has gone
    // must report false, even after a yes to the question.
    QVERIFY(!item->doPress());
    QVERIFY(item.isNull());
    // The hook refers to the local item, while the user model lives on with the bed, so it must
    // not stay set after this function.
    m_bed->users()->logonHook = nullptr;
    QTest::qWait(ItemTestBed::QuietMs);
    QVERIFY(callsFor(ItemTestBed::Coil).isEmpty());
    QCOMPARE(m_bed->serverWord(ItemTestBed::Coil), 0);
}

void tst_Buttons::deletedWithPulsePending()
{
    setStart(ItemTestBed::Coil, 0);
    QPointer<BitButton> item = button(false, BitButton::MomentaryOn, 220);
    // Long enough that the reverse write is still pending when the button is deleted; the 0 on the
    // server then comes from the deletion and not from the timer.
    item->setMiniTimePress(5000);
    click(item);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Coil), 1, ItemTestBed::WaitMs);
    QCOMPARE(item->pendingMomentaryTag(), int(ItemTestBed::Coil));
    // A screen switch before the pulse ends: the bit must not stay set.
    delete item.data();
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Coil), 0, ItemTestBed::WaitMs);
    QCOMPARE(callsFor(ItemTestBed::Coil).size(), 2);
    QCOMPARE(callsFor(ItemTestBed::Coil).last().value.toInt(), 0);
    // ... and the write is recorded as the pulse's end.
    QCOMPARE(m_bed->records().records.size(), 2);
    QCOMPARE(m_bed->records().records.last().component, QStringLiteral("Screen1/item220"));
}

void tst_Buttons::deletedAfterItsAnimationsFinished()
{
    setStart(ItemTestBed::Coil, 0);
    BitButton *first = button(false, BitButton::Set, 230);
    first->setAnimated(true);
    click(first);
    // One press animation serves all buttons and keeps its item after it has finished, so a
    // deleted button has to be taken out of it.
    QGraphicsItemAnimation *pressAnimation = BitButton::sharedPressAnimation();
    QVERIFY(pressAnimation);
    QTRY_VERIFY(pressAnimation->timeLine()->state() == QTimeLine::NotRunning);
    QTest::qWait(300);   // the release animation ends too
    QCOMPARE(pressAnimation->item(), static_cast<QGraphicsItem *>(first));
    delete first;
    // Checked before the second button is made, since a new object may get the address of the
    // deleted one and the comparison would then mean nothing.
    QVERIFY(pressAnimation->item() != static_cast<QGraphicsItem *>(first));

    // The next press of another button drives the shared animations again (under ASan:
    // nothing touches the deleted button).
    BitButton *second = button(false, BitButton::Reset, 231);
    second->setAnimated(true);
    click(second);
    QCOMPARE(pressAnimation->item(), static_cast<QGraphicsItem *>(second));
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Coil), 0, ItemTestBed::WaitMs);
    QTest::qWait(300);
    // Press and release animations together must leave the button at its normal size.
    QCOMPARE(second->scale(), 1.0);
}

// The .moc include below is needed because the class with Q_OBJECT is defined in a source file,
// not in a header.
QTEST_MAIN(tst_Buttons)
#include "tst_Buttons.moc"
