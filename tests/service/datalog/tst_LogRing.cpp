/*
 * Checks the row arithmetic of log rings, the gate that holds passes back under load, and the
 * binary form of the log configuration. Table-driven slots take their rows from the _data slot of
 * the same name, and Qt Test runs them once per row. Ring and gate cases carry one object through
 * a series of calls, so the order of the steps matters. The configuration cases encode records in
 * memory, join or cut the bytes and read them back, without touching the disk.
 */
#include "LogPassGate.h"
#include "LogRing.h"
#include "LogConfigFile.h"
#include "StreamVersion.h"

#include <QtTest>

namespace {

// A QVariant holding a string list whose count claims far more elements than
// any file holds: Qt's own reader reserves them all and throws.
QByteArray hugeStringList()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // A streamed QVariant starts with its type id and a null flag, then comes the payload. Here
    // the payload is just the count, 536870912, with no strings behind it.
    out << quint32(QMetaType::QStringList) << qint8(0) << quint32(0x20000000);
    return bytes;
}

QByteArray variantBytes(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The version must be set before the value goes out, since the layout of a QVariant depends on
    // it. hugeStringList() sets the same one, so the pieces can be joined into one stream.
    setProjectStreamVersion(out);
    out << value;
    return bytes;
}

} // namespace

// Ring arithmetic of the log writers and the hold-back of timed passes.
class tst_LogRing : public QObject
{
    Q_OBJECT

private slots:
    void rowSequence_data();
    void rowSequence();
    void warnThreshold_data();
    void warnThreshold();
    void gate_data();
    void gate();
    void configRoundTrip();
    void truncatedConfigKeepsWholeRecords();
    void damagedConfigIsRefused_data();
    void damagedConfigIsRefused();
};

// Each row: a list of steps "I<pos>", "U<pos>", "R" (refused), with "!" for an
// overflow notice and "w" when the fill threshold is reached; then the final ring.
void tst_LogRing::rowSequence_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<int>("warnPercent");
    QTest::addColumn<QList<int>>("start");   // L, C, S, O
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("end");

    // Four writes into three rows: LineCount stops at 3, CurrPos is back at 1, and OldPos has
    // climbed from -1 to 3.
    QTest::newRow("ring M=3 wraps to 1") << 2 << false << 3 << 0 << QList<int>{ 0, 0, 0, -1 }
                                         << QStringList{ "I1", "I2", "I3", "U1" } << QList<int>{ 3, 1, 0, 3 };
    QTest::newRow("ring, any mode above 1") << 7 << false << 2 << 0 << QList<int>{ 0, 0, 0, -1 }
                                            << QStringList{ "I1", "I2", "U1", "U2" } << QList<int>{ 2, 2, 0, 2 };
    // SeqNum equal to maxRows turns even the first write into an update, although OldPos is still
    // -1 and stays there.
    QTest::newRow("ring with SeqNum at size only updates") << 2 << false << 3 << 0 << QList<int>{ 0, 0, 3, -1 }
                                                           << QStringList{ "U1", "U2" } << QList<int>{ 2, 2, 3, -1 };
    QTest::newRow("stop mode 0, M=2: third row refused with notice")
        << 0 << false << 2 << 0 << QList<int>{ 0, 0, 0, -1 } << QStringList{ "I1", "I2", "R!" }
        << QList<int>{ 2, 2, 0, 1 };
    // Same size and mode as the case before, but the alarm flag moves the notice from the first
    // refused row to the write that fills the log.
    QTest::newRow("alarm mode 0, M=2: notice with the filling write, then silent")
        << 0 << true << 2 << 0 << QList<int>{ 0, 0, 0, -1 } << QStringList{ "I1", "I2!", "R" }
        << QList<int>{ 2, 2, 0, 1 };
    // 50% of 3 is 1.5, rounded up to 2, so positions 2 and 3 carry "w". The refused fourth row
    // brings the notice but no "w".
    QTest::newRow("mode 1, 50% of 3: rows 2 and 3 reach the threshold")
        << 1 << false << 3 << 50 << QList<int>{ 0, 0, 0, -1 } << QStringList{ "I1", "I2w", "I3w", "R!" }
        << QList<int>{ 3, 3, 0, 2 };
    // LineCount and CurrPos start at 0 here as in the next case; OldPos alone decides. At 99,
    // positions 1 and 2 count as existing rows and are updated, while at -1 position 1 has to be
    // inserted.
    QTest::newRow("after a clear of 100 rows the next row updates position 1")
        << 0 << false << 200 << 0 << QList<int>{ 0, 0, 0, 99 } << QStringList{ "U1", "U2" }
        << QList<int>{ 2, 2, 0, 99 };
    QTest::newRow("after an alarm-view reset the next row is inserted")
        << 0 << true << 5 << 0 << QList<int>{ 0, 0, 0, -1 } << QStringList{ "I1" } << QList<int>{ 1, 1, 0, 0 };
}

void tst_LogRing::rowSequence()
{
    QFETCH(int, mode);
    QFETCH(bool, alarm);
    QFETCH(int, maxRows);
    QFETCH(int, warnPercent);
    QFETCH(QList<int>, start);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, end);

    ST_LOGGINGINFO ring;
    ring.LineCount = start[0];
    ring.CurrPos = start[1];
    ring.SeqNum = start[2];
    ring.OldPos = start[3];
    // next() changes the ring in place, so each step starts from the state the previous one left.
    // A mismatch leaves the slot at once, and the final ring is compared only when all steps
    // agreed.
    for (const QString &expected : steps) {
        const LogRing::Step step = LogRing::next(ring, mode, alarm, maxRows, warnPercent);
        QString got = step.action == LogRing::Insert ? QStringLiteral("I%1").arg(step.position)
            : step.action == LogRing::Update         ? QStringLiteral("U%1").arg(step.position)
                                                     : QStringLiteral("R");
        // The suffixes are added in a fixed order, so a step with both would have to be written
        // "I2w!" in the table.
        if (step.reachedWarn)
            got += QLatin1Char('w');
        if (step.overflow)
            got += QLatin1Char('!');
        QCOMPARE(got, expected);
    }
    // The extra parentheses keep the preprocessor from taking the commas inside the braces as
    // macro argument separators.
    QCOMPARE((QList<int>{ ring.LineCount, ring.CurrPos, ring.SeqNum, ring.OldPos }), end);
}

void tst_LogRing::warnThreshold_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<int>("threshold");
    // The threshold is a row count rounded up: 1.5 gives 2, and 1% of one row gives 1 instead of
    // 0. Only 0% yields 0 here.
    QTest::newRow("50% of 3 rounds up") << 50 << 3 << 2;
    QTest::newRow("exact") << 80 << 100 << 80;
    QTest::newRow("1% of 1") << 1 << 1 << 1;
    QTest::newRow("0%") << 0 << 10 << 0;
}

void tst_LogRing::warnThreshold()
{
    QFETCH(int, percent);
    QFETCH(int, maxRows);
    QFETCH(int, threshold);
    QCOMPARE(LogRing::warnThreshold(percent, maxRows), threshold);
}

void tst_LogRing::gate_data()
{
    QTest::addColumn<int>("normalTicks");    // ticks without a limit first
    QTest::addColumn<int>("limitedTicks");   // then ticks under the limit at load 95
    QTest::addColumn<int>("passes");         // passes among the limited ticks
    QTest::addColumn<int>("firstForcedTick");
    QTest::newRow("the 25th held tick forces a pass") << 0 << 25 << 1 << 25;
    // -1 is the starting value of "first" in gate(), so it means that no limited tick passed.
    QTest::newRow("24 held ticks: none") << 0 << 24 << 0 << -1;
    // Days of normal load must not build up credit: the account stays at 0.
    QTest::newRow("no credit from normal load") << 100000 << 25 << 1 << 25;
    // The second pass needs another full run of held ticks, so a forced pass must use up what had
    // built up.
    QTest::newRow("50 held ticks: two passes") << 0 << 50 << 2 << 25;
}

void tst_LogRing::gate()
{
    QFETCH(int, normalTicks);
    QFETCH(int, limitedTicks);
    QFETCH(int, passes);
    QFETCH(int, firstForcedTick);
    LogPassGate gate;
    // Without the limit every tick must pass at once. With normalTicks at 0 the loop is skipped,
    // and the account check covers a fresh gate.
    for (int i = 0; i < normalTicks; ++i)
        QVERIFY(gate.tick(false, 10, 5000));
    QCOMPARE(gate.account(), 0);
    int woken = 0;
    int first = -1;
    // Counting from 1 makes "first" the number of the held tick, as the table gives it.
    for (int i = 1; i <= limitedTicks; ++i) {
        if (gate.tick(true, 95, 5000)) {
            ++woken;
            if (first < 0)
                first = i;
        }
    }
    QCOMPARE(woken, passes);
    QCOMPARE(first, firstForcedTick);
    // Under the limit but at a low load the pass is not held back.
    QVERIFY(gate.tick(true, 50, 5000));
}

void tst_LogRing::configRoundTrip()
{
    LogConfig d;
    d.id = 4;
    d.name = QStringLiteral("Temperatur Ä");
    d.maxRows = 1000;
    d.location = QStringLiteral("2");
    d.mode = 1;
    d.warnPercent = 80;
    d.enabled = true;
    d.keep = true;
    LogConfig a = d;
    // The alarm record differs from the data record in storeText and mode, so mixing up the two
    // halves of the file would show in the checks below.
    a.storeText = true;
    a.mode = 0;
    const QByteArray file = LogConfigFile::join(LogConfigFile::writeDataLogs({ d }), LogConfigFile::writeAlarmLogs({ a }));
    QByteArray data, alarm;
    QVERIFY(LogConfigFile::split(file, &data, &alarm));
    const QVector<LogConfig> ds = LogConfigFile::readDataLogs(data);
    const QVector<LogConfig> as = LogConfigFile::readAlarmLogs(alarm);
    QCOMPARE(ds.size(), 1);
    QCOMPARE(as.size(), 1);
    QCOMPARE(ds[0].name, d.name);
    QCOMPARE(ds[0].locationNumber(), 2);
    QCOMPARE(int(ds[0].mode), 1);
    QCOMPARE(ds[0].warnPercent, 80);
    QVERIFY(as[0].storeText);
    QCOMPARE(int(as[0].mode), 0);
    // keep was set on the data record and copied, so this shows that the alarm log format carries
    // it too.
    QVERIFY(as[0].keep);
}

void tst_LogRing::truncatedConfigKeepsWholeRecords()
{
    LogConfig d;
    d.id = 1;
    d.name = QStringLiteral("a");
    d.location = QStringLiteral("0");
    const QByteArray two = LogConfigFile::writeDataLogs({ d, d });
    // Cutting three bytes damages just the second record; the first must still be returned.
    QCOMPARE(LogConfigFile::readDataLogs(two.left(two.size() - 3)).size(), 1);
    QByteArray data, alarm;
    // Two bytes are too few even for the four-byte type id of a QVariant. The explicit length is
    // needed because a C string would end at the first zero.
    QVERIFY(!LogConfigFile::split(QByteArray("\x00\x00", 2), &data, &alarm));
}

void tst_LogRing::damagedConfigIsRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    // A well-formed value to pair with the damaged one. Placing it first or second makes sure that
    // split() checks both halves, not just the one it reads first.
    const QByteArray logs = variantBytes(QVariant(QByteArray("logs")));
    QTest::newRow("data logs claim 0x20000000 texts") << hugeStringList() + logs;
    QTest::newRow("alarm logs claim 0x20000000 texts") << logs + hugeStringList();
    QTest::newRow("second value missing") << logs;
}

// A damaged ":/log.dat" is refused; it must not end the runtime.
void tst_LogRing::damagedConfigIsRefused()
{
    QFETCH(QByteArray, file);
    QByteArray data, alarm;
    // An exception escaping from split() would not count as a refusal: the reader's throw has to
    // end up as a plain false.
    QVERIFY(!LogConfigFile::split(file, &data, &alarm));
}

QTEST_GUILESS_MAIN(tst_LogRing)
#include "tst_LogRing.moc"
