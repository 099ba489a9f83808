// A recipe of 200 elements (uint16, int16, float, uint32 in turn; its tags
// take no part: no tag writes on either road) with 5,000 data records. Two
// figures, each the median and p99 of 30 turns:
//   recipe chosen: the selector filled with the records and the table painted;
//   record chosen: the record's values decoded and painted.
// Ours is the RecipeView; the reference a bare QComboBox and QTableView on
// QStandardItemModels filled from the same statements and the same blob
// decoding. Also the resident memory each adds. Goal: each median at most
// twice the bare one; the added memory at most twice the bare widgets' + 8 MB.
//
//   bench_recipe_view [turns]
#include "EntryTableModel.h"
#include "PLCDataConverter.h"
#include "QSSComboBox.h"
#include "RecipeManager.h"
#include "RecipeRecordStore.h"
#include "RecipeTable.h"
#include "RecipeView.h"
#include "CustomComboBox.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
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

struct Figures
{
    double median = 0;
    double p99 = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return Figures{ ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))] };
}

template <typename F>
double timed(F &&f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e6;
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

    const long before = residentKb();
    std::vector<double> bareRecipe, bareRecord;
    {
        Bare bare;
        for (int turn = 0; turn < turns; ++turn) {
            bareRecipe.push_back(timed([&] { bare.chooseRecipe(); }));
            bareRecord.push_back(timed([&] { bare.chooseRecord(1 + (turn * 97) % Records); }));
        }
    }
    const long afterBare = residentKb();
    std::vector<double> ourRecipe, ourRecord;
    const long beforeOurs = residentKb();
    long afterOurs = 0;
    {
        RecipeView view;
        view.resize(600, 380);
        view.show();
        QApplication::processEvents();
        const int index = view.recipeSelector()->findData(1, Qt::UserRole);
        for (int turn = 0; turn < turns; ++turn) {
            ourRecipe.push_back(timed([&] {
                view.recipeSelector()->setCurrentIndex(index);
                view.slot_recipeChanged(index);
                view.table()->viewport()->repaint();
                view.dataRecordSelector()->repaint();
            }));
            ourRecord.push_back(timed([&] {
                const int row = (turn * 97) % Records;
                view.dataRecordSelector()->setCurrentIndex(row);
                view.slot_dataRecordChanged(row);
                view.table()->viewport()->repaint();
            }));
        }
        afterOurs = residentKb();
    }
    const Figures br = figures(bareRecipe), bd = figures(bareRecord);
    const Figures orr = figures(ourRecipe), od = figures(ourRecord);
    const double bareKb = std::max(0L, afterBare - before);
    const double ourKb = std::max(0L, afterOurs - beforeOurs);
    std::printf("recipe chosen: view median %.2f ms p99 %.2f, bare median %.2f ms p99 %.2f, ratio %.2f\n", orr.median,
                orr.p99, br.median, br.p99, orr.median / br.median);
    std::printf("record chosen: view median %.2f ms p99 %.2f, bare median %.2f ms p99 %.2f, ratio %.2f\n", od.median,
                od.p99, bd.median, bd.p99, od.median / bd.median);
    std::printf("added memory: view %.1f MB, bare %.1f MB (%d turns of %d records x %d elements)\n", ourKb / 1024,
                bareKb / 1024, turns, Records, Elements);
    const bool met = orr.median <= 2 * br.median && od.median <= 2 * bd.median && ourKb <= 2 * bareKb + 8 * 1024;
    std::printf("goal: medians <= 2x bare, memory <= 2x bare + 8 MB: %s\n", met ? "met" : "missed");
    return 0;
}
