#include "RemoteLinkBackoff.h"

#include <algorithm>

#include <QtTest>

// The pause of a remote link before it asks a refusing server again.
class tst_RemoteLinkBackoff : public QObject
{
    Q_OBJECT

private slots:
    void pauses_data();
    void pauses();
    void attemptsInTwoMinutes();
    void successStartsAgain();
    void jitter();
};

void tst_RemoteLinkBackoff::pauses_data()
{
    QTest::addColumn<int>("firstMs");
    QTest::addColumn<int>("ceilingMs");
    QTest::addColumn<QList<int>>("delays");
    QTest::newRow("1 s doubling to a minute")
        << 1000 << 60000 << QList<int>{ 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000 };
    QTest::newRow("mail: 10 s doubling to a minute") << 10000 << 60000 << QList<int>{ 10000, 20000, 40000, 60000, 60000 };
    QTest::newRow("a ceiling below the first pause") << 5000 << 1000 << QList<int>{ 5000, 5000 };
}

void tst_RemoteLinkBackoff::pauses()
{
    QFETCH(int, firstMs);
    QFETCH(int, ceilingMs);
    QFETCH(QList<int>, delays);
    RemoteLinkBackoff backoff(firstMs, ceilingMs);
    for (int i = 0; i < delays.size(); ++i) {
        const int delay = backoff.nextDelayMs();
        QCOMPARE(backoff.nominalDelayMs(), delays.at(i));
        QVERIFY2(delay >= delays.at(i) && delay <= delays.at(i) * 6 / 5, qPrintable(QString::number(delay)));
        QCOMPARE(backoff.currentDelayMs(), delay);
        QCOMPARE(backoff.refusals(), i + 1);
    }
    // A server refusing for days never overflows the pause.
    for (int i = 0; i < 100000; ++i)
        backoff.nextDelayMs();
    const int last = backoff.nextDelayMs();
    QCOMPARE(backoff.nominalDelayMs(), delays.last());
    QVERIFY(last >= delays.last() && last <= delays.last() * 6 / 5);
}

// A server that refuses for 2 minutes is asked at most 8 times.
void tst_RemoteLinkBackoff::attemptsInTwoMinutes()
{
    RemoteLinkBackoff backoff;
    int attempts = 0;
    for (qint64 at = 0; at <= 120000; at += backoff.nextDelayMs())
        ++attempts;
    QCOMPARE(attempts, 7);   // at 0, 1, 3, 7, 15, 31 and 63 s
}

void tst_RemoteLinkBackoff::successStartsAgain()
{
    RemoteLinkBackoff backoff;
    for (int i = 0; i < 5; ++i)
        backoff.nextDelayMs();
    backoff.reset();
    QCOMPARE(backoff.currentDelayMs(), 0);
    QCOMPARE(backoff.refusals(), 0);
    backoff.nextDelayMs();
    QCOMPARE(backoff.nominalDelayMs(), RemoteLinkBackoff::kFirstMs);
}

// Panels that were refused together by a restarting server come back spread
// over a fifth of the pause, not on the same millisecond; one seed gives one
// sequence, so a run can be repeated.
void tst_RemoteLinkBackoff::jitter()
{
    constexpr int kPanels = 50;
    QVector<int> firstRetry;
    for (int panel = 0; panel < kPanels; ++panel) {
        RemoteLinkBackoff backoff(10000, 60000, quint64(panel) * 7919 + 1);
        firstRetry.append(backoff.nextDelayMs());
    }
    std::sort(firstRetry.begin(), firstRetry.end());
    QVERIFY(firstRetry.first() >= 10000 && firstRetry.last() <= 12000);
    QVERIFY2(firstRetry.last() - firstRetry.first() >= 1000, "the pauses are not spread");
    QVERIFY2(std::unique(firstRetry.begin(), firstRetry.end()) - firstRetry.begin() > kPanels * 3 / 4,
             "many panels retry on the same millisecond");

    RemoteLinkBackoff one(1000, 60000, 42);
    RemoteLinkBackoff again(1000, 60000, 42);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(one.nextDelayMs(), again.nextDelayMs());
    // Systems' seeds differ from panel to panel.
    RemoteLinkBackoff a;
    RemoteLinkBackoff b;
    QVector<int> da, db;
    for (int i = 0; i < 6; ++i) {
        da.append(a.nextDelayMs());
        db.append(b.nextDelayMs());
    }
    QVERIFY(da != db);
}

QTEST_GUILESS_MAIN(tst_RemoteLinkBackoff)
#include "tst_RemoteLinkBackoff.moc"
