// A report of 50 x 20 cells: 600 tag cells on 100 tags (six cells a tag),
// 200 sums over three tag cells each and 200 expressions over two tags.
//
// 1. Recompute: the 100 tags change (ten rounds a second), then every cell is
//    computed as the report update thread computes it (ExpressionCellItem,
//    FixedCalculateCellItem, one QScriptEngine); thread CPU per cell beside a
//    bare worker that reads the same values, sums the same texts and
//    evaluates the same scripts in one QScriptEngine. Goal: <= 2 x bare.
// 2. Paint: ReportView painting the report scaled to 900 x 750 beside a bare
//    QPainter drawing the same grid, cell rectangles and texts at the same
//    scale. Goal: <= 1.5 x bare.
// 3. A lone tag change to the repaint that shows it, through the running
//    update thread and the view's change signal. Goal: median <= 250 ms.
//
//   bench_report_cells [turns]
#include "ReportCellItemBasic.h"
#include "ReportDataUpdateThread.h"
#include "ReportManage.h"
#include "ReportTagAccess.h"
#include "ReportTemplateWriter.h"
#include "ReportView.h"
#include "StreamVersion.h"
#include "../common/BenchFigures.h"
#include "../common/LoadAverage.h"

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QScriptEngine>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyleOptionGraphicsItem>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 50;
constexpr int kColumns = 20;
constexpr int kTagColumns = 12;   // columns 0-11: one tag each
constexpr int kSumColumns = 4;    // columns 12-15: sum of three tag cells
// The tags have the ids 100 to 199.
constexpr int kFirstTag = 100;
constexpr int kTags = 100;
constexpr int kCellWidth = 60;
constexpr int kCellHeight = 20;
const QSize kViewSize(900, 750); // the 1200 x 1000 report at 0.75

// Tag values in memory, shared by the bench, which sets them, and the report, which reads them. In
// the latency part the update thread reads while this thread writes, hence the mutex. Reports hold
// a bare pointer to it, so it must outlive the views.
class BenchTags : public ReportTagAccess
{
public:
    QVariant value(int tagId) const override
    {
        QMutexLocker lock(&mutex);
        return values.value(tagId);
    }
    int dataType(int) const override { return 8; }
    // Writes are dropped, so the values change only through set().
    void write(int, const QVariant &) override {}
    void writeStatus(int, const QVariant &) override {}
    QString groupLogFile(int) const override { return QString(); }
    void set(int tagId, double value)
    {
        QMutexLocker lock(&mutex);
        values.insert(tagId, value);
    }
    mutable QMutex mutex;
    QHash<int, QVariant> values;
};

// Numbers the tag cells row by row and wraps after 100, so the 600 cells meet each tag exactly six
// times. Row 8, column 4 is 8 * 12 + 4 = 100 and returns to tag 100.
int tagOf(int row, int column) { return kFirstTag + (row * kTagColumns + column) % kTags; }
// The two tags of expression k (0 to 3) in a row. Row 2, k = 1 gives 100 + 17 = 117 here and 100 +
// 28 = 128 from secondTagOf.
int firstTagOf(int row, int k) { return kFirstTag + (row * 7 + k * 3) % kTags; }
int secondTagOf(int row, int k) { return kFirstTag + (row * 11 + k * 5 + 1) % kTags; }

// Describes the layout, styles and sum ranges; which tags an expression reads is stored apart, by
// writeProject. Font, colours and decimals must match the bare worker and painter, or the two
// sides do different work.
ReportTemplate reportTemplate()
{
    ReportTemplate t;
    t.dataVersion = ShortVersionInfo::make(0, 9, 0, 5);
    t.gridColour = QStringLiteral("404040");
    t.rowCount = kRows;
    t.columnCount = kColumns;
    for (int r = 0; r < kRows; ++r)
        t.rowHeights.append(kCellHeight);
    for (int c = 0; c < kColumns; ++c)
        t.columnWidths.append(kCellWidth);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            ReportCellDefinition cell;
            cell.row = r;
            cell.column = c;
            // Only the plain tag cells name a tag; sums and expressions carry -1.
            cell.tagId = c < kTagColumns ? tagOf(r, c) : -1;
            cell.style.family = QStringLiteral("Droid Sans Fallback");
            cell.style.pixelSize = 14;
            cell.style.alignment = Qt::AlignCenter;
            cell.style.textColour = 0x202020;
            cell.style.backColour = 0xFFFFFFFFu;
            // Two decimals, as in the bare worker's number texts, which are compared with these at
            // the end.
            cell.decimalsEnabled = 1;
            cell.decimals = 2;
            if (c < kTagColumns || c >= kTagColumns + kSumColumns) {
                cell.expression = QStringLiteral("x"); // the nodes hold it
            } else {
                const int k = c - kTagColumns;
                cell.calculationKind = 2;
                cell.fixedFunction = 0;
                // The range counts rows and columns from 1. For k = 1 it covers columns 4 to 6,
                // which are columns 3 to 5 counted from 0, as in the bare sum.
                cell.startRow = quint16(r + 1);
                cell.endRow = quint16(r + 1);
                cell.startColumn = quint16(3 * k + 1);
                cell.endColumn = quint16(3 * k + 3);
            }
            t.cells.append(cell);
        }
    }
    return t;
}

// Packs the parts of an expression as a count followed by a one-byte kind and a text for each
// part.
QByteArray nodeData(const QList<QPair<int, QString>> &nodes)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Set before anything is written, because the stream version decides how the following values
    // are encoded.
    setProjectStreamVersion(out);
    out << qint32(nodes.size());
    for (const auto &node : nodes)
        out << qint8(node.first) << node.second;
    return data;
}

// Puts the values into the script as text, in the same form the stored nodes describe: 12.5 and 3
// give "12.5 * 1.5 + 3 / 4", which is 19.5. Six digits lose nothing of the values from changeTags,
// whose longest is like 124.875.
QString expressionScript(double a, double b) { return QStringLiteral("%1 * 1.5 + %2 / 4").arg(a, 0, 'g', 6).arg(b, 0, 'g', 6); }

// Stores the report in an SQLite database in memory. The connection is the default one and is left
// open on purpose: the data lives only as long as it does.
bool writeProject(const ReportTemplate &t)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        return false;
    QSqlQuery q(db);
    q.exec(QStringLiteral("create table ReportList (Id INTEGER PRIMARY KEY, StreamData BLOB)"));
    q.exec(QStringLiteral("create table ReportCell (ReportId INTEGER, Label TEXT, NodeData BLOB)"));
    q.exec(QStringLiteral("create table HistoryCell (ReportId INTEGER, Label TEXT, NodeData BLOB)"));
    q.prepare(QStringLiteral("insert into ReportList (Id, StreamData) values (1, ?)"));
    q.addBindValue(ReportTemplateWriter::write(t));
    if (!q.exec())
        return false;
    // One transaction around the 800 cell rows. The sums get no row, since the template already
    // holds their range.
    db.transaction();
    q.prepare(QStringLiteral("insert into ReportCell (ReportId, Label, NodeData) values (1, ?, ?)"));
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            QList<QPair<int, QString>> nodes;
            if (c < kTagColumns) {
                // Kind 2 carries a tag id as text, kind 1 a literal piece of script.
                nodes = { { 2, QString::number(tagOf(r, c)) } };
            } else if (c >= kTagColumns + kSumColumns) {
                const int k = c - kTagColumns - kSumColumns;
                // For row 2, column 17 (k = 1) the parts are tag 117, " * 1.5 + ", tag 128 and " /
                // 4".
                nodes = { { 2, QString::number(firstTagOf(r, k)) }, { 1, QStringLiteral(" * 1.5 + ") },
                          { 2, QString::number(secondTagOf(r, k)) }, { 1, QStringLiteral(" / 4") } };
            } else {
                continue;
            }
            // The label counts from 0, unlike the sum ranges: "2 x 17" is row 2, column 17.
            q.addBindValue(QStringLiteral("%1 x %2").arg(r).arg(c));
            q.addBindValue(nodeData(nodes));
            q.exec();
        }
    }
    return db.commit();
}

// Sets every tag to a multiple of 0.125 from 0 to 124.875. In round 1 tag 102 gets (37 + 26) %
// 1000 / 8 = 7.875. The step of 37 per round makes each tag differ from its value in the round
// before.
void changeTags(BenchTags &tags, int round)
{
    for (int i = 0; i < kTags; ++i)
        tags.set(kFirstTag + i, (round * 37 + i * 13) % 1000 / 8.0);
}

// The cells in the order the update thread meets them after a round of
// changes: the tag cells and expressions queued by their tags, then the sums
// queued by the tag cells' new texts.
std::vector<ReportCellItemBasic *> computeOrder(const ReportManage &manager)
{
    std::vector<ReportCellItemBasic *> cells;
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const bool sum = c >= kTagColumns && c < kTagColumns + kSumColumns;
                // The first pass takes the 800 cells that are no sums, the second the 200 sums,
                // which need the texts of the first.
                if (sum == (pass == 1))
                    cells.push_back(manager.cellAt(r, c));
            }
        }
    }
    return cells;
}

// The bare worker: the same values read, texts made, sums summed and scripts
// evaluated in one engine, the texts kept in a plain array.
struct BareWorker
{
    // Kept across all turns, as the panel side also keeps one engine, so neither pays for a new
    // engine in each round.
    QScriptEngine engine;
    // Row by row: the text of row r, column c is at r * 20 + c. The painter and the final
    // comparison use the same index.
    std::vector<QString> texts = std::vector<QString>(kRows * kColumns);

    void run(const BenchTags &tags)
    {
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kTagColumns; ++c)
                texts[r * kColumns + c] = QString::number(tags.value(tagOf(r, c)).toDouble(), 'f', 2);
            for (int k = 0; k < 4; ++k) {
                const double a = tags.value(firstTagOf(r, k)).toDouble();
                const double b = tags.value(secondTagOf(r, k)).toDouble();
                texts[r * kColumns + kTagColumns + kSumColumns + k]
                    = QString::number(engine.evaluate(expressionScript(a, b)).toNumber(), 'f', 2);
            }
        }
        // A second loop, after all tag texts exist, because the sums are made from the texts.
        for (int r = 0; r < kRows; ++r) {
            for (int k = 0; k < kSumColumns; ++k) {
                double sum = 0;
                for (int c = 3 * k; c < 3 * k + 3; ++c)
                    sum += texts[r * kColumns + c].toDouble();
                texts[r * kColumns + kTagColumns + k] = QString::number(sum, 'f', 2);
            }
        }
    }
};

// The bare painter: the grid, each cell's fill, frame and text at the view's scale.
void barePaint(QPainter &painter, const std::vector<QString> &texts)
{
    // Saved and restored so that the scale, pen and font do not stay on the caller's painter.
    painter.save();
    // The cast comes before the division: 900 / 1200 in whole numbers would be 0, where 0.75 is
    // wanted.
    painter.scale(qreal(kViewSize.width()) / (kColumns * kCellWidth), qreal(kViewSize.height()) / (kRows * kCellHeight));
    painter.setPen(QColor(0x40, 0x40, 0x40));
    // One line more than there are rows, to close the bottom edge; the columns do the same on the
    // right.
    for (int r = 0; r <= kRows; ++r)
        painter.drawLine(0, r * kCellHeight, kColumns * kCellWidth, r * kCellHeight);
    for (int c = 0; c <= kColumns; ++c)
        painter.drawLine(c * kCellWidth, 0, c * kCellWidth, kRows * kCellHeight);
    QFont font(QStringLiteral("Droid Sans Fallback"));
    font.setPixelSize(14);
    painter.setFont(font);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const QRect cell(c * kCellWidth, r * kCellHeight, kCellWidth, kCellHeight);
            painter.fillRect(cell, Qt::white);
            // Set again in each cell, because the text of the cell before left its own colour in
            // the pen.
            painter.setPen(QColor(0x40, 0x40, 0x40));
            painter.drawRect(cell);
            painter.setPen(QColor(0x20, 0x20, 0x20));
            // The text area is inset by 2 at the left and top and 4 at the right and bottom: a
            // cell of 60 x 20 leaves 54 x 14.
            painter.drawText(cell.adjusted(2, 2, -4, -4), Qt::AlignCenter | Qt::TextWrapAnywhere, texts[r * kColumns + c]);
        }
    }
    painter.restore();
}

// Calls the view's paint directly, without a scene, so it has to supply the exposed rectangle
// itself. The painter ends on return, which keeps its closing work inside the measured time.
void viewPaint(ReportView &view, QImage &image)
{
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(QPointF(0, 0), kViewSize);
    view.paint(&painter, &option, nullptr);
}

void goal(const char *what, double ratio, double limit)
{
    std::printf("%s: median ratio %.2f\ngoal (<= %.1f x bare): %s\n", what, ratio, limit, ratio <= limit ? "met" : "missed");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // At least three turns; text that is no number reads as 0 and gives three as well. The default
    // of 31 is odd, so the median is one of the measured values.
    const int turns = argc > 1 ? std::max(3, atoi(argv[1])) : 31;
    BenchTags tags;
    // Gives each tag a value before a report is loaded.
    changeTags(tags, 0);
    const ReportTemplate report = reportTemplate();
    if (!writeProject(report)) {
        std::fprintf(stderr, "cannot write the project tables\n");
        return 1;
    }

    // 1 and 2: the cells and the paint, in this thread.
    std::vector<double> computeRatios;
    std::vector<double> paintRatios;
    {
        // The update thread is created only after this block, so here the cells are computed by
        // the explicit calls below, on this thread, where their CPU time can be read.
        ReportView view;
        // The tag access, size and display state come before the report id, so that the report
        // finds its tags as soon as it is set.
        view.reportManage()->setTagAccess(&tags);
        view.setGeometry(QRectF(QPointF(0, 0), kViewSize));
        view.setDisplay(true);
        view.setReportId(1);
        ReportManage &manager = *view.reportManage();
        // All 1,000 cells must be there, since the lists below address each row and column.
        if (manager.cells().size() != kRows * kColumns) {
            std::fprintf(stderr, "the report has %d cells\n", manager.cells().size());
            return 1;
        }
        const std::vector<ReportCellItemBasic *> order = computeOrder(manager);
        QScriptEngine engine;
        BareWorker bare;
        QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
        for (int turn = 0; turn < turns; ++turn) {
            QElapsedTimer round;
            round.start();
            changeTags(tags, turn + 1);
            // Interleaved: the panel and the bare one take turns first.
            double panelMs = 0;
            double bareMs = 0;
            for (int side = 0; side < 2; ++side) {
                // On even turns the panel is side 0, on odd turns side 1, so an advantage of going
                // first or second does not always fall to the same side.
                const bool panel = (side == 0) == (turn % 2 == 0);
                // CPU time of this thread, so time in which other processes hold the core is not
                // charged to either side.
                const double start = BenchFigures::threadCpuMs();
                if (panel) {
                    for (ReportCellItemBasic *cell : order)
                        cell->compute(engine);
                    panelMs = BenchFigures::threadCpuMs() - start;
                } else {
                    bare.run(tags);
                    bareMs = BenchFigures::threadCpuMs() - start;
                }
            }
            QCoreApplication::processEvents(); // the text notices, outside the figures
            double viewMs = 0;
            double barePaintMs = 0;
            for (int side = 0; side < 2; ++side) {
                const bool panel = (side == 0) == (turn % 2 == 0);
                const double start = BenchFigures::threadCpuMs();
                if (panel) {
                    viewPaint(view, image);
                    viewMs = BenchFigures::threadCpuMs() - start;
                } else {
                    // The fill and the end of the painter are timed here as well, because
                    // viewPaint includes both.
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    barePaint(painter, bare.texts);
                    painter.end();
                    barePaintMs = BenchFigures::threadCpuMs() - start;
                }
            }
            const int cells = int(order.size());
            // The lower bound keeps a clock reading of 0 from causing a division by zero.
            computeRatios.push_back(panelMs / std::max(bareMs, 1e-6));
            paintRatios.push_back(viewMs / std::max(barePaintMs, 1e-6));
            std::printf("turn %d: recompute panel %.2f us/cell, bare %.2f us/cell, ratio %.2f; paint panel %.2f ms, "
                        "bare %.2f ms, ratio %.2f; load %.1f\n",
                        turn + 1, 1000 * panelMs / cells, 1000 * bareMs / cells, computeRatios.back(), viewMs,
                        barePaintMs, paintRatios.back(), loadAverageNow());
            // A round of 30 ms sleeps for the other 70. One that took longer goes on at once; the
            // check also keeps a negative rest from becoming a huge unsigned sleep.
            const qint64 left = 100 - round.elapsed(); // ten rounds of changes a second
            if (left > 0)
                QThread::msleep(ulong(left));
        }
        // Both sides showed the same texts.
        int differ = 0;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c)
                differ += manager.cellText(r, c) != bare.texts[r * kColumns + c] ? 1 : 0;
        }
        std::printf("cells whose text differs between the two sides: %d\n", differ);
    }
    goal("recompute CPU per cell", BenchFigures::median(computeRatios), 2.0);
    goal("scaled paint", BenchFigures::median(paintRatios), 1.5);

    // 3: a lone change through the running update thread to the repaint.
    ReportManage::createUpdateThread(&app);
    std::vector<double> latencies;
    {
        ReportView view;
        view.reportManage()->setTagAccess(&tags);
        view.setGeometry(QRectF(QPointF(0, 0), kViewSize));
        view.setDisplay(true);
        view.setReportId(1);
        ReportManage &manager = *view.reportManage();
        QImage image(kViewSize, QImage::Format_ARGB32_Premultiplied);
        // The first fill of all cells, then a quiet report.
        QElapsedTimer settle;
        settle.start();
        // Events run while the queue drains, for at most 60 seconds.
        while (ReportManage::updateThread()->queuedCellCount() > 0 && settle.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Leaves time for work already taken from the queue; its notices are then delivered before
        // the handler below is connected, so they do not count as repaints.
        QThread::msleep(300);
        QCoreApplication::processEvents();
        bool painted = false;
        // With the manager as context, the handler runs in the manager's thread even when the
        // signal is emitted by another one. Painting and the flag therefore stay on this thread
        // and need no lock.
        QObject::connect(&manager, &ReportManage::reportIsChanged, &manager, [&] {
            viewPaint(view, image);
            painted = true;
        });
        for (int turn = 0; turn < turns; ++turn) {
            // Steps through the tags by 17: 100, 117, 134 and so on, wrapping from 185 to 102. No
            // tag repeats within 100 turns.
            const int tagId = kFirstTag + (turn * 17) % kTags;
            // Far above the 124.875 that changeTags can reach and new in each turn, so the awaited
            // text, such as "5003.00", cannot already stand in the cell.
            const double value = 5000 + turn;
            const QString shown = QString::number(value, 'f', 2);
            int row = 0;
            int column = 0;
            // Finds the first cell that shows the tag: tag 117 is met at i = 17, which is row 1,
            // column 5.
            for (int i = 0; i < kRows * kTagColumns; ++i) {
                if (tagOf(i / kTagColumns, i % kTagColumns) == tagId) {
                    row = i / kTagColumns;
                    column = i % kTagColumns;
                    break;
                }
            }
            QElapsedTimer latency;
            latency.start();
            tags.set(tagId, value);
            // Storing the value tells nobody; this call gives the manager notice of the change.
            manager.slot_TagChanged(tagId);
            // Cleared after the notice, so that only repaints made while the loop below runs
            // events are counted.
            painted = false;
            // A change that is never shown is recorded as about 10,000 ms and so counts against
            // the median.
            while (latency.elapsed() < 10000) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                // A repaint alone is not enough, as it may have been caused by another cell; the
                // awaited text has to be in place too.
                if (painted && manager.cellText(row, column) == shown)
                    break;
                painted = false;
            }
            latencies.push_back(latency.nsecsElapsed() / 1e6);
            std::printf("lone change %d: tag %d to the repaint showing it %.1f ms; load %.1f\n", turn + 1, tagId,
                        latencies.back(), loadAverageNow());
            QThread::msleep(250); // the dependent sums settle
            QCoreApplication::processEvents();
        }
    }
    const double latency = BenchFigures::median(latencies);
    std::printf("lone change to repaint: median %.1f ms\ngoal (median <= 250 ms): %s\n", latency,
                latency <= 250 ? "met" : "missed");
    // The view of this part has been destroyed by now, so no report of the bench still depends on
    // the thread.
    ReportManage::deleteUpdateThread();
    printLoadAverage();
    return 0;
}
