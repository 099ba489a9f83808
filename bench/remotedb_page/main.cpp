// bench_remotedb_page [turns]: from a click on "Next" in the remote-database
// view to the paint of the page it shows, for page 2 and page 5,000 of a
// range of 500,000 rows (of 1,000,000 in the table, 100 rows a page) in a
// loopback MariaDB, beside a bare QSqlQueryModel and QTableView doing the
// same page query on the GUI thread. With each step, the longest gap of a
// 2 ms timer of the GUI thread: how long the event loop stood still. Turns
// alternate (20 by default); goals: panel <= 1.5 x bare (median of the
// turns, each page) and the panel's longest stall <= 1/4 of the bare one's.
#include "BenchFigures.h"
#include "BenchPanel.h"
#include "CalendarLineEdit.h"
#include "HMIService.h"
#include "LoadAverage.h"
#include "MainWindow.h"
#include "MariaDbServer.h"
#include "PaintWatch.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"
#include "QSSTableView.h"
#include "RemoteDBManager.h"
#include "RemoteDBView.h"
#include "SQlDataManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int TableRows = 1000000;
constexpr int RangeRows = 500000;
constexpr int RowsPerPage = 100;
// Counted from 0, as BareView::next and lastPage() count: 500,000 / 100 - 1 = 4,999, printed as
// page 5,000.
constexpr int LastPage = RangeRows / RowsPerPage - 1;   // page 5,000
constexpr int OrderTag = 100;
constexpr int StatusTag = 101;
constexpr double GoalRatio = 1.5;
constexpr double GoalStallShare = 0.25;
// The time of the table's first row; each later row is one second on, so the range of 500,000 rows
// ends at kBase + 499,999 s.
const QDateTime kBase(QDate(2024, 1, 1), QTime(0, 0, 0));

// Builds the project the panel opens: two tags, one screen and the remote server's settings. The
// port comes from the running server, so the server must be started first. The status tag begins
// at 9, so that main's wait for a 1 cannot be met by the initial value.
QJsonObject description(quint16 port)
{
    const auto setting = [](const char *mode, const char *name, const QString &value) {
        return QJsonObject{ { mode, 1 }, { name, value } };
    };
    const QJsonObject server{
        { "DBType", QJsonObject{ { "DBTypeValue", 1 } } },
        { "IP", setting("ipValueMode", "ipValue", QStringLiteral("127.0.0.1")) },
        { "Port", setting("portValueMode", "portValue", QString::number(port)) },
        { "Username", setting("usernameValueMode", "usernameValue", QLatin1String(MariaDbServer::kUser)) },
        { "Password", setting("passwordValueMode", "passwordValue", QLatin1String(MariaDbServer::kPassword)) },
        { "DatabasedName", setting("dbNameValueMode", "dbNameValue", QLatin1String(MariaDbServer::kDatabase)) },
        { "Other", QJsonObject{ { "connectOrderTagId", OrderTag }, { "statusTagId", StatusTag } } } };
    const QJsonArray tags{ QJsonObject{ { "id", OrderTag }, { "name", "Order" }, { "type", "uint16" }, { "connection", 0 },
                                        { "address", "1#200#-1" }, { "initial", "1" } },
                           QJsonObject{ { "id", StatusTag }, { "name", "Status" }, { "type", "uint16" }, { "connection", 0 },
                                        { "address", "1#201#-1" }, { "initial", "9" } } };
    return QJsonObject{ { "tags", QJsonObject{ { "records", tags } } },
                        { "project", QJsonObject{ { "screens", QJsonArray{ 1 } } } },
                        { "screens", QJsonArray{ QJsonObject{ { "id", 1 } } } },
                        { "remoteDB", QJsonObject{ { "server", server } } } };
}

// Runs the event loop by hand until the condition holds, or returns false after the timeout. The
// condition is tested first, so one that already holds returns at once without an event being
// processed.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        // Timers, replies and paints are delivered here; without it the conditions waited for
        // could not come true, and StallWatch would get no ticks.
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

// The longest gap between the ticks of a 2 ms timer of the GUI thread.
class StallWatch : public QObject
{
public:
    // A blocked event loop delivers no timeout, so the tick after the block measures its whole
    // length: ticks at 2, 4 and 50 ms make the longest gap 46 ms. The precise timer type keeps Qt
    // from shifting the ticks to save wake-ups.
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
            m_since.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        // Counts the gap still open since the last tick as well. If the loop stood still for the
        // whole step, no tick came and m_longest is still 0; this gap is then the only measure.
        return std::max(m_longest, m_since.nsecsElapsed() / 1e6);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

struct Step
{
    double ms = 0;
    double stallMs = 0;
};

// The panel: a click on the button, until the table's viewport has painted
// the page that came back.
Step panelStep(RemoteDBView *view, RemoteDBView::Button button, StallWatch &stall)
{
    // The paint watch and the signal connection are both set up before the click, so that neither
    // the page's arrival nor its paint can come too early to be seen.
    PaintWatch painted(view->table()->viewport());
    bool loaded = false;
    const QMetaObject::Connection connection =
        QObject::connect(view->dataManager(), &SQlDataManager::pageLoaded, [&loaded] { loaded = true; });
    Step step;
    stall.start();
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(view->button(button), Qt::LeftButton);
    waitUntil([&] { return loaded; }, 60000);
    painted.waitForPaint();
    step.ms = double(timer.nsecsElapsed()) / 1e6;
    step.stallMs = stall.stop();
    // The lambda writes to the local variable loaded, so the connection has to go before the
    // function returns; a later pageLoaded would otherwise write to a variable that no longer
    // exists.
    QObject::disconnect(connection);
    return step;
}

// An untimed click that brings the view to the page a measured step starts from. waitUntil tests
// the condition before it processes events, so the click itself must already have set the data
// manager waiting.
void settle(RemoteDBView *view, RemoteDBView::Button button)
{
    QTest::mouseClick(view->button(button), Qt::LeftButton);
    waitUntil([view] { return !view->dataManager()->isWaiting(); }, 60000);
}

// The bare view: the page query on the GUI thread into a QSqlQueryModel.
class BareView
{
public:
    BareView()
    {
        m_table.setModel(&m_model);
        m_table.resize(700, 300);
        m_table.show();
    }
    // page counts from 0: 1 gives offset 100, the second page, and 4,999 gives offset 499,900. The
    // query is prepared and run inside the timed part on the calling thread, so the event loop
    // stands still until the server answers.
    Step next(int page, StallWatch &stall)
    {
        PaintWatch painted(m_table.viewport());
        Step step;
        stall.start();
        QElapsedTimer timer;
        timer.start();
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("bench-bare")));
        query.prepare(QStringLiteral("select * from `page_rows` where `DateTime` >= ? and `DateTime` <= ? "
                                     "order by `DateTime` asc limit ? offset ?"));
        query.addBindValue(kBase);
        // Both ends of the range are inclusive, hence RangeRows - 1 seconds: 0 to 499,999 makes
        // 500,000 rows. The panel's end field gets the same value.
        query.addBindValue(kBase.addSecs(RangeRows - 1));
        query.addBindValue(RowsPerPage);
        query.addBindValue(page * RowsPerPage);
        query.exec();
        m_model.setQuery(query);
        m_table.resizeColumnsToContents();
        painted.waitForPaint();
        step.ms = double(timer.nsecsElapsed()) / 1e6;
        step.stallMs = stall.stop();
        return step;
    }
    void hide() { m_table.hide(); }
    void show() { m_table.show(); }

private:
    // Declared before the table, so it is destroyed after the view that shows it.
    QSqlQueryModel m_model;
    QTableView m_table;
};

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is made, which picks the platform plugin; no display is
    // needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least two turns, so that each side goes first once; text that is no number gives 0 and so
    // 2 turns.
    const int turns = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 20;
    MariaDbServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no MariaDB server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // seq_1_to_1000000 is a virtual table of MariaDB's Sequence engine, so one statement makes all
    // the rows. Row seq lies seq - 1 seconds after kBase: row 1 at kBase, row 500,001 the first
    // past the range. The key on DateTime serves both the range and the order of the page query.
    const QString fill = QStringLiteral(
        "CREATE TABLE page_rows(Id int unsigned primary key, DateTime datetime NULL, v1 int, v2 double, name varchar(20),"
        " KEY (DateTime));"
        "INSERT INTO page_rows SELECT seq, '%1' + INTERVAL (seq - 1) SECOND, seq * 3, seq / 7, concat('row ', seq)"
        " FROM seq_1_to_%2;")
                             .arg(kBase.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                             .arg(TableRows);
    if (server.sql(fill).isNull()) {
        std::fprintf(stderr, "filling the table failed: %s\n", qPrintable(server.sqlError()));
        return 1;
    }
    BenchPanel panel;
    if (!panel.open(description(server.port())))
        return 1;
    MainWindow *window = panel.window();
    auto view = std::make_unique<RemoteDBView>(window->remoteDBManager());
    view->resize(700, 400);
    view->setRowsPerPage(RowsPerPage);
    view->nameEdit()->setText(QStringLiteral("page_rows"));
    view->startEdit()->setDateTime(kBase);
    view->endEdit()->setDateTime(kBase.addSecs(RangeRows - 1));
    view->show();
    if (!waitUntil([] { return HMIService::getHMIService()->tagValue(StatusTag).toInt() == 1; }, 30000)) {
        std::fprintf(stderr, "the panel's link did not connect\n");
        return 1;
    }
    settle(view.get(), RemoteDBView::Search);
    // The count is checked because the panel reaches its last page by button and the bare view by
    // number; with another count the two would time different pages.
    if (view->lastPage() != LastPage) {
        std::fprintf(stderr, "the view counted %d pages\n", view->lastPage() + 1);
        return 1;
    }
    {
        // The handle lives in this block only: removeDatabase at the end needs every copy gone.
        // BareView finds the connection by its name.
        QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("bench-bare"));
        bare.setHostName(QStringLiteral("127.0.0.1"));
        bare.setPort(server.port());
        bare.setUserName(QLatin1String(MariaDbServer::kUser));
        bare.setPassword(QLatin1String(MariaDbServer::kPassword));
        bare.setDatabaseName(QLatin1String(MariaDbServer::kDatabase));
        if (!bare.open()) {
            std::fprintf(stderr, "the bare connection failed: %s\n", qPrintable(bare.lastError().text()));
            return 1;
        }
    }
    auto bare = std::make_unique<BareView>();
    StallWatch stall;
    std::printf("\"Next\" to the painted page: pages 2 and %d of %d rows in range (%d in the table), %d rows a page\n",
                LastPage + 1, RangeRows, TableRows, RowsPerPage);
    std::vector<double> ratio2, ratioLast, panelStalls, bareStalls;
    for (int t = 0; t < turns; ++t) {
        Step p2, pLast, b2, bLast;
        // Only the two clicks on Next are timed. First leads to page 2; Last and then Prev put the
        // view on index 4,998, so that Next lands on 4,999. The other widget is hidden meanwhile,
        // so its paints do not add to the time.
        const auto panelTurn = [&] {
            bare->hide();
            view->show();
            settle(view.get(), RemoteDBView::First);
            p2 = panelStep(view.get(), RemoteDBView::Next, stall);
            settle(view.get(), RemoteDBView::Last);
            settle(view.get(), RemoteDBView::Prev);
            pLast = panelStep(view.get(), RemoteDBView::Next, stall);
        };
        const auto bareTurn = [&] {
            view->hide();
            bare->show();
            b2 = bare->next(1, stall);
            bLast = bare->next(LastPage, stall);
        };
        if (t % 2 == 0) {
            panelTurn();
            bareTurn();
        } else {
            bareTurn();
            panelTurn();
        }
        // Each turn gives its own ratio, so load that slows a whole turn touches both sides of it;
        // a zero time gives 0 instead of a division by zero.
        ratio2.push_back(b2.ms > 0 ? p2.ms / b2.ms : 0);
        ratioLast.push_back(bLast.ms > 0 ? pLast.ms / bLast.ms : 0);
        // The worse of the two pages stands for the turn; the goal then compares the medians of
        // these values.
        panelStalls.push_back(std::max(p2.stallMs, pLast.stallMs));
        bareStalls.push_back(std::max(b2.stallMs, bLast.stallMs));
        std::printf("turn %d: page 2 panel %.1f ms, bare %.1f ms (ratio %.2f); page %d panel %.1f ms, bare %.1f ms "
                    "(ratio %.2f); longest stall panel %.1f ms, bare %.1f ms (load %.1f)\n",
                    t + 1, p2.ms, b2.ms, ratio2.back(), LastPage + 1, pLast.ms, bLast.ms, ratioLast.back(),
                    panelStalls.back(), bareStalls.back(), loadAverageNow());
        std::fflush(stdout);
    }
    const double r2 = BenchFigures::median(ratio2);
    const double rLast = BenchFigures::median(ratioLast);
    const double panelStall = BenchFigures::median(panelStalls);
    const double bareStall = BenchFigures::median(bareStalls);
    std::printf("median ratios: page 2 %.2f, page %d %.2f; longest stall: panel %.1f ms, bare %.1f ms (share %.2f)\n", r2,
                LastPage + 1, rLast, panelStall, bareStall, bareStall > 0 ? panelStall / bareStall : 0);
    std::printf("goal: panel <= %.1f x bare on both pages: %s\n", GoalRatio,
                r2 <= GoalRatio && rLast <= GoalRatio ? "met" : "missed");
    // Multiplies instead of dividing, so a bare stall of 0 needs no special case here.
    std::printf("goal: longest stall <= %.2f of bare's: %s\n", GoalStallShare,
                panelStall <= GoalStallShare * bareStall ? "met" : "missed");
    printLoadAverage();
    // The bare view's model holds a query on the connection, so it goes before the connection is
    // removed. The panel's view was built on the window's manager, so it goes before the panel
    // closes.
    bare.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("bench-bare"));
    view.reset();
    panel.close();
    return 0;
}
