// 2,000 rows of a data log printed on the USB laser printer: the printer
// server's whole road (the device id read from the node, the firmware sent,
// each page drawn on the one 1-bit A4 image, saved as PBM and run through
// foo2zjs into the node) beside a bare road: the same rows read with one
// plain query, drawn with a QPainter on a reused mono QImage (the same page
// layout: title, headers, a rule under every row, footer), saved with
// save("PBM") and run through the same foo2zjs into a node file. The server's
// own pauses (a second after the detection) are cut to nothing: the bench
// weighs the road, not the waits. Turns alternate (the server first on even
// turns); each prints both rates in pages per second, the ratio and the load
// average; the figure is the median of the per-turn ratios. Also the resident
// memory a print adds at its peak over what the process held before it
// (sampled every 5 ms). Goals: at least 0.8 of the bare road's pages per
// second; the memory growth at most 12 MB.
//
//   bench_print_pages [turns]
#include "BenchFigures.h"
#include "DataLogPrintRecord.h"
#include "LoadAverage.h"
#include "PageCanvas.h"
#include "PrinterServer.h"
#include "ProcessMemory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int Rows = 2000;
constexpr int Dpi = 96;

bool makeLog(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("benchlog"));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("CREATE TABLE DataLogFileInfo (Id INTEGER PRIMARY KEY,RecordName TEXT,LineCount INTEGER,"
                                    "MaxCount INTEGER,CurrPos INTEGER,SeqNum INTEGER,OldPos INTEGER)"))
              && q.exec(QStringLiteral("CREATE TABLE datalog_1 (RowCount INTEGER PRIMARY KEY,TagName TEXT,Value TEXT,"
                                       "Validity INTEGER,DateTime TEXT,ValId INTEGER)"))
              && q.exec(QStringLiteral("INSERT INTO DataLogFileInfo VALUES(1,'Tank',%1,%1,%1,0,0)").arg(Rows))
              && q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                                       "INSERT INTO datalog_1 SELECT i,'TankLevel',i*7,1,"
                                       "datetime('2024-05-01 08:00:00','+'||i||' seconds'),1 FROM n")
                               .arg(Rows));
    if (!ok)
        std::fprintf(stderr, "log: %s\n", qPrintable(q.lastError().text()));
    return ok;
}

// The bare road: the same rows, the same layout, one reused mono image, the
// same converter into the node. Pages printed.
int barePrint(const QString &logPath, const QString &folder, const QString &node)
{
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("benchlog"));
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    rows.exec(QStringLiteral("select TagName,Value,Validity,DateTime from datalog_1 order by RowCount"));
    Q_UNUSED(logPath);
    QImage page(4961, 7016, QImage::Format_Mono);
    page.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    QFont body(QStringLiteral("Droid Sans Fallback"));
    body.setPointSize(60);
    QFont title = body;
    title.setPointSize(96);
    title.setBold(true);
    const int p = QFontMetrics(body, &page).height() + 2;
    const int perPage = (7016 - 945) / p - 2;
    int pages = 0;
    bool more = true;
    while (more) {
        page.fill(0);
        QPainter painter(&page);
        painter.setFont(title);
        painter.drawText(QRect(236, 200, 3000, 150), Qt::AlignLeft, QStringLiteral("History Data Record"));
        painter.drawLine(236, 360, 4724, 360);
        painter.setFont(body);
        int y = 472;
        for (int i = 0; i < 4; ++i)
            painter.drawText(QRect(236 + i * 1122, y, 1122, p), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Header"));
        y += p;
        painter.drawLine(236, y, 4724, y);
        int drawn = 0;
        while (drawn < perPage && (more = rows.next())) {
            for (int i = 0; i < 4; ++i)
                painter.drawText(QRect(236 + i * 1122, y, 1122, p), Qt::AlignLeft | Qt::AlignBottom, rows.value(i).toString());
            y += p;
            painter.drawLine(236, y, 4724, y);
            ++drawn;
        }
        painter.drawText(QPoint(236, 6543 + p), QStringLiteral("2024-05-01 08:00:00"));
        painter.drawLine(236, 6543, 4724, 6543);
        painter.end();
        if (drawn == 0)
            break;
        const QString file = folder + QStringLiteral("/bare_%1.pbm").arg(pages + 1);
        page.save(file, "PBM", 100);
        QProcess converter;
        converter.setStandardOutputFile(node, QIODevice::Append);
        converter.start(QStringLiteral("foo2zjs"), { QStringLiteral("-z1"), QStringLiteral("-r600x600"), file });
        converter.waitForFinished(60000);
        QFile::remove(file);
        ++pages;
    }
    return pages;
}

// Peak resident memory over `base` while `work` runs, in KiB: the whole
// resident size and its anonymous part (what the process allocated, without
// the pages of files it maps, such as the font file).
template <typename Work>
long peakGrowthKib(Work work, long *anonymousKib)
{
    const long base = residentKib();
    const long anonymousBase = processStatusKib("RssAnon:");
    std::atomic<bool> done { false };
    std::atomic<long> peak { base };
    std::atomic<long> anonymousPeak { anonymousBase };
    std::thread sampler([&] {
        while (!done.load()) {
            peak.store(std::max(peak.load(), residentKib()));
            anonymousPeak.store(std::max(anonymousPeak.load(), processStatusKib("RssAnon:")));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    work();
    done.store(true);
    sampler.join();
    *anonymousKib = anonymousPeak.load() - anonymousBase;
    return peak.load() - base;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    if (QStandardPaths::findExecutable(QStringLiteral("foo2zjs")).isEmpty()) {
        std::printf("foo2zjs is not installed (printer-driver-foo2zjs): nothing measured\n");
        return 1;
    }
    QTemporaryDir root;
    qputenv("PANEL_ROOT", QFile::encodeName(root.path()));
    QDir().mkpath(root.filePath(QStringLiteral("dev")));
    QDir().mkpath(root.filePath(QStringLiteral("fireware")));
    QDir().mkpath(root.filePath(QStringLiteral("home/temp")));
    const QString node = root.filePath(QStringLiteral("dev/lp0"));
    const QString bareNode = root.filePath(QStringLiteral("dev/bare_lp0"));
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    };
    write(node + QStringLiteral(".id"), "MFG:Hewlett-Packard;MDL:HP LaserJet 1020;CMD:ACL;");
    write(root.filePath(QStringLiteral("fireware/sihp1020.dl")), QByteArray(1024, 'f'));
    const QString logPath = root.filePath(QStringLiteral("log.db"));
    if (!makeLog(logPath))
        return 1;
    PrinterServer::setPausePercent(0);
    PrinterServer *server = PrinterServer::instance();
    DataLogPrintRecord record { 1, Dpi, QStringLiteral("Tank"), QStringLiteral("2024-01-01 00:00:00"),
                                QStringLiteral("2025-01-01 00:00:00"), logPath };

    // One unmeasured print of each first: fonts and the converter's pages come in once.
    write(node, QByteArray());
    server->setPrintSource(&record, PrinterServer::DataLog);
    server->start();
    server->wait();
    barePrint(logPath, root.filePath(QStringLiteral("home/temp")), bareNode);

    std::vector<double> ratios, serverRates, bareRates;
    long serverGrowth = 0;
    long bareGrowth = 0;
    long serverAnonymous = 0;
    long bareAnonymous = 0;
    int serverPages = 0;
    int barePages = 0;
    for (int turn = 0; turn < turns; ++turn) {
        double serverSeconds = 0;
        double bareSeconds = 0;
        auto runServer = [&] {
            write(node, QByteArray());
            QElapsedTimer clock;
            clock.start();
            long anonymous = 0;
            const long growth = peakGrowthKib([&] {
                server->setPrintSource(&record, PrinterServer::DataLog);
                server->start();
                server->wait();
            }, &anonymous);
            serverAnonymous = std::max(serverAnonymous, anonymous);
            serverSeconds = clock.nsecsElapsed() / 1e9;
            serverGrowth = std::max(serverGrowth, growth);
            serverPages = 0;
            // the converter's jobs in the node, one a page
            QFile stream(node);
            stream.open(QIODevice::ReadOnly);
            serverPages = stream.readAll().count("@PJL JOB");
        };
        auto runBare = [&] {
            write(bareNode, QByteArray());
            QElapsedTimer clock;
            clock.start();
            long anonymous = 0;
            const long growth = peakGrowthKib([&] {
                barePages = barePrint(logPath, root.filePath(QStringLiteral("home/temp")), bareNode);
            }, &anonymous);
            bareAnonymous = std::max(bareAnonymous, anonymous);
            bareSeconds = clock.nsecsElapsed() / 1e9;
            bareGrowth = std::max(bareGrowth, growth);
        };
        if (turn % 2 == 0) {
            runServer();
            runBare();
        } else {
            runBare();
            runServer();
        }
        const double serverRate = serverPages / serverSeconds;
        const double bareRate = barePages / bareSeconds;
        serverRates.push_back(serverRate);
        bareRates.push_back(bareRate);
        ratios.push_back(serverRate / bareRate);
        std::printf("turn %d: server %d pages in %.2f s (%.2f pages/s), bare %d pages in %.2f s (%.2f pages/s), "
                    "ratio %.3f, load %.1f\n",
                    turn + 1, serverPages, serverSeconds, serverRate, barePages, bareSeconds, bareRate, ratios.back(),
                    loadAverageNow());
        std::fflush(stdout);
    }
    PrinterServer::releaseInstance();
    const double ratio = BenchFigures::median(ratios);
    std::printf("median: server %.2f pages/s, bare %.2f pages/s, ratio %.3f\n", BenchFigures::median(serverRates),
                BenchFigures::median(bareRates), ratio);
    std::printf("resident growth at the peak of a print: server %.1f MB, bare %.1f MB (anonymous: %.1f MB, %.1f MB)\n",
                serverGrowth / 1024.0, bareGrowth / 1024.0, serverAnonymous / 1024.0, bareAnonymous / 1024.0);
    std::printf("goal: at least 0.8 of the bare road's pages per second: %s\n", ratio >= 0.8 ? "met" : "missed");
    std::printf("goal: resident growth at most 12 MB: %s\n", serverGrowth <= 12 * 1024 ? "met" : "missed");
    printLoadAverage();
    return 0;
}
