// bench_remotedb_write [turns]: rows per second of a 10-column write task
// through the runtime's remote database link into a loopback MariaDB, beside
// a bare QMYSQL loop (one prepared INSERT, bound values, transactions of 500
// rows) on a connection of its own. A turn of the panel: 10,000 rows made
// while the server is away (they wait in the outbox), written once the link
// is back, then 90,000 rows requested live (WriteTagValuetoRemoteDB); its rate
// counts the flush and the live rows, not the outage. A turn of the bare loop
// writes as many rows. Turns alternate; goal: panel / bare >= 0.8 (median).
// Before the turns, the resident growth with 10,000 rows queued (goal <= 16 MB).
#include "BenchFigures.h"
#include "BenchPanel.h"
#include "HMIService.h"
#include "LoadAverage.h"
#include "MainWindow.h"
#include "MariaDbServer.h"
#include "ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Both roads take their column count and kinds from this: odd columns hold whole numbers, even
// ones floats, in the tags, in the bare table and in the bound values.
constexpr int Columns = 10;
constexpr int Queued = 10000;
constexpr int Live = 90000;
constexpr int Rows = Queued + Live;
// The last batch may be shorter; with 100,000 rows the bare loop commits 200 full ones.
constexpr int Batch = 500;
constexpr int OrderTag = 100;
constexpr int StatusTag = 101;
constexpr double Goal = 0.8;
// In KiB like residentKib(), so the two can be compared directly: 16 * 1024 = 16384.
constexpr long GrowthGoalKib = 16 * 1024;

// Builds the whole project in memory: the value tags, the two link tags, one screen, the server
// settings and one write task whose entries tie tag c to column vc. The port is a parameter
// because it is known only once the server runs.
QJsonObject description(quint16 port)
{
    QJsonArray tags;
    QJsonArray entries;
    // For c = 3 this gives tag V3, an int32 at 1#106#-1 with the initial value 33, written to
    // column v3. The bare loop binds the same c * 11, so both roads store equal values.
    for (int c = 1; c <= Columns; ++c) {
        tags.append(QJsonObject{ { "id", c }, { "name", QStringLiteral("V%1").arg(c) }, { "type", c % 2 ? "int32" : "float" },
                                 { "connection", 0 }, { "address", QStringLiteral("1#%1#-1").arg(100 + 2 * c) },
                                 { "initial", QString::number(c * 11) } });
        entries.append(QJsonObject{ { "column", QStringLiteral("v%1").arg(c) }, { "tag", c } });
    }
    // Starts at 0, so the link gets its order to connect only when main sets this tag to 1.
    tags.append(QJsonObject{ { "id", OrderTag }, { "name", "Order" }, { "type", "uint16" }, { "connection", 0 },
                             { "address", "1#200#-1" }, { "initial", "0" } });
    // The initial 9 is neither of the two values the bench waits for (1 connected, 2 server lost),
    // so a wait cannot succeed on a status the link has not written yet.
    tags.append(QJsonObject{ { "id", StatusTag }, { "name", "Status" }, { "type", "uint16" }, { "connection", 0 },
                             { "address", "1#201#-1" }, { "initial", "9" } });
    // The key of the mode and the key of the value differ for each setting, so both are passed in.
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
    // The id is the same 1 that the bench passes as text with each WriteTagValuetoRemoteDB
    // request.
    const QJsonObject task{ { "id", 1 }, { "table", "panel_rows" }, { "mode", 0 }, { "cycle", 0 }, { "entries", entries } };
    return QJsonObject{ { "tags", QJsonObject{ { "records", tags } } },
                        { "project", QJsonObject{ { "screens", QJsonArray{ 1 } } } },
                        { "screens", QJsonArray{ QJsonObject{ { "id", 1 } } } },
                        { "remoteDB", QJsonObject{ { "server", server }, { "write", QJsonArray{ task } } } } };
}

int tagInt(int tagId)
{
    return HMIService::getHMIService()->tagValue(tagId).toInt();
}

// Polls the condition while running this thread's event loop, so timers and queued signals of the
// panel go on during the wait. The condition is tested first and costs nothing if it already
// holds; false means the time ran out. A condition that never holds turns the call into a plain
// pause with events.
bool waitUntil(const std::function<bool()> &done, int timeoutMs, int stepMs = 2)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        // Keeps the loop from spinning on a core beside the work being measured. The step also
        // bounds how finely a wait can be timed.
        QThread::msleep(stepMs);
    }
    return true;
}

// A connection of the bench's own, opened again when the outage of a turn
// cut it (the driver does not reconnect by itself).
QSqlDatabase liveConnection(const QString &name)
{
    QSqlDatabase db = QSqlDatabase::database(name);
    // A real round trip is needed here: isOpen() tells only the local state and stays true after
    // the server has gone.
    if (!QSqlQuery(db).exec(QStringLiteral("select 1"))) {
        // The named connection keeps its host, port and user, so closing and opening it is enough.
        // Queries prepared before this are lost with the old session.
        db.close();
        db.open();
    }
    return db;
}

// Rows in a table, asked on a connection of the bench's own: its highest
// Id (auto-increment, nothing deleted), found in the index at once where a
// count would scan a growing table every few milliseconds beside the panel.
long rowsIn(const char *table)
{
    QSqlQuery count(liveConnection(QStringLiteral("bench-count")));
    // An empty table gives 0 through coalesce; a failed query, such as one on a table not made
    // yet, gives -1, which keeps the callers' waits going.
    if (!count.exec(QStringLiteral("select coalesce(max(Id), 0) from %1").arg(QLatin1String(table))) || !count.next())
        return -1;
    return count.value(0).toLongLong();
}

// Registers the connection under the name that liveConnection later looks up, so it has to run
// before the first rowsIn or bareTurn.
bool openBareConnection(const QString &name, quint16 port)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port);
    db.setUserName(QLatin1String(MariaDbServer::kUser));
    db.setPassword(QLatin1String(MariaDbServer::kPassword));
    db.setDatabaseName(QLatin1String(MariaDbServer::kDatabase));
    return db.open();
}

// The defaults are the result of a turn that broke off: a rate of 0 pulls its ratio down to 0, and
// complete stays false.
struct Turn
{
    double rate = 0;
    bool complete = false;
    double flushSeconds = 0;
};

// Runs outage, queueing, return and live rows in that order, each step waiting for the one before.
// A wait that times out before the live rows ends the turn with a rate of 0.
Turn panelTurn(MainWindow *window, MariaDbServer &server)
{
    Turn turn;
    // Read before the stop, since the query needs the server. All later targets count from it:
    // with 10,001 rows before, the flush is done at 20,001 and the turn at 110,001.
    const long before = rowsIn("panel_rows");
    server.stop();
    // Rows are requested only after the panel itself has noticed the loss, so that they belong to
    // the outage.
    if (!waitUntil([] { return tagInt(StatusTag) == 2; }, 30000))
        return turn;
    for (int i = 0; i < Queued; ++i)
        window->WriteTagValuetoRemoteDB(QStringLiteral("1"));
    // Lets anything the requests posted to this thread be handled while the server is still away.
    QCoreApplication::processEvents();
    if (!server.start())
        return turn;
    // Polled every 1 ms so that the clock starts close to the return of the link.
    if (!waitUntil([] { return tagInt(StatusTag) == 1; }, 30000, 1))
        return turn;
    QElapsedTimer timer;
    timer.start();
    if (!waitUntil([&] { return rowsIn("panel_rows") >= before + Queued; }, 120000, 5))
        return turn;
    turn.flushSeconds = double(timer.nsecsElapsed()) / 1e9;
    // The clock is not restarted, so the rate spans the flush and the live rows: 100,000 rows in
    // 20 s would be 5,000 rows/s.
    for (int i = 0; i < Live; ++i)
        window->WriteTagValuetoRemoteDB(QStringLiteral("1"));
    turn.complete = waitUntil([&] { return rowsIn("panel_rows") >= before + Rows; }, 300000, 5);
    turn.rate = Rows / (double(timer.nsecsElapsed()) / 1e9);
    return turn;
}

// Connects and prepares anew each turn, because the outage in a panel turn ends the session that
// held the earlier statement. Both happen before the clock starts.
Turn bareTurn()
{
    Turn turn;
    QSqlDatabase db = liveConnection(QStringLiteral("bench-bare"));
    QSqlQuery insert(db);
    // Gives eleven marks, the time and v1 to v10, in the order in which the values are bound
    // below.
    QString statement = QStringLiteral("INSERT INTO bare_rows (DateTime");
    QString marks = QStringLiteral("COALESCE(?, now())");
    for (int c = 1; c <= Columns; ++c) {
        statement += QStringLiteral(",v%1").arg(c);
        marks += QStringLiteral(",?");
    }
    if (!insert.prepare(statement + QStringLiteral(") values( ") + marks + QStringLiteral(" )")))
        return turn;
    QElapsedTimer timer;
    timer.start();
    // The inner loop advances the row count, so the outer one has no step of its own.
    for (int done = 0; done < Rows;) {
        db.transaction();
        for (int i = 0; i < Batch && done < Rows; ++i, ++done) {
            // A null time makes COALESCE fall back to the server's now().
            insert.bindValue(0, QVariant(QVariant::DateTime));
            // Position 0 is the time, so the value of column vc is bound at position c.
            for (int c = 1; c <= Columns; ++c)
                insert.bindValue(c, c % 2 ? QVariant(c * 11) : QVariant(float(c * 11)));
            if (!insert.exec())
                return turn;
        }
        if (!db.commit())
            return turn;
    }
    turn.rate = Rows / (double(timer.nsecsElapsed()) / 1e9);
    turn.complete = true;
    return turn;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which picks the platform plugin then; the
    // bench needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least two turns, so that each road goes first once. Text that is no number reads as 0 and
    // also gives two.
    const int turns = argc > 1 ? qMax(2, QString::fromLocal8Bit(argv[1]).toInt()) : 6;
    MariaDbServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no MariaDB server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    QString columns;
    for (int c = 1; c <= Columns; ++c)
        columns += QStringLiteral(",v%1 %2 NULL").arg(c).arg(c % 2 ? "int" : "real");
    server.sql(QStringLiteral("CREATE TABLE bare_rows(Id int unsigned primary key auto_increment, DateTime datetime NULL %1)")
                   .arg(columns));
    BenchPanel panel;
    if (!panel.open(description(server.port())))
        return 1;
    MainWindow *window = panel.window();
    HMIService::getHMIService()->setTagValue(OrderTag, 1, 0, 0, false, true, 0, false);
    if (!waitUntil([] { return tagInt(StatusTag) == 1; }, 30000)) {
        std::fprintf(stderr, "the panel's link did not connect\n");
        return 1;
    }
    // The panel makes its table with its first row.
    window->WriteTagValuetoRemoteDB(QStringLiteral("1"));
    // The order matters: rowsIn uses the bench-count connection, so that must be open before the
    // wait for the first row.
    if (!openBareConnection(QStringLiteral("bench-bare"), server.port())
        || !openBareConnection(QStringLiteral("bench-count"), server.port())
        || !waitUntil([] { return rowsIn("panel_rows") == 1; }, 30000)) {
        std::fprintf(stderr, "the bench's own connections failed\n");
        return 1;
    }

    // Resident growth with 10,000 rows queued, taken before the turns: the
    // heap they leave grown would hide it.
    server.stop();
    waitUntil([] { return tagInt(StatusTag) == 2; }, 30000);
    // Half a second with events running lets the effects of the lost link settle before the base
    // figure is read.
    waitUntil([] { return false; }, 500);
    const long away = residentKib();
    for (int i = 0; i < Queued; ++i)
        window->WriteTagValuetoRemoteDB(QStringLiteral("1"));
    waitUntil([] { return false; }, 1500);
    const long growth = residentKib() - away;
    // The extra 1 is the row that made the table. Waiting for the full count empties the queue, so
    // the first turn starts without leftovers.
    if (!server.start() || !waitUntil([] { return rowsIn("panel_rows") == 1 + Queued; }, 120000)) {
        std::fprintf(stderr, "the queued rows did not arrive\n");
        return 1;
    }

    std::printf("%d rows of %d columns a turn and road (%d queued in an outage, then %d live) into MariaDB on "
                "127.0.0.1:%u\n",
                Rows, Columns, Queued, Live, server.port());
    // Ratios are kept per turn, as the two roads of one turn run close together under similar
    // load. Their median need not equal the quotient of the two median rates.
    std::vector<double> ratios;
    std::vector<double> panelRates;
    std::vector<double> bareRates;
    bool complete = true;
    for (int t = 0; t < turns; ++t) {
        Turn p;
        Turn b;
        if (t % 2 == 0) {
            p = panelTurn(window, server);
            b = bareTurn();
        } else {
            b = bareTurn();
            p = panelTurn(window, server);
        }
        // One incomplete turn on either road keeps this false to the end.
        complete = complete && p.complete && b.complete;
        ratios.push_back(b.rate > 0 ? p.rate / b.rate : 0);
        panelRates.push_back(p.rate);
        bareRates.push_back(b.rate);
        std::printf("turn %d: panel %.0f rows/s (the %d queued in %.2f s), bare %.0f rows/s, ratio %.2f (load %.1f)\n",
                    t + 1, p.rate, Queued, p.flushSeconds, b.rate, ratios.back(), loadAverageNow());
        std::fflush(stdout);
    }
    const double ratio = BenchFigures::median(ratios);
    std::printf("median: panel %.0f rows/s, bare %.0f rows/s, ratio %.2f\n", BenchFigures::median(panelRates),
                BenchFigures::median(bareRates), ratio);
    std::printf("goal: panel >= %.1f x bare rows/s: %s%s\n", Goal, ratio >= Goal ? "met" : "missed",
                complete ? "" : " (some rows did not arrive)");

    std::printf("resident growth with %d rows queued: %ld KiB\n", Queued, growth);
    std::printf("goal: growth <= %ld KiB: %s\n", GrowthGoalKib, growth <= GrowthGoalKib ? "met" : "missed");
    printLoadAverage();
    // The handles and queries on these connections were locals of functions that have returned, as
    // removeDatabase requires.
    QSqlDatabase::removeDatabase(QStringLiteral("bench-bare"));
    QSqlDatabase::removeDatabase(QStringLiteral("bench-count"));
    panel.close();
    // A missed goal shows only in the printed text; the exit code is 1 only for failures of the
    // setup.
    return 0;
}
