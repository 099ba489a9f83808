// A switch by ActivateScreenBase to a screen of two trend views, each of four
// log trends over one data log of 86,400 rows (four tags logged every second
// for six hours, each view spanning the six hours), timed from the call to the
// end of the paint in which the last curve took its points. The views
// query on the trend manager's thread; the bench checks that no log
// connection was opened on the GUI thread. Beside it, a bare QGraphicsView
// swapped to a scene of two items painting the same frame, four axes, four
// polylines and a four-row table with QPainter.
//
// Only a process's first switch loads the screen and queries the log (later
// ones find the loaded views with their points), so each turn is a process of
// its own: the bench runs itself once a turn (panel first in odd turns, bare
// first in even ones) and judges the median of the turns' first switches.
//
//   bench_trend_switch [turns]
#include "BenchFigures.h"
#include "../common/LoadAverage.h"
#include "DataLogThread.h"
#include "HMIFunctionType.h"
#include "HMIMetaInfo.h"
#include "LogTrend.h"
#include "LogTrendColumns.h"
#include "LogTrendData.h"
#include "MainWindow.h"
#include "PaintWatch.h"
#include "PanelRootDir.h"
#include "ProjectBuilder.h"
#include "ProjectJson.h"
#include "ScreenView.h"
#include "TrendManager.h"
#include "TrendTime.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using ProjectJson::pair;

constexpr int StartScreen = 1;
constexpr int TrendScreen = 2;
constexpr int LogId = 1;
constexpr int Tags = 4;
constexpr int Seconds = 21600;   // four tags a second: 86,400 rows
constexpr double GoalExtraMs = 50.0;
constexpr qint64 DataLimitMs = 30000;

QJsonObject description()
{
    QJsonArray tags;
    for (int i = 0; i < Tags; ++i)
        tags.append(QJsonObject{ { "id", i + 1 }, { "name", QStringLiteral("Level%1").arg(i + 1) }, { "type", "int16" },
                                 { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(100 + i) } });
    QJsonArray trends;
    QJsonArray objects;
    for (int v = 0; v < 2; ++v) {
        QStringList rows;
        for (int i = 0; i < Tags; ++i) {
            trends.append(QJsonObject{ { "type", "log" }, { "key", QJsonArray{ v + 1, 0 } }, { "style", 3 },
                                       { "max", 100 }, { "colour", QColor::fromHsv(i * 80, 200, 200).name() },
                                       { "tag", i + 1 }, { "log", LogId },
                                       { "name", QStringLiteral("L%1").arg(i + 1) } });
            rows.append(QStringLiteral("L%1,Level%1").arg(i + 1));
        }
        objects.append(QJsonObject{
            { "classId", 37 }, { "id", 10 + v },
            { "props", QJsonArray{ pair("pos", QJsonObject{ { "point", QJsonArray{ v * 400, 0 } } }),
                                   pair("geometry", QJsonObject{ { "rect", QJsonArray{ 0, 0, 400, 480 } } }),
                                   pair("showButtons", 2), pair("showTable", true), pair("timeInterval", Seconds),
                                   pair("trendInfomation", rows.join(QLatin1Char(';'))),
                                   pair("trendId", QJsonObject{ { "pointi", QJsonArray{ v + 1, 0 } } }) } } });
    }
    const QJsonArray dataLogs{ QJsonObject{ { "id", LogId }, { "name", "Levels" }, { "maxRows", 200000 }, { "mode", 2 },
                                            { "location", "0" }, { "warnPercent", 0 }, { "enabled", true },
                                            { "keep", true }, { "storeText", true } } };
    QJsonObject project{ { "settings", QJsonArray{ pair("NewVersion", "1.4.0.76") } },
                         { "screens", QJsonArray{ StartScreen, TrendScreen } } };
    return QJsonObject{ { "connections", QJsonObject{ { "records", QJsonArray() } } },
                        { "tags", QJsonObject{ { "records", tags } } },
                        { "project", project },
                        { "logs", QJsonObject{ { "dataLogs", dataLogs } } },
                        { "trends", trends },
                        { "screens", QJsonArray{ QJsonObject{ { "id", StartScreen } },
                                                 QJsonObject{ { "id", TrendScreen }, { "objects", objects } } } } };
}

// Sleeps in the event loop between events, as a panel's GUI thread does
// while the query thread works: a spinning wait would take a core from it.
// The timer wakes the loop to look at the limit when no event comes.
bool runUntil(const std::function<bool()> &done, qint64 limitMs)
{
    QTimer wake;
    wake.start(5);
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Four tags every second for six hours up to now, as the logging thread writes
// them, into the table the runtime created.
bool fillLog(const QString &path)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_fill"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        QSqlQuery q(db);
        ok = db.open() && db.transaction()
            && q.prepare(QStringLiteral("INSERT INTO datalog_%1 (TagName, Value, Validity, DateTime, ValId)"
                                        " VALUES (?,?,1,?,?)")
                             .arg(LogId));
        const qint64 first = (QDateTime::currentSecsSinceEpoch() - Seconds) * 1000;
        for (int s = 0; ok && s < Seconds; ++s) {
            const QString stamp = TrendTime::format(first + qint64(s) * 1000);
            for (int tag = 1; ok && tag <= Tags; ++tag) {
                q.bindValue(0, QStringLiteral("Level%1").arg(tag));
                q.bindValue(1, QString::number(50 + 40 * std::sin(s * 0.002 * tag), 'g', 6));
                q.bindValue(2, stamp);
                q.bindValue(3, tag);
                ok = q.exec();
            }
        }
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_fill"));
    return ok;
}

QList<LogTrend *> logTrends()
{
    QList<LogTrend *> found;
    if (TrendManager *manager = TrendManager::instance()) {
        for (Trend *t : manager->trends()) {
            if (auto *log = dynamic_cast<LogTrend *>(t))
                found.append(log);
        }
    }
    return found;
}

// Log connections that belong to the GUI thread (QSqlDatabase hands out only
// the calling thread's own).
int guiLogConnections()
{
    int count = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (name.startsWith(QLatin1String("datalog")) && QSqlDatabase::database(name, false).isValid())
            ++count;
    }
    qInstallMessageHandler(previous);
    return count;
}

// One bare view: frame, four value axes with ticks, four polylines of the
// plot's width, a four-row table.
class BareTrendView : public QGraphicsItem
{
public:
    BareTrendView()
    {
        for (int c = 0; c < Tags; ++c) {
            m_lines[c].resize(360);
            for (int i = 0; i < 360; ++i)
                m_lines[c][i] = QPointF(30 + i, 150 + 100 * std::sin(i * 0.04 * (c + 1)));
        }
    }
    QRectF boundingRect() const override { return QRectF(0, 0, 400, 480); }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        p->fillRect(boundingRect(), Qt::white);
        p->setPen(Qt::black);
        p->drawRect(QRectF(0.5, 0.5, 399, 479));
        p->drawRect(QRectF(30, 30, 360, 250));
        for (int a = 0; a < Tags; ++a) {
            for (int t = 0; t <= 10; ++t) {
                const int y = 30 + t * 25;
                p->drawLine(30 - 3 - a, y, 30, y);
                if (a == 0)
                    p->drawText(QRectF(0, y - 8, 26, 16), Qt::AlignRight, QString::number(100 - t * 10));
            }
        }
        for (int t = 0; t <= 6; ++t)
            p->drawText(QRectF(30 + t * 60 - 25, 284, 50, 16), Qt::AlignCenter, QStringLiteral("12:00:00"));
        for (int c = 0; c < Tags; ++c) {
            p->setPen(QColor::fromHsv(c * 80, 200, 200));
            p->drawPolyline(m_lines[c].constData(), m_lines[c].size());
        }
        p->setPen(Qt::black);
        const char *heads[] = { "Name", "Tag", "Value", "Time" };
        for (int r = 0; r <= Tags; ++r) {
            for (int c = 0; c < 4; ++c) {
                const QRectF cell(c * 100, 340 + r * 20, 100, 20);
                p->drawRect(cell);
                p->drawText(cell, Qt::AlignCenter, r == 0 ? QString::fromLatin1(heads[c])
                                                          : QStringLiteral("L%1 %2").arg(r).arg(c));
            }
        }
    }

private:
    QVector<QPointF> m_lines[Tags];
};

using BenchFigures::median;

// One turn in this process: the first switch to the trend screen and the bare
// view's swap, in the given order. Prints "switch <panel ms> <bare ms>
// <points a curve> <new GUI-thread log connections>".
int oneTurn(int argc, char **argv, bool panelFirst)
{
    // As the runtime's main() does before any database is opened.
    LogTrendColumns::prepareProcess();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PanelRootDir root;
    QTemporaryDir folder;
    QString error;
    if (!root.isValid() || !ProjectBuilder().build(description(), folder.path(), &error)) {
        std::fprintf(stderr, "project not built: %s\n", qPrintable(error));
        return 1;
    }
    HMIMetaInfo::setProjectPath(folder.path());
    auto window = std::make_unique<MainWindow>(folder.path(), "bench", StartScreen, false, true);
    window->resize(800, 480);
    window->show();
    PaintWatch panelPaint(window->mainView()->viewport());
    const QString logPath = UtilsHelper::HMIFunctionPath(HMIFunction_LocalLog);
    if (!panelPaint.waitForPaint()
        || !runUntil([&] { return QFileInfo::exists(logPath) && DataLogThread::isInfoInit(); }, DataLimitMs)) {
        std::fprintf(stderr, "the start screen or the data log did not come up\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    if (!fillLog(logPath)) {
        std::fprintf(stderr, "the log could not be filled (%s)\n", qPrintable(logPath));
        return 1;
    }
    std::printf("data log of %d rows written in %.1f s\n", Seconds * Tags, clock.elapsed() / 1e3);

    QGraphicsScene bareEmpty(0, 0, 800, 480);
    QGraphicsScene bareTrends(0, 0, 800, 480);
    BareTrendView bareViews[2];
    for (int v = 0; v < 2; ++v) {
        bareViews[v].setPos(v * 400, 0);
        bareTrends.addItem(&bareViews[v]);
    }
    QGraphicsView bareView;
    bareView.setFixedSize(802, 482);
    bareView.setScene(&bareEmpty);
    bareView.show();
    PaintWatch barePaint(bareView.viewport());
    barePaint.waitForPaint();

    const int guiBefore = guiLogConnections();
    double p = 0;
    double b = 0;
    bool drawn = true;
    const auto panelTurn = [&] {
        clock.start();
        window->ActivateScreenBase(QString::number(TrendScreen));
        // A trend takes its fetched rows only while it paints, and draws
        // them in that paint: once every trend holds drawn values, every
        // curve has been painted with its data.
        drawn = runUntil([&] {
            const QList<LogTrend *> trends = logTrends();
            return trends.size() == 2 * Tags && std::all_of(trends.begin(), trends.end(), [](LogTrend *t) {
                       return !t->data().drawnValues.isEmpty();
                   });
        }, DataLimitMs);
        p = clock.nsecsElapsed() / 1e6;
    };
    const auto bareTurn = [&] {
        clock.start();
        bareView.setScene(&bareTrends);
        barePaint.waitForPaint();
        b = clock.nsecsElapsed() / 1e6;
    };
    if (panelFirst) {
        panelTurn();
        bareTurn();
    } else {
        bareTurn();
        panelTurn();
    }
    if (!drawn) {
        std::fprintf(stderr, "the curves were not drawn within %lld ms\n", DataLimitMs);
        return 1;
    }
    const int points = logTrends().isEmpty() ? 0 : logTrends().first()->data().drawnValues.size();
    std::printf("switch %.3f %.3f %d %d\n", p, b, points, guiLogConnections() - guiBefore);
    std::fflush(stdout);
    window.reset();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--one") == 0)
        return oneTurn(argc, argv, qstrcmp(argv[2], "panel-first") == 0);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    std::vector<double> panel, bare, extra;
    int newConnections = 0;
    for (int turn = 0; turn < turns; ++turn) {
        // The child's start-up chatter is shown only when it fails.
        QProcess child;
        const bool panelFirst = turn % 2 == 0;
        child.start(QString::fromLocal8Bit(argv[0]),
                    { QStringLiteral("--one"), panelFirst ? QStringLiteral("panel-first") : QStringLiteral("bare-first") });
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr, "%s\nturn %d: the switching process failed\n", child.readAllStandardError().constData(),
                         turn + 1);
            return 1;
        }
        double p = -1;
        double b = -1;
        int points = 0;
        int connections = 0;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("switch "))
                std::sscanf(line.constData(), "switch %lf %lf %d %d", &p, &b, &points, &connections);
        }
        if (p < 0 || b < 0) {
            std::fprintf(stderr, "turn %d: no figures from the switching process\n", turn + 1);
            return 1;
        }
        newConnections += connections;
        panel.push_back(p);
        bare.push_back(b);
        extra.push_back(p - b);
        std::printf("turn %d (%s first): first switch panel %.1f ms (%d points a curve), bare %.1f ms,"
                    " panel - bare %.1f ms, load %.1f\n",
                    turn + 1, panelFirst ? "panel" : "bare", p, points, b, p - b, loadAverageNow());
        std::fflush(stdout);
    }
    const double extraMs = median(extra);
    std::printf("first switch to two views of four log trends (%d rows), one process a turn: panel median %.1f ms,"
                " bare median %.1f ms\n",
                Seconds * Tags, median(panel), median(bare));
    std::printf("log connections opened on the GUI thread during the switches: %d (goal: none)\n", newConnections);
    printLoadAverage();
    std::printf("panel - bare, median of %d first switches: %.1f ms (goal <= %.0f ms)\n", turns, extraMs, GoalExtraMs);
    const bool met = extraMs <= GoalExtraMs && newConnections == 0;
    std::printf("goal: %s\n", met ? "met" : "missed");
    return 0;
}
