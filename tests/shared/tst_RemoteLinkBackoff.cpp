#include "RemoteLinkBackoff.h"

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
        QCOMPARE(backoff.nextDelayMs(), delays.at(i));
        QCOMPARE(backoff.refusals(), i + 1);
    }
    // A server refusing for days never overflows the pause.
    for (int i = 0; i < 100000; ++i)
        backoff.nextDelayMs();
    QCOMPARE(backoff.nextDelayMs(), delays.last());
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
    QCOMPARE(backoff.nextDelayMs(), RemoteLinkBackoff::kFirstMs);
}

QTEST_GUILESS_MAIN(tst_RemoteLinkBackoff)
#include "tst_RemoteLinkBackoff.moc"
