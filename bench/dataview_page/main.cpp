// "Next" on the data-log view to its painted table, for page 2 and page 1,000
// of a 1,000,000-row log (100 rows a page, the log's own table layout and
// DateTime index), beside a bare QSqlQueryModel + QTableView running the same
// statement. Turns alternate between the two; the figure is the median of
// each. Goal: the view's median at most 1.5 times the bare one, per page.
//
//   bench_dataview_page [turns]
#include "BenchFigures.h"
#include "DataView.h"
#include "LoadAverage.h"
#include "QSSPushButton.h"
#include "RecordComboBox.h"
#include "RecordTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rows = 1000000;
constexpr int RowsPerPage = 100;
const char *const Connection = "bench";
const char *const Format = "yyyy-MM-dd hh:mm:ss";
const QDateTime Base(QDate(2024, 5, 1), QTime(0, 0, 0), Qt::UTC);

bool makeLog(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(Connection));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    const bool made = q.exec(QStringLiteral("CREATE TABLE DataLogFileInfo (Id INTEGER PRIMARY KEY,RecordName INTEGER,"
                                            "LineCount INTEGER,MaxCount INTEGER,CurrPos INTEGER,SeqNum INTEGER,OldPos INTEGER)"))
        && q.exec(QStringLiteral("CREATE TABLE 'dataLog_1' (RowCount INTEGER PRIMARY KEY AUTOINCREMENT,TagName TEXT,"
                                 "Value TEXT,Validity INTEGER,DateTime TEXT,ValId INTEGER)"))
        && q.exec(QStringLiteral("INSERT INTO DataLogFileInfo VALUES(1,'Tank',%1,%1,%1,0,0)").arg(Rows));
    if (!made)
        return false;
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO dataLog_1 VALUES(?,'hr0',?,1,?,?)"));
    for (int slot = 1; slot <= Rows; ++slot) {
        q.addBindValue(slot);
        q.addBindValue(QString::number(slot % 1000));
        q.addBindValue(Base.addSecs(slot).toString(QLatin1String(Format)));
        q.addBindValue(slot);
        if (!q.exec())
            return false;
    }
    db.commit();
    return q.exec(QStringLiteral("CREATE INDEX dataLog_1_index ON dataLog_1 (DateTime)"));
}

// The view reading the bench's log in place of the log thread's connection.
class BenchDataView : public DataView
{
protected:
    QSqlDatabase logDatabase() const override { return QSqlDatabase::database(QLatin1String(Connection)); }
};

// What a plain page costs: the same statement into a fresh query model shown
// by a table view.
class Bare
{
public:
    // The bare table gets the view's table size: both paint the same area.
    explicit Bare(const QSize &size)
    {
        m_view.resize(size);
        m_view.show();
    }

    void showPage(const QString &start, const QString &end, int page)
    {
        QSqlQuery query(QSqlDatabase::database(QLatin1String(Connection)));
        query.prepare(QStringLiteral("select * from dataLog_1 where RowCount<? and DateTime >= ? and DateTime <= ? "
                                     "order by DateTime ASC limit ? ,? "));
        query.addBindValue(Rows + 1);
        query.addBindValue(start);
        query.addBindValue(end);
        query.addBindValue(RowsPerPage * page);
        query.addBindValue(RowsPerPage);
        query.exec();
        auto *model = new QSqlQueryModel(&m_view);
        model->setQuery(std::move(query));
        QAbstractItemModel *old = m_view.model();
        m_view.setModel(model);
        delete old;
        // A new model leaves the view's item layout posted: without it the
        // repaint would not draw the rows, and the bare side would be timed
        // without the painting the view's side includes.
        m_view.doItemsLayout();
        m_view.viewport()->repaint();
    }

    QWidget *window() { return &m_view; }
    QString firstTime() const { return m_view.model()->index(0, 4).data().toString(); }

private:
    QTableView m_view;
};

using BenchFigures::median;

template <typename F>
double timed(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e6;
}

QString shownFirstTime(DataView &view)
{
    QAbstractItemModel *model = view.table()->model();
    return model ? model->index(0, RecordTableView::kDateTimeColumn).data().toString() : QString();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    if (!makeLog(dir.filePath(QStringLiteral("datalog.db")))) {
        std::fprintf(stderr, "cannot make the log\n");
        return 1;
    }

    BenchDataView view;
    view.setRowsPerPage(RowsPerPage);
    view.resize(600, 380);
    view.show();
    view.loadLogList(true);
    view.selector()->setCurrentIndex(1);
    view.button(DataView::Go)->click();
    const QString start = view.rangeStart();
    const QString end = view.rangeEnd();
    Bare bare(view.table()->size());
    // A window paints only once the platform has exposed it, which happens
    // in the event loop: without this the bare table would be timed without
    // painting anything.
    if (!QTest::qWaitForWindowExposed(&view) || !QTest::qWaitForWindowExposed(bare.window())) {
        std::fprintf(stderr, "the windows were not exposed\n");
        return 1;
    }

    std::printf("table area: view %dx%d, bare %dx%d\n", view.table()->width(), view.table()->height(),
                bare.window()->width(), bare.window()->height());

    // Each turn steps back one page (untimed) and times "Next" to the page.
    auto measure = [&](int page, std::vector<double> &ours, std::vector<double> &plain) {
        const QString expected = Base.addSecs(qint64(page - 1) * RowsPerPage + 1).toString(QLatin1String(Format));
        for (int turn = 0; turn < turns; ++turn) {
            view.button(DataView::Prev)->click();
            ours.push_back(timed([&] {
                view.button(DataView::Next)->click();
                view.table()->viewport()->repaint();
            }));
            plain.push_back(timed([&] { bare.showPage(start, end, page - 1); }));
            std::printf("page %d turn %d: view %.2f ms, bare %.2f ms, ratio %.2f, load %.1f\n", page, turn + 1,
                        ours.back(), plain.back(), ours.back() / plain.back(), loadAverageNow());
            std::fflush(stdout);
            if (view.currentPage() != page - 1 || shownFirstTime(view) != expected || bare.firstTime() != expected) {
                std::fprintf(stderr, "page %d not shown (view page %d, first row %s)\n", page, view.currentPage() + 1,
                             qPrintable(shownFirstTime(view)));
                return false;
            }
        }
        return true;
    };

    std::vector<double> ours2, bare2, ours1000, bare1000;
    view.button(DataView::Next)->click();
    if (!measure(2, ours2, bare2))
        return 1;
    while (view.currentPage() < 999 - 1)
        view.button(DataView::Next)->click();
    view.button(DataView::Next)->click();
    if (!measure(1000, ours1000, bare1000))
        return 1;

    auto ratioMedian = [](const std::vector<double> &ours, const std::vector<double> &plain) {
        std::vector<double> ratios;
        for (size_t turn = 0; turn < ours.size(); ++turn)
            ratios.push_back(ours[turn] / plain[turn]);
        return median(ratios);
    };
    const double o2 = median(ours2), b2 = median(bare2), o1000 = median(ours1000), b1000 = median(bare1000);
    const double r2 = ratioMedian(ours2, bare2), r1000 = ratioMedian(ours1000, bare1000);
    std::printf("page 2: view median %.2f ms, bare %.2f ms, median of turn ratios %.2f\n", o2, b2, r2);
    std::printf("page 1000: view median %.2f ms, bare %.2f ms, median of turn ratios %.2f\n", o1000, b1000, r1000);
    std::printf("(%d alternating turns, %d rows, %d rows a page)\n", turns, Rows, RowsPerPage);
    printLoadAverage();
    const bool met = r2 <= 1.5 && r1000 <= 1.5;
    std::printf("goal: median ratio <= 1.5 on each page: %s\n", met ? "met" : "missed");
    return 0;
}
