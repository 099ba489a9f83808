// The monitor-id engine against the tag controller simulator: lists of two or more read
// by tag monitor then memory read, one by Read Tag, lists cut by the monitor bytes, and
// a monitor reply that does not fit its list ending the wait at once.
#include "EipSimulatorPeer.h"
#include "EngineTags.h"
#include "OmronTagMonitorEip.h"

#include <QElapsedTimer>
#include <QtTest>

// Checks how the engine gathers tags into lists and what it sends to read them. addReadVar puts a
// tag in a list, returns how many tags that list now holds and can hand out its key;
// readRequestData then reads the list with that key and returns one variable per tag, in the order
// added. The simulator's request log shows which services went out. Simulator and engine are made
// anew for each test, so lists and faults don't carry over.
class tst_OmronTagMonitorEip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void twoStepsForTwoOrMore();
    void listsCutByMonitorBytes_data();
    void listsCutByMonitorBytes();
    void unfitMonitorReplyEndsWait_data();
    void unfitMonitorReplyEndsWait();

private:
    std::unique_ptr<EipSimulatorPeer> m_sim;
    std::unique_ptr<OmronTagMonitorEip> m_engine;
};

void tst_OmronTagMonitorEip::init()
{
    m_sim = std::make_unique<EipSimulatorPeer>();
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_engine = std::make_unique<OmronTagMonitorEip>();
    // The port is known only once the simulator is running, so the engine is set up after it.
    m_engine->setParameter(QStringLiteral("127.0.0.1"), m_sim->port(), 3000, 0, 0);
    QCOMPARE(m_engine->init(QStringLiteral("127.0.0.1")), 0);
    // Throws away the requests of connecting, so the tests can count exactly what a read sends.
    m_sim->requests();
}

// The engine goes first, while its peer still answers, so it can end its connection normally.
void tst_OmronTagMonitorEip::cleanup()
{
    m_engine.reset();
    m_sim.reset();
}

void tst_OmronTagMonitorEip::twoStepsForTwoOrMore()
{
    QCOMPARE(m_sim->request(QStringLiteral("set Counter 77")), QStringLiteral("ok"));
    QCOMPARE(m_sim->request(QStringLiteral("set Run 1")), QStringLiteral("ok"));
    auto counter = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32);
    auto run = engineTag(2, QStringLiteral("Run"), QStringLiteral("BOOL"), TagType_Bit);
    auto speed = engineTag(3, QStringLiteral("Speed"), QStringLiteral("REAL"), TagType_Float, 1, 500);
    int pair = 0;
    int single = 0;
    // Counter and Run share the period 100 and so one list, which grows to 1 and then 2. Speed has
    // 500 and starts a list of its own, hence 1 again.
    QCOMPARE(m_engine->addReadVar(counter.get(), true, 100, &pair), 1);
    QCOMPARE(m_engine->addReadVar(run.get(), false, 100), 2);
    QCOMPARE(m_engine->addReadVar(speed.get(), false, 500, &single), 1);

    QList<CVariable> list;
    QCOMPARE(m_engine->readRequestData(list, pair), 1);
    // 77 is 0x4d, delivered as the tag's raw little-endian bytes; the BOOL comes as a single byte.
    QCOMPARE(list.at(0).getData(), QByteArray::fromHex("4d000000"));
    QCOMPARE(list.at(1).getData(), QByteArray(1, '\1'));
    QStringList log = m_sim->requests();
    // Two requests in a fixed order: the tag monitor, 56, and then the memory read, 55. A list of
    // one tag skips both and costs one Read Tag, 4c.
    QCOMPARE(log.size(), 2);
    QVERIFY2(log.at(0).startsWith(QLatin1String("56/206d/")), qPrintable(log.join(' ')));
    QVERIFY(log.at(1).startsWith(QLatin1String("55/20b8/")));

    QCOMPARE(m_engine->readRequestData(list, single), 1);
    log = m_sim->requests();
    QCOMPARE(log.size(), 1);
    QVERIFY(log.at(0).startsWith(QLatin1String("4c/")));
}

void tst_OmronTagMonitorEip::listsCutByMonitorBytes_data()
{
    QTest::addColumn<int>("nameLength");
    // The list's size after the second tag is added: 2 if it joined the first, 1 if it had to
    // start a new list.
    QTest::addColumn<int>("secondJoins");
    // Two monitor requests of p + 12 bytes: together with 16 bytes at most 1994 share a list.
    QTest::newRow("1980 bytes") << 970 << 2;
    // With p equal to the name length, 2 * (980 + 12) + 16 = 2000 exceeds 1994, while 970 gives
    // 1980 and fits.
    QTest::newRow("2000 bytes") << 980 << 1;
}

void tst_OmronTagMonitorEip::listsCutByMonitorBytes()
{
    QFETCH(int, nameLength);
    QFETCH(int, secondJoins);
    // Nothing is read in this test, so the simulator needs no tag of this name; only its length
    // counts. The ids keep the two tags apart.
    const QString name = QString(nameLength, QLatin1Char('A'));
    auto first = engineTag(1, name, QStringLiteral("DINT"), TagType_Int32);
    auto second = engineTag(2, name, QStringLiteral("DINT"), TagType_Int32);
    QCOMPARE(m_engine->addReadVar(first.get(), true, 100), 1);
    QCOMPARE(m_engine->addReadVar(second.get(), false, 100), secondJoins);
}

// Covers two ways for the monitor step to fail: a reply with the wrong number of items, reported
// as 301, and a name the controller rejects, reported with its status 5.
void tst_OmronTagMonitorEip::unfitMonitorReplyEndsWait_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<int>("error");
    QTest::newRow("one item fewer") << "bad-count" << "Run" << 301;
    QTest::newRow("a name unknown") << "" << "Missing" << 5;
}

void tst_OmronTagMonitorEip::unfitMonitorReplyEndsWait()
{
    QFETCH(QString, fault);
    QFETCH(QString, secondName);
    QFETCH(int, error);
    // An empty fault means the simulator stays healthy and the unknown name alone causes the
    // failure.
    if (!fault.isEmpty())
        QCOMPARE(m_sim->request(fault), QStringLiteral("ok"));
    auto counter = engineTag(1, QStringLiteral("Counter"), QStringLiteral("DINT"), TagType_Int32);
    auto second = engineTag(2, secondName, QStringLiteral("BOOL"), TagType_Bit);
    int key = 0;
    m_engine->addReadVar(counter.get(), true, 100, &key);
    m_engine->addReadVar(second.get(), false, 100);
    QList<CVariable> list;
    QElapsedTimer clock;
    clock.start();
    // The call returns 1 for a failed read as well; the failure shows only in each variable's
    // error code.
    QCOMPARE(m_engine->readRequestData(list, key), 1);
    // The time limit shows that an unusable reply ends the read at once instead of leaving it
    // waiting for a better one.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(list.size(), 2);
    // Both variables are marked refreshed and carry the error, Counter included: the list is read
    // as one, so a single bad name fails its neighbours too. qAsConst keeps the loop from
    // detaching the list.
    for (const CVariable &var : qAsConst(list)) {
        QVERIFY(var.isRefreshed());
        QCOMPARE(var.getErrorCode(), error);
    }
    // No memory read went out.
    QCOMPARE(EipSimulatorPeer::ofService(m_sim->requests(), QStringLiteral("55")).size(), 0);
}

QTEST_GUILESS_MAIN(tst_OmronTagMonitorEip)
#include "tst_OmronTagMonitorEip.moc"
