/*
 * Feeds tag reports into the relay objects and checks which signals come out, then lets the event
 * wiring connect relays to a recorder standing in for the main window. A report passes through
 * relay(), which sends an update each time and adds the change and edge signals only when events
 * are enabled; the wiring switches those on for tags named in its records. Each called slot of the
 * recorder leaves a line of text, so both the order and the arguments can be compared. The last
 * test checks when a hot key asks the user model for a right.
 */
#include "EventWiring.h"
#include "JobObj.h"
#include "KeyObj.h"
#include "TagObj.h"
#include "UserModel.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// One report of the tag service: value, state, the link state beside them.
struct Report
{
    QVariant value;
    int state;
    // Live by default, so rows that are not about the link can leave it out.
    TagLinkState link = TagLinkState::Live;
};

// The main window as the event wiring sees it: records the slots called.
class SlotRecorder : public QObject
{
    Q_OBJECT

public:
    // One entry per call in order of arrival, shared by all slots.
    QStringList calls;

public slots:
    void execScript(const QString &text) { calls << "execScript(" + text + ")"; }
    void SetBit(const QString &argument) { calls << "SetBit(" + argument + ")"; }
    void ActivatePreviousScreen() { calls << "ActivatePreviousScreen()"; }
    // How a screen item takes a bound tag's value.
    void slot_tagIdChanged(QVariant value, int state, int tagId)
    {
        calls << QStringLiteral("item(%1,%2,%3)").arg(value.toString()).arg(state).arg(tagId);
    }
};

} // namespace

// Lets a QVariant hold the list, which the data column and QFETCH need.
Q_DECLARE_METATYPE(QList<Report>)

class tst_Relays : public QObject
{
    Q_OBJECT

private slots:
    void tagEdges_data();
    void tagEdges();
    void updateCarriesStateIdAndBytes();
    void wiring();
    void hotKeyWithoutRightNeedsNoUser();
};

// Each row is played into a new tag. The first live report has nothing to compare with, so it
// gives no valueChanged, though it may give an edge.
void tst_Relays::tagEdges_data()
{
    QTest::addColumn<bool>("isBit");
    QTest::addColumn<bool>("events");
    QTest::addColumn<QList<Report>>("reports");
    QTest::addColumn<QStringList>("expected");   // edge signals in order, "|" between reports

    // In the bit rows true goes with overflow and false with underflow.
    QTest::newRow("bit, first state 3 true, then 0 false")
        << true << true << QList<Report>{ { true, 3 }, { false, 0 } }
        << QStringList{ "overflow", "|", "valueChanged", "underflow" };
    // 120 enters state 1 and gives overflow; 130 is a new value in the same state, so only
    // valueChanged follows.
    QTest::newRow("numeric 0, 1, 1 again")
        << false << true << QList<Report>{ { 5, 0 }, { 120, 1 }, { 130, 1 } }
        << QStringList{ "|", "valueChanged", "overflow", "|", "valueChanged" };
    // States 4 and 5 give just the edge, overflow and underflow, without valueChanged although the
    // value differs.
    QTest::newRow("numeric below, second check above")
        << false << true << QList<Report>{ { 5, 0 }, { -3, 2 }, { 99, 4 }, { 1, 5 } }
        << QStringList{ "|", "valueChanged", "underflow", "|", "overflow", "|", "underflow" };
    // The value stays true, so the later state 3 brings no second overflow.
    QTest::newRow("bit first report in range: only its state")
        << true << true << QList<Report>{ { true, 0 }, { true, 3 } } << QStringList{ "overflow", "|" };
    // State 1 would be an overflow on a live link; offline it gives no edge.
    QTest::newRow("offline") << false << true
                             << QList<Report>{ { "#####", 1, TagLinkState::Offline }, { "#####", 0, TagLinkState::Offline } }
                             << QStringList{ "|" };
    // The unread report does not count as the first one: the live true after it still gives
    // overflow and no valueChanged.
    QTest::newRow("not read yet")
        << true << true << QList<Report>{ { "#####", 3, TagLinkState::NotRead }, { true, 3 } } << QStringList{ "|", "overflow" };
    // A text tag that holds the very text a lost link shows is live.
    QTest::newRow("live text \"#####\"") << false << true << QList<Report>{ { "pump", 0 }, { "#####", 0 } }
                                         << QStringList{ "|", "valueChanged" };
    QTest::newRow("events off") << true << false << QList<Report>{ { true, 3 }, { false, 0 }, { 9, 1 } }
                                << QStringList{ "|", "|" };
}

void tst_Relays::tagEdges()
{
    QFETCH(bool, isBit);
    QFETCH(bool, events);
    QFETCH(QList<Report>, reports);
    QFETCH(QStringList, expected);
    TagObj tag;
    tag.setEventsEnabled(events);
    QStringList seen;
    connect(&tag, &TagObj::valueChanged, [&seen] { seen << "valueChanged"; });
    connect(&tag, &TagObj::overflow, [&seen] { seen << "overflow"; });
    connect(&tag, &TagObj::underflow, [&seen] { seen << "underflow"; });
    // The SIGNAL text picks the form with four arguments, as update can also be connected with
    // fewer.
    QSignalSpy updates(&tag, SIGNAL(update(QVariant, int, int, QByteArray)));
    for (int i = 0; i < reports.size(); ++i) {
        // The bar goes in before every report but the first, so each signal can be matched to the
        // report that caused it.
        if (i > 0)
            seen << "|";
        tag.relay(7, reports.at(i).value, reports.at(i).state, reports.at(i).link, isBit, QByteArray());
        // A tag not read yet is not offline; only the Offline link state counts.
        QCOMPARE(tag.isOffline(), reports.at(i).link == TagLinkState::Offline);
    }
    QCOMPARE(seen, expected);
    // Updates are sent for every report, also when offline or with events off.
    QCOMPARE(updates.count(), reports.size());
}

void tst_Relays::updateCarriesStateIdAndBytes()
{
    TagObj tag;
    QSignalSpy full(&tag, SIGNAL(update(QVariant, int, int, QByteArray)));
    QSignalSpy short2(&tag, SIGNAL(update(QVariant, int)));
    SlotRecorder item;
    QVERIFY(connect(&tag, SIGNAL(update(QVariant, int, int)), &item, SLOT(slot_tagIdChanged(QVariant, int, int))));
    // The length 2 is given because the second byte is zero; without it the array would end after
    // the first byte.
    tag.relay(42, 17, 3, TagLinkState::Live, false, QByteArray("\x11\x00", 2));
    QCOMPARE(item.calls, QStringList{ "item(17,3,42)" });
    QCOMPARE(full.count(), 1);
    QCOMPARE(full.first(), (QList<QVariant>{ 17, 3, 42, QByteArray("\x11\x00", 2) }));
    QCOMPARE(short2.count(), 1);
    QSignalSpy state(&tag, &TagObj::updateState);
    tag.emitUpdateState(0x10003);
    // The combined number must arrive unchanged, with the bits above the low word intact.
    QCOMPARE(state.first().first().toInt(), 0x10003);
}

// Of six records the first, third and fourth can be connected, hence the result 3. "script_Mix"
// with argument "3" ends up as execScript("Mix,3").
void tst_Relays::wiring()
{
    TagObj tagWithRecord;
    TagObj tagWithoutRecord;
    JobObj job;
    SlotRecorder window;
    const QList<EventConnectionRecord> records{
        { -2, 1, "valueChanged()", "script_Mix", "3" },
        { -2, 2, "noSuchSignal()", "SetBit", "12" },            // fails, events still on
        { -1, 5, "triggered()", "SetBit", "40,1" },
        { -1, 5, "triggered()", "ActivatePreviousScreen", "" },
        { -3, 1, "activated()", "SetBit", "1" },                 // no such relay
        { 4, 1, "valueChanged()", "SetBit", "1" },               // no such kind
    };
    // Answers for tags (kind -2) and for the job (kind -1, id 5). Null means there is no such
    // relay, and the wiring must go on with the next record.
    const auto relayOf = [&](int kind, int id) -> QObject * {
        if (kind == -2)
            return id == 1 ? &tagWithRecord : id == 2 ? &tagWithoutRecord : nullptr;
        return kind == -1 && id == 5 ? &job : nullptr;
    };
    // Both warnings must really come: Qt Test fails a function whose announced message does not
    // appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such signal"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("event connection not made"));
    QCOMPARE(EventWiring::wire(records, relayOf, &window), 3);
    QVERIFY(tagWithRecord.eventsEnabled());
    QVERIFY(tagWithoutRecord.eventsEnabled());

    // The first report only sets the value to compare with; the second, 6 after 5, gives the
    // single script call expected.
    tagWithRecord.relay(1, 5, 0, TagLinkState::Live, false, QByteArray());
    tagWithRecord.relay(1, 6, 0, TagLinkState::Live, false, QByteArray());   // valueChanged()
    // One trigger reaches both connected slots, in the order of their records.
    job.trigger();
    QCOMPARE(window.calls, (QStringList{ "execScript(Mix,3)", "SetBit(40,1)", "ActivatePreviousScreen()" }));
}

namespace {

// Nobody is logged on: every right is refused; notes whether the logon was offered.
class NobodyLoggedOn : public UserModel
{
public:
    // Keeps the askLogon flag of each query, so the list also tells how often the model was asked.
    QList<bool> offers;
    bool checkAuthority(int, bool askLogon) override
    {
        offers.append(askLogon);
        return false;
    }
};

} // namespace

void tst_Relays::hotKeyWithoutRightNeedsNoUser()
{
    auto *users = new NobodyLoggedOn;
    UserModel::installInstance(users);   // owned by the model's instance slot
    KeyObj key;
    // Without an authorization id the key is allowed at once.
    QVERIFY(key.isAuthorized());
    QVERIFY(users->offers.isEmpty());   // no right asked: the model is not asked
    key.setAuthorizationId(3);
    QVERIFY(!key.isAuthorized());
    QCOMPARE(users->offers, QList<bool>{ true });   // a hot key offers the logon
    // "users" points to a deleted object from here on and must not be used again. The key still
    // has to work with no model installed.
    UserModel::installInstance(nullptr);   // deletes it
    key.setScreenId(4);
    QCOMPARE(key.screenId(), 4);
}

QTEST_GUILESS_MAIN(tst_Relays)
#include "tst_Relays.moc"
