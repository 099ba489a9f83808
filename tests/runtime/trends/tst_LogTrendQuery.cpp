// Log trends read their data-log rows on the query thread: thinning, the
// newest second, cancelling, failures, summer time and a bounded stop, on
// tables written by the sqlite3 program.
#include "LogTrend.h"
#include "LogTrendColumns.h"
#include "LogTrendData.h"
#include "SqliteShell.h"
#include "TrendFixtures.h"
#include "TrendThreadHelper.h"
#include "TrendTime.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QPainter>
#include <QProcess>
#include <QSqlDatabase>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QImage>
#include <QtTest>

#include <ctime>
#include <functional>

using namespace TrendFixtures;

namespace {

const char *const kSchema =
    "create table datalog_2 (RowCount INTEGER PRIMARY KEY AUTOINCREMENT, TagName TEXT, Value TEXT,"
    " Validity INTEGER, DateTime TEXT, ValId INTEGER);";

QString rowsSql(const QList<QPair<QString, double>> &rows, int valId = 7)
{
    QString sql;
    for (const auto &row : rows) {
        sql += QStringLiteral("insert into datalog_2 (TagName, Value, Validity, DateTime, ValId) values"
                              " ('Ramp', '%1', 1, '%2', %3);")
                   .arg(row.second)
                   .arg(row.first)
                   .arg(valId);
    }
    return sql;
}

QString stamp(const QDateTime &t)
{
    return t.toString(TrendTime::kFormat);
}

QList<qint64> fetchedTimes(LogTrend *trend)
{
    QMutexLocker lock(&trend->data().mutex);
    return trend->data().fetchedTimes;
}

QList<double> fetchedValues(LogTrend *trend)
{
    QMutexLocker lock(&trend->data().mutex);
    return trend->data().fetchedValues;
}

// Python's own reading of a local time text as seconds since the epoch.
qint64 pythonSeconds(const QString &text)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 { QStringLiteral("-c"),
                   QStringLiteral("import datetime,sys;print(int(datetime.datetime.strptime(sys.argv[1],"
                                  "'%Y-%m-%d %H:%M:%S.%f').timestamp()))"),
                   text });
    python.waitForFinished(20000);
    return python.readAllStandardOutput().trimmed().toLongLong();
}

} // namespace

class TestLogTrendQuery : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_db;
    QDateTime m_base;

    LogTrend *logTrendOf(Bed &bed, int points)
    {
        bed.tags->logFiles.insert(2, m_db);
        auto *trend = static_cast<LogTrend *>(bed.manager->trends().at(0));
        trend->setGeometry(true, 0, 400, 0, points, 1, 200, 400.0 / points);
        trend->data().cancel = false;
        return trend;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        static int n = 0;
        m_db = m_dir.filePath(QStringLiteral("log%1.db").arg(++n));
        QCOMPARE(sqliteQuery(m_db, QLatin1String(kSchema)), QString());
        m_base = QDateTime(QDate(2026, 1, 10), QTime(8, 0, 0));
    }

    void thinsTheRowsEvenly()
    {
        QList<QPair<QString, double>> rows;
        for (int i = 0; i < 10; ++i)
            rows.append({ stamp(m_base.addSecs(i)), i * 1.5 });
        rows.append({ stamp(m_base.addSecs(3)), 99 });   // another tag's row
        QCOMPARE(sqliteQuery(m_db, rowsSql(rows.mid(0, 10)) + rowsSql(rows.mid(10), 8)), QString());
        Bed bed({ logRecord(7, 2) });
        LogTrend *trend = logTrendOf(bed, 4);
        {
            QMutexLocker lock(&trend->data().mutex);
            trend->data().newestFetched = m_base.toSecsSinceEpoch() - 1;
        }
        trend->query(stamp(m_base.addSecs(20)));
        QCOMPARE(int(trend->data().state), int(LogTrendData::Data));
        const qint64 t0 = m_base.toSecsSinceEpoch();
        QCOMPARE(fetchedTimes(trend), QList<qint64>({ t0, t0 + 3, t0 + 6, t0 + 9 }));
        QCOMPARE(fetchedValues(trend), QList<double>({ 0, 4.5, 9, 13.5 }));

        // The next query starts in the newest fetched second and skips its rows.
        QCOMPARE(sqliteQuery(m_db, rowsSql({ { stamp(m_base.addMSecs(9500)), 50 },
                                             { stamp(m_base.addSecs(10)), 60 } })),
                 QString());
        trend->query(stamp(m_base.addSecs(20)));
        QCOMPARE(fetchedValues(trend), QList<double>({ 4.5, 9, 13.5, 60 }));
    }

    void hidingEndsTheWalk()
    {
        QCOMPARE(sqliteQuery(m_db, rowsSql({ { stamp(m_base), 1 } })), QString());
        Bed bed({ logRecord(7, 2) });
        LogTrend *trend = logTrendOf(bed, 10);
        trend->setShown(false);
        trend->query(stamp(m_base.addSecs(5)));
        QCOMPARE(int(trend->data().state), int(LogTrendData::NothingNew));
        QVERIFY(fetchedTimes(trend).isEmpty());
    }

    void unknownLogFailsAndIsRetried()
    {
        FakeTrendTags tags;
        TrendThreadHelper idle;   // never started: jobs stay queued
        LogTrend trend(&tags, &idle);
        TrendRecord record = logRecord(7, 5);
        trend.read(record);
        trend.setGeometry(true, 0, 400, 0, 10, 1, 200, 40);
        trend.data().cancel = false;
        trend.query(stamp(m_base));
        QCOMPARE(int(trend.data().state), int(LogTrendData::Failed));
        // Two paints of a dirty trend queue one job.
        QImage image(400, 200, QImage::Format_ARGB32);
        for (int i = 0; i < 2; ++i) {
            trend.setDirty(true);
            QPainter painter(&image);
            trend.paint(painter, stamp(m_base.addSecs(i)), QString(), 100, 0, false);
        }
        QCOMPARE(idle.jobCount(), 1);
        idle.removeJobs(&trend);
        QCOMPARE(idle.jobCount(), 0);
    }

    void queriesRunOnTheQueryThread()
    {
        QCOMPARE(sqliteQuery(m_db, rowsSql({ { stamp(QDateTime::currentDateTime().addSecs(-2)), 5 } })), QString());
        Bed bed({ logRecord(7, 2) });
        LogTrend *trend = logTrendOf(bed, 60);
        QImage image(400, 200, QImage::Format_ARGB32);
        trend->setDirty(true);
        {
            QPainter painter(&image);
            trend->paint(painter, stamp(QDateTime::currentDateTime()), QString(), 100, 0, false);
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(trend->data().state), int(LogTrendData::Data), 10000);
        QCOMPARE(fetchedValues(trend), QList<double>({ 5 }));
        QCOMPARE(bed.tags->queryThreads(), QSet<QThread *>({ bed.manager->queryThread() }));
        // The next paint takes the rows over for drawing.
        trend->setDirty(true);
        {
            QPainter painter(&image);
            trend->paint(painter, stamp(QDateTime::currentDateTime()), QString(), 100, 0, false);
        }
        QCOMPARE(trend->data().drawnValues.size(), 1);
        QVERIFY(trend->data().drawnPositions.first() >= 1);
        bed.manager.reset();
        bed.tags = nullptr;
    }

    void summerTimeRowsAsPythonReadsThem()
    {
        const QStringList texts = { QStringLiteral("2026-07-01 12:00:00.250"), QStringLiteral("2026-07-01 12:00:05.000"),
                                    QStringLiteral("2026-12-01 12:00:00.000") };
        QList<QPair<QString, double>> rows;
        for (const QString &text : texts)
            rows.append({ text, 1 });
        QCOMPARE(sqliteQuery(m_db, rowsSql(rows)), QString());
        Bed bed({ logRecord(7, 2) });
        LogTrend *trend = logTrendOf(bed, 10);
        {
            QMutexLocker lock(&trend->data().mutex);
            trend->data().newestFetched = 0;
        }
        trend->query(QStringLiteral("2027-01-01 00:00:00.000"));
        QList<qint64> expected;
        for (const QString &text : texts)
            expected.append(pythonSeconds(text));
        QCOMPARE(fetchedTimes(trend), expected);
        QCOMPARE(expected.at(1) - expected.at(0), qint64(5));
    }

    void stopEndsAQueryInTime()
    {
        // Enough rows that the walk is still running when the stop comes.
        QCOMPARE(sqliteQuery(m_db, QStringLiteral(
                     "with recursive n(i) as (select 0 union all select i + 1 from n where i < 299999)"
                     " insert into datalog_2 (TagName, Value, Validity, DateTime, ValId)"
                     " select 'Ramp', i, 1, strftime('%Y-%m-%d %H:%M:%f', '2026-01-10 00:00:00', (i / 10.0) || ' seconds'), 7"
                     " from n;")),
                 QString());
        Bed bed({ logRecord(7, 2) });
        LogTrend *trend = logTrendOf(bed, 86400);
        bed.manager->queryThread()->addJob(trend, 7, QStringLiteral("2026-01-11 00:00:00.000"));
        QTRY_VERIFY_WITH_TIMEOUT(bed.manager->queryThread()->currentTrend() == trend, 10000);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(bed.manager->queryThread()->stop());
        QVERIFY2(timer.elapsed() <= 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(bed.manager->queryThread()->isFinished());
    }

    // Trends of one log queried together (two tags, two windows, and one
    // trend that already holds rows) keep what each keeps queried alone.
    void trendsQueriedTogetherKeepWhatEachKeepsAlone()
    {
        QList<QPair<QString, double>> ramp;
        QList<QPair<QString, double>> level;
        for (int i = 0; i < 120; ++i) {
            ramp.append({ stamp(m_base.addMSecs(i * 250)), double(i) });
            level.append({ stamp(m_base.addMSecs(i * 250 + 100)), 1000.0 + i });
        }
        // One transaction: 240 rows each committed alone take seconds on a busy disk.
        QCOMPARE(sqliteQuery(m_db, QStringLiteral("begin;") + rowsSql(ramp) + rowsSql(level, 8) + QStringLiteral("commit;")),
                 QString());
        const QList<TrendRecord> records { logRecord(7, 2), logRecord(8, 2), logRecord(7, 2), logRecord(8, 2) };
        const QStringList ends { stamp(m_base.addSecs(29)), stamp(m_base.addSecs(29)), stamp(m_base.addMSecs(20500)),
                                 stamp(m_base.addSecs(40)) };
        const QList<int> points { 30, 30, 12, 10 };
        const auto prepare = [&](Bed &bed, int i) {
            auto *trend = static_cast<LogTrend *>(bed.manager->trends().at(i));
            trend->setGeometry(true, 0, 400, 0, points.at(i), 1, 200, 400.0 / points.at(i));
            trend->data().cancel = false;
            if (i == 3) {
                QMutexLocker lock(&trend->data().mutex);
                trend->data().newestFetched = m_base.toSecsSinceEpoch() + 20;
                trend->data().fetchedTimes = { m_base.toSecsSinceEpoch() + 20 };
                trend->data().fetchedValues = { -1 };
            }
            return trend;
        };
        Bed alone(records);
        alone.tags->logFiles.insert(2, m_db);
        Bed together(records);
        together.tags->logFiles.insert(2, m_db);
        QList<QPair<LogTrend *, QString>> requests;
        for (int i = 0; i < records.size(); ++i) {
            prepare(alone, i)->query(ends.at(i));
            requests.append({ prepare(together, i), ends.at(i) });
        }
        LogTrend::queryAll(requests);
        for (int i = 0; i < records.size(); ++i) {
            auto *single = static_cast<LogTrend *>(alone.manager->trends().at(i));
            LogTrend *shared = requests.at(i).first;
            QVERIFY2(!fetchedTimes(single).isEmpty(), qPrintable(QString::number(i)));
            QCOMPARE(fetchedTimes(shared), fetchedTimes(single));
            QCOMPARE(fetchedValues(shared), fetchedValues(single));
            QCOMPARE(int(shared->data().state), int(LogTrendData::Data));
        }
        QCOMPARE(fetchedValues(requests.at(3).first).first(), -1.0);
    }

    // A trend laid out on a shown chart asks for its rows at its first paint;
    // the query thread's delivery repaints the chart, whose next paint takes
    // the rows without asking again. The manager's refresh never runs.
    void firstPaintQueriesAndDeliveryRepaints()
    {
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(sqliteQuery(m_db, rowsSql({ { stamp(now.addSecs(-3)), 1 }, { stamp(now.addSecs(-2)), 2 },
                                             { stamp(now.addSecs(-1)), 3 } })),
                 QString());
        Bed bed({ logRecord(7, 2) });
        bed.tags->logFiles.insert(2, m_db);
        CountingChart chart;
        bed.manager->registerChart(&chart, QPoint(3, 0));
        auto *trend = static_cast<LogTrend *>(bed.manager->trends().at(0));
        trend->setGeometry(true, 0, 400, 0, 60, 0, 200, 400.0 / 60);
        QImage image(400, 200, QImage::Format_ARGB32);
        const auto paint = [&] {
            QPainter painter(&image);
            trend->paint(painter, stamp(now), QString(), 100, 0, false);
        };
        // The query thread may take the job before this thread looks, so only
        // the delivery's repaint tells that the paint asked for the rows.
        paint();
        QTRY_VERIFY_WITH_TIMEOUT(chart.updates > 0, 10000);
        paint();
        QCOMPARE(trend->data().drawnValues, QVector<double>({ 1, 2, 3 }));
        QCOMPARE(bed.manager->queryThread()->jobCount(), 0);
        bed.manager->unregisterChart(&chart, QPoint(3, 0));
    }


    // The charts whose trends took rows in one batch repaint in the same turn
    // of the event loop: a turn apart, the later would wait a whole repaint
    // frame for the earlier.
    void chartsOfOneDeliveryRepaintTogether()
    {
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(sqliteQuery(m_db, rowsSql({ { stamp(now.addSecs(-2)), 1 }, { stamp(now.addSecs(-1)), 2 } })),
                 QString());
        TrendRecord other = logRecord(7, 2);
        other.keyLow = 4;
        Bed bed({ logRecord(7, 2), other });
        bed.tags->logFiles.insert(2, m_db);
        // The first chart repainted posts a marker; the second tells whether
        // the marker ran before its own repaint.
        bool markerRan = false;
        bool laterTurn = true;
        struct MarkingChart : CountingChart
        {
            std::function<void()> onUpdate;
            void slot_update() override
            {
                ++updates;
                onUpdate();
            }
        } first, second;
        first.onUpdate = [&] {
            if (second.updates == 0)
                QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { markerRan = true; }, Qt::QueuedConnection);
        };
        second.onUpdate = [&] { laterTurn = first.updates > 0 && markerRan; };
        MarkingChart *charts[] = { &first, &second };
        for (int i = 0; i < 2; ++i) {
            bed.manager->registerChart(charts[i], QPoint(3 + i, 0));
            auto *trend = static_cast<LogTrend *>(bed.manager->trends().at(i));
            trend->setGeometry(true, 0, 400, 0, 60, 0, 200, 400.0 / 60);
            trend->data().cancel = false;
            bed.manager->queryThread()->addJob(trend, 7, stamp(now));
        }
        QTRY_VERIFY_WITH_TIMEOUT(first.updates > 0 && second.updates > 0, 10000);
        QVERIFY(!laterTurn);
        for (int i = 0; i < 2; ++i)
            bed.manager->unregisterChart(charts[i], QPoint(3 + i, 0));
    }

    // A first time-axis query of a window much longer than the plot is wide
    // keeps, per pixel column, the column's first and last row and its lowest
    // and highest value; a window of fewer rows than pixels keeps its rows.
    void longWindowsAreSummarisedPerPixelColumn_data()
    {
        QTest::addColumn<QList<int>>("seconds");
        QTest::addColumn<bool>("summarised");
        QList<int> everySecond;
        for (int i = 0; i < 600; ++i)
            everySecond.append(i);
        QTest::newRow("a row a second") << everySecond << true;
        QTest::newRow("a row a minute") << QList<int>({ 0, 60, 120, 180, 240, 300, 360, 420, 480, 540 }) << false;
        QTest::newRow("a burst in one column") << QList<int>({ 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 590 }) << false;
    }

    void longWindowsAreSummarisedPerPixelColumn()
    {
        QFETCH(QList<int>, seconds);
        QFETCH(bool, summarised);
        const auto valueAt = [](int s) { return s == 95 ? 500.0 : s == 200 ? -300.0 : double(s % 7); };
        QList<QPair<QString, double>> rows;
        for (int s : qAsConst(seconds))
            rows.append({ stamp(m_base.addSecs(s)), valueAt(s) });
        // Another tag logged half a second later, rising.
        QList<QPair<QString, double>> others;
        for (int s : qAsConst(seconds))
            others.append({ stamp(m_base.addMSecs(s * 1000 + 500)), 1000.0 + s });
        QCOMPARE(sqliteQuery(m_db, QStringLiteral("begin;") + rowsSql(rows) + QStringLiteral("commit;")), QString());
        QCOMPARE(sqliteQuery(m_db, QStringLiteral("begin;") + rowsSql(others, 8) + QStringLiteral("commit;")), QString());
        Bed bed({ logRecord(7, 2), logRecord(8, 2) });
        bed.tags->logFiles.insert(2, m_db);
        QList<QPair<LogTrend *, QString>> requests;
        for (int i = 0; i < 2; ++i) {
            auto *trend = static_cast<LogTrend *>(bed.manager->trends().at(i));
            // 600 s on 20 pixels: columns of 30 s.
            trend->setGeometry(true, 0, 20, 0, 600, 0, 200, 20.0 / 600);
            trend->data().cancel = false;
            requests.append({ trend, stamp(m_base.addSecs(599)) });
        }
        LogTrend::queryAll(requests);
        LogTrend *trend = requests.at(0).first;
        LogTrend *other = requests.at(1).first;
        QCOMPARE(int(other->data().state), int(LogTrendData::Data));
        QCOMPARE(int(trend->data().state), int(LogTrendData::Data));
        const QList<qint64> times = fetchedTimes(trend);
        const QList<double> values = fetchedValues(trend);
        const qint64 t0 = m_base.toSecsSinceEpoch();
        if (!summarised) {
            QList<qint64> expected;
            for (int s : qAsConst(seconds))
                expected.append(t0 + s);
            QCOMPARE(times, expected);
            return;
        }
        QVERIFY(times.size() <= 4 * 20);
        QVERIFY(std::is_sorted(times.begin(), times.end()));
        QVERIFY(std::adjacent_find(times.begin(), times.end()) == times.end());
        for (int column = 0; column < 20; ++column) {
            QList<double> kept;
            QList<qint64> keptTimes;
            for (int i = 0; i < times.size(); ++i) {
                if (times.at(i) >= t0 + column * 30 && times.at(i) < t0 + column * 30 + 30) {
                    kept.append(values.at(i));
                    keptTimes.append(times.at(i));
                }
            }
            double lowest = valueAt(column * 30);
            double highest = lowest;
            for (int s = column * 30; s < column * 30 + 30; ++s) {
                lowest = qMin(lowest, valueAt(s));
                highest = qMax(highest, valueAt(s));
            }
            const QByteArray where = QByteArray::number(column);
            QVERIFY2(!kept.isEmpty(), where);
            const QList<qint64> otherTimes = fetchedTimes(other);
            const QList<double> otherValues = fetchedValues(other);
            const int firstOther = int(otherTimes.indexOf(t0 + column * 30));
            // Its row at 599.5 s lies past the window's end.
            const int lastSecond = qMin(column * 30 + 29, 598);
            const int lastOther = int(otherTimes.indexOf(t0 + lastSecond));
            QVERIFY2(firstOther >= 0 && lastOther > firstOther, where);
            QCOMPARE(otherValues.at(firstOther), 1000.0 + column * 30);
            QCOMPARE(otherValues.at(lastOther), 1000.0 + lastSecond);
            QCOMPARE(keptTimes.first(), t0 + column * 30);
            QCOMPARE(kept.first(), valueAt(column * 30));
            QCOMPARE(keptTimes.last(), t0 + column * 30 + 29);
            QCOMPARE(kept.last(), valueAt(column * 30 + 29));
            QCOMPARE(*std::min_element(kept.begin(), kept.end()), lowest);
            QCOMPARE(*std::max_element(kept.begin(), kept.end()), highest);
        }

        // Drawn, the columns join without gaps.
        QImage image(20, 200, QImage::Format_ARGB32);
        QPainter painter(&image);
        trend->paint(painter, stamp(m_base.addSecs(599)), QString(), 600, -400, false);
        QVERIFY(trend->drawnGapLimit() >= 30);
    }

    // The points between a column's first and last row stand for its
    // extremes: the ruler of a summarised series reads the row logged at its
    // own second (looked up by the query thread), never a value between two
    // points, and nothing where that second holds no row.
    void rulerOfASummarisedSeriesReadsTheLoggedRow_data()
    {
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("expected");
        // Values: the second mod 7, 500 at 95; no row at 203.
        QTest::newRow("a column's extreme") << 95 << QStringLiteral("500");
        QTest::newRow("inside a column") << 584 << QStringLiteral("3");
        QTest::newRow("a column's first row") << 90 << QStringLiteral("6");
        QTest::newRow("no row in that second") << 203 << QString();
    }

    void rulerOfASummarisedSeriesReadsTheLoggedRow()
    {
        QFETCH(int, second);
        QFETCH(QString, expected);
        QList<QPair<QString, double>> rows;
        for (int s = 0; s < 600; ++s) {
            if (s != 203)
                rows.append({ stamp(m_base.addMSecs(s * 1000 + 250)), s == 95 ? 500.0 : double(s % 7) });
        }
        QCOMPARE(sqliteQuery(m_db, QStringLiteral("begin;") + rowsSql(rows) + QStringLiteral("commit;")), QString());
        Bed bed({ logRecord(7, 2) });
        bed.tags->logFiles.insert(2, m_db);
        CountingChart chart;
        bed.manager->registerChart(&chart, QPoint(3, 0));
        auto *trend = static_cast<LogTrend *>(bed.manager->trends().at(0));
        // 600 s on 20 pixels: columns of 30 s.
        trend->setGeometry(true, 0, 20, 0, 600, 0, 200, 20.0 / 600);
        trend->data().cancel = false;
        trend->query(stamp(m_base.addSecs(599)));
        QCOMPARE(trend->data().fetchedBucket, 30);
        QImage image(20, 200, QImage::Format_ARGB32);
        const auto paintAndRead = [&] {
            QPainter painter(&image);
            trend->paint(painter, stamp(m_base.addSecs(599)), QString(), 600, -400, false);
            trend->setRulerTime(m_base.toSecsSinceEpoch() + second);
            QString text;
            trend->rulerText(1, text, true, false);
            return text;
        };
        // Not looked up yet: nothing, and the lookup is asked for.
        QCOMPARE(paintAndRead(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(chart.updates > 0, 10000);
        QCOMPARE(paintAndRead(), expected);
        QCOMPARE(trend->data().drawnBucket, 30);
        bed.manager->unregisterChart(&chart, QPoint(3, 0));
    }

    // A window of many columns is read in two halves at once, the later on a
    // partner thread over its own connection: the series is the one a single
    // reader gives.
    void aWindowReadInTwoHalvesKeepsWhatOneReaderKeeps()
    {
        // Tag 7 a ramp, tag 8 falling half a second later, a row a second.
        QCOMPARE(sqliteQuery(m_db, QStringLiteral(
                     "with recursive n(i) as (select 0 union all select i + 1 from n where i < 3599)"
                     " insert into datalog_2 (TagName, Value, Validity, DateTime, ValId)"
                     " select 'Ramp', (i * 37) % 101, 1, strftime('%Y-%m-%d %H:%M:%f', '%1', i || ' seconds'), 7 from n"
                     " union all select 'Level', 1000 - i, 1,"
                     " strftime('%Y-%m-%d %H:%M:%f', '%1', (i + 0.5) || ' seconds'), 8 from n;")
                                       .arg(m_base.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))),
                 QString());
        QVERIFY(LogTrendColumns::SplitColumns <= 200);
        const QList<TrendRecord> records { logRecord(7, 2), logRecord(8, 2) };
        Bed alone(records);
        Bed halves(records);
        QThreadPool partner;
        partner.setMaxThreadCount(1);
        QList<QPair<LogTrend *, QString>> single;
        QList<QPair<LogTrend *, QString>> split;
        for (Bed *bed : { &alone, &halves }) {
            bed->tags->logFiles.insert(2, m_db);
            for (int i = 0; i < 2; ++i) {
                auto *trend = static_cast<LogTrend *>(bed->manager->trends().at(i));
                // An hour on 200 pixels: 18 s a column, 200 columns.
                trend->setGeometry(true, 0, 200, 0, 3600, 0, 200, 200.0 / 3600);
                trend->data().cancel = false;
                (bed == &alone ? single : split).append({ trend, stamp(m_base.addSecs(3599)) });
            }
        }
        LogTrend::queryAll(single);
        LogTrend::queryAll(split, &partner);
        QVERIFY(partner.waitForDone(10000));
        for (int i = 0; i < 2; ++i) {
            LogTrend *one = single.at(i).first;
            LogTrend *two = split.at(i).first;
            QCOMPARE(int(two->data().state), int(LogTrendData::Data));
            QCOMPARE(two->data().fetchedBucket, 18);
            QVERIFY(fetchedTimes(one).size() > 400);
            QCOMPARE(fetchedTimes(two), fetchedTimes(one));
            QCOMPARE(fetchedValues(two), fetchedValues(one));
        }
    }

    // The summary finds the window's row numbers in the log's time index
    // alone (no table, no sort) and reads the rows by row number.
    void columnStatementsUseTheIndexThenRowNumbers()
    {
        QCOMPARE(sqliteQuery(m_db, QStringLiteral("create index datalog_2_index on datalog_2 (DateTime);")), QString());
        const LogTrendColumns reader(2, { 7, 8, 9 });
        const auto plan = [&](QString sql) {
            sql.replace(QLatin1String("?1"), QLatin1String("500"));
            sql.replace(QLatin1String("?2"), QStringLiteral("'%1'").arg(stamp(m_base)));
            sql.replace(QLatin1String("?3"), QStringLiteral("'%1'").arg(stamp(m_base.addSecs(30))));
            sql.replace(QLatin1String("between ? and ?"), QLatin1String("between 10 and 20"));
            return sqliteQuery(m_db, QStringLiteral("explain query plan ") + sql + QLatin1Char(';'));
        };
        for (const QString &sql : { reader.boundsStatement(), reader.countStatement(), reader.edgeStatement(false),
                                    reader.edgeStatement(true) }) {
            const QString answer = plan(sql);
            QVERIFY2(answer.contains(QLatin1String("USING COVERING INDEX datalog_2_index")), qPrintable(answer));
            QVERIFY2(!answer.contains(QLatin1String("TEMP B-TREE")), qPrintable(answer));
        }
        for (const QString &sql : { reader.statement(), reader.spanStatement() }) {
            const QString answer = plan(sql);
            QVERIFY2(!answer.contains(QLatin1String("SCAN datalog_2")), qPrintable(answer));
            QVERIFY2(!answer.contains(QLatin1String("datalog_2_index")), qPrintable(answer));
            QVERIFY2(!answer.contains(QLatin1String("TEMP B-TREE")), qPrintable(answer));
        }
    }

    // A ring log that wrapped: the newest rows sit at the lowest row numbers.
    // Whether the window crosses the wrap, lies on one side of it or the log
    // keeps no ring position, with one reader or two, the columns are those
    // the time-ordered walk of the index gives: rows of one second across the
    // wrap ordered by row number, other tags, marker rows, empty values and
    // rows outside the window left out, rows logged with the clock set back
    // found.
    void wrappedRingSummarisesAsTheTimeOrderDoes_data()
    {
        QTest::addColumn<int>("fromSecond");
        QTest::addColumn<int>("endSecond");
        QTest::addColumn<bool>("ringPosition");
        QTest::addColumn<bool>("twoReaders");
        QTest::newRow("across the wrap") << 700 << 1420 << true << false;
        QTest::newRow("across the wrap, two readers") << 650 << 1430 << true << true;
        QTest::newRow("across the wrap, no ring position") << 700 << 1420 << false << true;
        QTest::newRow("across the wrap, a row out of time order") << 700 << 1400 << true << true;
        QTest::newRow("before the wrap") << 610 << 990 << true << true;
        QTest::newRow("after the wrap") << 1000 << 1590 << true << true;
        QTest::newRow("whole log") << -10 << 1700 << true << true;
        QTest::newRow("past the newest row") << 1700 << 2500 << true << true;
        QTest::newRow("clock set back") << 290 << 1550 << true << true;
        QTest::newRow("clock set back, one reader") << 290 << 1550 << true << false;
        QTest::newRow("clock set back, against the ring") << 300 << 650 << true << true;
    }

    void wrappedRingSummarisesAsTheTimeOrderDoes()
    {
        QFETCH(int, fromSecond);
        QFETCH(int, endSecond);
        QFETCH(bool, ringPosition);
        QFETCH(bool, twoReaders);
        // 1600 rows written into a ring of 1000 as the logger does: row k at
        // row number k % 1000 + 1, so rows 1000..1599 hold numbers 1..600.
        // Rows come a second apart, three tags in turn, except that every
        // 50th row (+2) takes the second of its tag's row before: so rows
        // 999 and 1002 share a second across the wrap, the newer at the
        // lower row number. Rows 1500..1509 were logged with the clock set
        // back by 1200 s.
        const QString seconds =
            QStringLiteral("(case when k between 1500 and 1509 then k - 1200 else k - 3 * (k % 50 = 2) end)");
        QCOMPARE(sqliteQuery(m_db, QStringLiteral(
                     "create index datalog_2_index on datalog_2 (DateTime);"
                     "create table DataLogFileInfo (Id INTEGER PRIMARY KEY, RecordName INTEGER, LineCount INTEGER,"
                     " MaxCount INTEGER, CurrPos INTEGER, SeqNum INTEGER, OldPos INTEGER);"
                     "insert into DataLogFileInfo values (2, 2, 1000, 1000, %1, 1600, 1000);"
                     "with recursive n(k) as (select 0 union all select k + 1 from n where k < 1599)"
                     " insert or replace into datalog_2 (RowCount, TagName, Value, Validity, DateTime, ValId)"
                     " select k % 1000 + 1, case when k % 97 = 5 then '######' else 'T' end,"
                     " case when k % 41 = 3 then null else (k * 37) % 101 end, 1,"
                     " strftime('%Y-%m-%d %H:%M:%f', '%2', %3 || ' seconds'), 7 + k % 3 from n;")
                                       .arg(ringPosition ? 600 : 0)
                                       .arg(m_base.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), seconds)),
                 QString());
        const qint64 fromMs = m_base.addSecs(fromSecond).toMSecsSinceEpoch();
        const QString end = stamp(m_base.addSecs(endSecond));
        const qint64 stepMs = 5000;
        const int count = LogTrendColumns::columnCount(fromMs, stepMs, end);
        QVERIFY(count >= LogTrendColumns::SplitColumns);

        // The time-ordered walk the summary did before, column by column.
        std::vector<LogTrendColumns::Column> expected;
        {
            const QString table = sqliteQuery(m_db, QStringLiteral(
                "select ValId, ifnull(Value, 'null'), DateTime from datalog_2 where TagName != '######'"
                " and valId in (7,8) and DateTime >= '%1' and DateTime <= '%2' order by DateTime;")
                                                        .arg(TrendTime::format(fromMs), end));
            QVector<LogTrendColumns::Column> open(2);
            QVector<bool> valuedSeen(2, false);
            int column = 0;
            const auto hand = [&] {
                for (int tag = 0; tag < 2; ++tag) {
                    if (open[tag].count > 0)
                        expected.push_back(open[tag]);
                    open[tag] = LogTrendColumns::Column();
                    valuedSeen[tag] = false;
                }
            };
            for (const QString &line : table.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QStringList cells = line.split(QLatin1Char('|'));
                QCOMPARE(cells.size(), 3);
                const qint64 t = TrendTime::parseMs(cells.at(2));
                const int at = int((t - fromMs) / stepMs);
                if (at >= count)
                    break;
                if (at != column)
                    hand();
                column = at;
                const int tag = cells.at(0).toInt() - 7;
                LogTrendColumns::Column &c = open[tag];
                const bool valued = cells.at(1) != QLatin1String("null");
                const double value = valued ? cells.at(1).toDouble() : 0.0;
                if (valued) {
                    c.lowest = valuedSeen[tag] ? qMin(c.lowest, value) : value;
                    c.highest = valuedSeen[tag] ? qMax(c.highest, value) : value;
                    valuedSeen[tag] = true;
                }
                c.index = at;
                c.tag = tag;
                if (c.count++ == 0) {
                    c.firstTime = t / 1000;
                    c.firstValue = value;
                }
                c.lastTime = t / 1000;
                c.lastValue = value;
            }
            hand();
        }

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wrapped"));
        db.setDatabaseName(m_db);
        QVERIFY(db.open());
        QThreadPool partner;
        partner.setMaxThreadCount(1);
        std::vector<LogTrendColumns::Column> columns;
        const bool read = LogTrendColumns(2, { 7, 8 }).readAll(db, twoReaders ? &partner : nullptr,
                                                               [db] { return db; }, fromMs, stepMs, end, columns,
                                                               [] { return false; });
        QVERIFY(partner.waitForDone(10000));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("wrapped"));
        QVERIFY(read);
        QCOMPARE(int(columns.size()), int(expected.size()));
        for (size_t i = 0; i < columns.size(); ++i) {
            const LogTrendColumns::Column &a = columns[i];
            const LogTrendColumns::Column &e = expected[i];
            const QString where = QStringLiteral("column %1 tag %2").arg(e.index).arg(e.tag);
            QVERIFY2(a.index == e.index && a.tag == e.tag && a.count == e.count, qPrintable(where));
            QVERIFY2(a.lowest == e.lowest && a.highest == e.highest, qPrintable(where));
            QVERIFY2(a.firstTime == e.firstTime && a.firstValue == e.firstValue, qPrintable(where));
            QVERIFY2(a.lastTime == e.lastTime && a.lastValue == e.lastValue, qPrintable(where));
        }
    }

    // A chart that knows its window before its first paint hands it to the
    // trend, which asks for the rows at once; the same columns laid out
    // again at that paint leave the query be, and the paint after the
    // delivery takes the rows without asking again.
    void prefetchAsksBeforeThePaint()
    {
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(sqliteQuery(m_db, rowsSql({ { stamp(now.addSecs(-3)), 1 }, { stamp(now.addSecs(-2)), 2 },
                                             { stamp(now.addSecs(-1)), 3 } })),
                 QString());
        Bed bed({ logRecord(7, 2) });
        bed.tags->logFiles.insert(2, m_db);
        CountingChart chart;
        bed.manager->registerChart(&chart, QPoint(3, 0));
        auto *trend = static_cast<LogTrend *>(bed.manager->trends().at(0));
        trend->setGeometry(true, 0, 400, 0, 60, 0, 200, 400.0 / 60);
        trend->setShown(true);
        trend->prefetch(stamp(now));
        trend->setGeometry(true, 0, 400, 0, 60, 0, 200, 400.0 / 60);
        QTRY_VERIFY_WITH_TIMEOUT(chart.updates > 0, 10000);
        QImage image(400, 200, QImage::Format_ARGB32);
        {
            QPainter painter(&image);
            trend->paint(painter, stamp(now), QString(), 100, 0, false);
        }
        QCOMPARE(trend->data().drawnValues, QVector<double>({ 1, 2, 3 }));
        QCOMPARE(bed.manager->queryThread()->jobCount(), 0);
        bed.manager->unregisterChart(&chart, QPoint(3, 0));
    }

    // Window texts are written from a zone offset kept per quarter hour:
    // they read as the C library's local time on both sides of a summer-time
    // change, in zones with whole, half-hour and half-hour-shifting offsets.
    void formatMatchesLocalTimeAcrossZoneChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("change");
        QTest::newRow("Berlin, spring") << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC);
        QTest::newRow("Berlin, autumn") << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC);
        QTest::newRow("St John's") << QByteArray("America/St_Johns") << QDateTime(QDate(2026, 3, 8), QTime(5, 30), Qt::UTC);
        QTest::newRow("Lord Howe") << QByteArray("Australia/Lord_Howe") << QDateTime(QDate(2026, 4, 4), QTime(15, 0), Qt::UTC);
    }

    void formatMatchesLocalTimeAcrossZoneChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, change);
        qputenv("TZ", zone);
        tzset();
        const qint64 at = change.toMSecsSinceEpoch();
        for (qint64 ms : { at - 3600001, at - 1, at, at + 1, at + 20 * 60000 + 123, at + 3600000 }) {
            QCOMPARE(TrendTime::format(ms), QDateTime::fromMSecsSinceEpoch(ms).toString(TrendTime::kFormat));
            QCOMPARE(TrendTime::parseMs(TrendTime::format(ms)) == ms,
                     QDateTime::fromString(TrendTime::format(ms), TrendTime::kFormat).toMSecsSinceEpoch() == ms);
        }
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
};

int main(int argc, char **argv)
{
    // Rows in local time, summer time included, as a panel in Berlin logs them.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QGuiApplication app(argc, argv);
    TestLogTrendQuery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LogTrendQuery.moc"
