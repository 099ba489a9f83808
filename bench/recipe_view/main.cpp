// A recipe of 200 elements (uint16, int16, float, uint32 in turn; its tags
// take no part: no tag writes on either road) with 5,000 data records. Two
// figures, each the median and p99 of 30 turns (GUI thread CPU time), the
// two roads taking turns:
//   recipe chosen: the selector filled with the records and the table painted;
//   record chosen: the record's values decoded and painted.
// Each turn ends with the paints either road left pending done.
// Ours is the RecipeView; the reference a bare QComboBox and QTableView on
// QStandardItemModels filled from the same statements and the same blob
// decoding. Also the resident memory each adds. Goal: each median of the
// per-turn ratios at most 2; the added memory at most twice the bare widgets' + 8 MB.
//
//   bench_recipe_view [turns]
#include "BenchFigures.h"
#include "EntryTableModel.h"
#include "LoadAverage.h"
#include "PLCDataConverter.h"
#include "QSSComboBox.h"
#include "RecipeManager.h"
#include "RecipeRecordStore.h"
#include "RecipeTable.h"
#include "RecipeView.h"
#include "CustomComboBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Records = 5000;
constexpr int Elements = 200;
const int Types[] = { 4, 3, 7, 6 };

bool makeDatabase(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE RecipeList(Id INTEGER, Name TEXT, SynchronizeOffline INTEGER, "
                          "SynchronizeConnection INTEGER, DisplayName TEXT, StorageLocation INTEGER, Path TEXT, Version TEXT)"));
    q.exec(QStringLiteral("CREATE TABLE Elements(RecipeId INTEGER, Id INTEGER, Name TEXT, DisplayName TEXT, TagId INTEGER, "
                          "TagType INTEGER, ArrayCount INTEGER, DefaultValue, Decimal INTEGER, Infotext TEXT, TagLength INTEGER)"));
    q.exec(QStringLiteral("CREATE TABLE DataRecords(recipeId INTEGER, Id INTEGER, Name TEXT, DisplayName TEXT, Data BLOB, "
                          "UpdateDisplayName INTEGER)"));
    q.exec(QStringLiteral("INSERT INTO RecipeList VALUES(1,'Bench',0,0,'Bench',0,'','')"));
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO Elements VALUES(1,?,?,?,?,?,1,0,0,'',?)"));
    int dataSize = 0;
    for (int k = 0; k < Elements; ++k) {
        const int type = Types[k % 4];
        q.addBindValue(k + 1);
        q.addBindValue(QStringLiteral("E%1").arg(k));
        q.addBindValue(QStringLiteral("E%1").arg(k));
        q.addBindValue(k + 1);
        q.addBindValue(type);
        q.addBindValue(PLCDataConverter::elementSize(type));
        q.exec();
        dataSize += PLCDataConverter::elementSize(type);
    }
    q.prepare(QStringLiteral("INSERT INTO DataRecords VALUES(1,?,?,?,?,0)"));
    for (int id = 1; id <= Records; ++id) {
        QByteArray bytes(dataSize, '\0');
        for (int i = 0; i < dataSize; ++i)
            bytes[i] = char((id * 7 + i) & 0x3f);
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("R%1").arg(id));
        q.addBindValue(QStringLiteral("Record %1").arg(id));
        q.addBindValue(qCompress(bytes, -1));
        q.exec();
    }
    db.commit();
    db.close();
    return true;
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// The bare road: a combo box and a table on item models.
class Bare
{
public:
    Bare()
    {
        combo.setModel(&names);
        table.setModel(&values);
        table.resize(600, 300);
        combo.show();
        table.show();
    }

    void chooseRecipe()
    {
        names.clear();
        QSqlQuery q;
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select Id, DisplayName,Name from DataRecords where recipeId=?"));
        q.addBindValue(1);
        q.exec();
        QList<QStandardItem *> rows;
        while (q.next()) {
            auto *item = new QStandardItem(q.value(1).toString());
            item->setData(q.value(0), Qt::UserRole);
            rows << item;
        }
        names.invisibleRootItem()->appendRows(rows);
        combo.setCurrentIndex(-1);
        values.clear();
        offsets.clear();
        types.clear();
        QSqlQuery e;
        e.setForwardOnly(true);
        e.prepare(QStringLiteral("select DisplayName,TagType from Elements where RecipeId = ? ORDER BY rowid"));
        e.addBindValue(1);
        e.exec();
        int offset = 0;
        while (e.next()) {
            const int type = e.value(1).toInt();
            offsets << offset;
            types << type;
            offset += PLCDataConverter::elementSize(type);
            values.appendRow({ new QStandardItem(e.value(0).toString()), new QStandardItem(QStringLiteral("0")) });
        }
        dataSize = offset;
        table.viewport()->repaint();
        combo.repaint();
    }

    void chooseRecord(int id)
    {
        QSqlQuery q;
        q.prepare(QStringLiteral("select Name,DisplayName,Data from DataRecords where recipeId=? and Id=?"));
        q.addBindValue(1);
        q.addBindValue(id);
        q.exec();
        if (!q.next())
            return;
        const QByteArray data = qUncompress(q.value(2).toByteArray());
        for (int k = 0; k < offsets.size() && data.size() >= dataSize; ++k) {
            const int type = types.at(k);
            values.item(k, 1)->setText(
                PLCDataConverter::toVariant(data.constData() + offsets.at(k), type, PLCDataConverter::elementSize(type))
                    .toString());
        }
        combo.setCurrentIndex(id - 1);
        table.viewport()->repaint();
    }

private:
    QStandardItemModel names;
    QStandardItemModel values;
    QComboBox combo;
    QTableView table;
    QList<int> offsets;
    QList<int> types;
    int dataSize = 0;
};

// The p99 of a figure's turns (their largest below 100 turns).
double p99(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))];
}

// The GUI thread's CPU time for one call: what the machine's other work does
// not add to.
template <typename F>
double timed(F &&f)
{
    const double start = BenchFigures::threadCpuMs();
    f();
    return BenchFigures::threadCpuMs() - start;
}

// A choice with every paint it asked for done: a widget marked for a later
// paint (a selector's new entry) costs its paint on either road.
template <typename F>
void painted(F &&f)
{
    f();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runtime.db"));
    if (!makeDatabase(path)) {
        std::fprintf(stderr, "cannot make the database\n");
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    if (!db.open())
        return 1;
    QObject owner;
    RecipeManager::loadRecipes(&owner);

    // Each side's widgets made and filled once before the turns, its added
    // memory taken then; the turns then alternate the two roads, the first
    // road taking turns about, so that a burst of load falls on both.
    const long before = residentKb();
    Bare bare;
    bare.chooseRecipe();
    bare.chooseRecord(1);
    const long afterBare = residentKb();
    RecipeView view;
    view.resize(600, 380);
    view.show();
    QApplication::processEvents();
    const int index = view.recipeSelector()->findData(1, Qt::UserRole);
    const auto ourRecipeChosen = [&] {
        view.recipeSelector()->setCurrentIndex(index);
        view.slot_recipeChanged(index);
        view.table()->viewport()->repaint();
        view.dataRecordSelector()->repaint();
    };
    const auto ourRecordChosen = [&](int row) {
        view.dataRecordSelector()->setCurrentIndex(row);
        view.slot_dataRecordChanged(row);
        view.table()->viewport()->repaint();
    };
    ourRecipeChosen();
    ourRecordChosen(0);
    const long afterOurs = residentKb();

    std::vector<double> bareRecipe, bareRecord, ourRecipe, ourRecord, recipeRatios, recordRatios;
    std::printf("turn  load  recipe: view ms  bare ms  ratio  record: view ms  bare ms  ratio\n");
    for (int turn = 0; turn < turns; ++turn) {
        const int row = (turn * 97) % Records;
        double br = 0, bd = 0, orr = 0, od = 0;
        if (turn % 2 == 0) {
            br = timed([&] { painted([&] { bare.chooseRecipe(); }); });
            orr = timed([&] { painted(ourRecipeChosen); });
            bd = timed([&] { painted([&] { bare.chooseRecord(row + 1); }); });
            od = timed([&] { painted([&] { ourRecordChosen(row); }); });
        } else {
            orr = timed([&] { painted(ourRecipeChosen); });
            br = timed([&] { painted([&] { bare.chooseRecipe(); }); });
            od = timed([&] { painted([&] { ourRecordChosen(row); }); });
            bd = timed([&] { painted([&] { bare.chooseRecord(row + 1); }); });
        }
        bareRecipe.push_back(br);
        ourRecipe.push_back(orr);
        bareRecord.push_back(bd);
        ourRecord.push_back(od);
        recipeRatios.push_back(orr / br);
        recordRatios.push_back(od / bd);
        std::printf("%4d  %4.1f  %15.2f  %7.2f  %5.2f  %15.2f  %7.2f  %5.2f\n", turn + 1, loadAverageNow(), orr, br,
                    orr / br, od, bd, od / bd);
    }
    const double recipeRatio = BenchFigures::median(recipeRatios);
    const double recordRatio = BenchFigures::median(recordRatios);
    const double bareKb = std::max(0L, afterBare - before);
    const double ourKb = std::max(0L, afterOurs - afterBare);
    std::printf("recipe chosen: view median %.2f ms p99 %.2f, bare median %.2f ms p99 %.2f, median ratio %.2f\n",
                BenchFigures::median(ourRecipe), p99(ourRecipe), BenchFigures::median(bareRecipe), p99(bareRecipe),
                recipeRatio);
    std::printf("record chosen: view median %.2f ms p99 %.2f, bare median %.2f ms p99 %.2f, median ratio %.2f\n",
                BenchFigures::median(ourRecord), p99(ourRecord), BenchFigures::median(bareRecord), p99(bareRecord),
                recordRatio);
    std::printf("added memory: view %.1f MB, bare %.1f MB (%d turns of %d records x %d elements, GUI thread CPU time)\n",
                ourKb / 1024, bareKb / 1024, turns, Records, Elements);
    printLoadAverage();
    const bool met = recipeRatio <= 2 && recordRatio <= 2 && ourKb <= 2 * bareKb + 8 * 1024;
    std::printf("goal: median ratios <= 2, memory <= 2x bare + 8 MB: %s\n", met ? "met" : "missed");
    return 0;
}
