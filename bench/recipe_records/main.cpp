// 1,000 data records of 200 elements (uint16, int16, float, uint32 in turn)
// saved through RecipeRecordStore (values into a RecipeDataRecord, then an
// UPDATE of the compressed bytes) and loaded back (SELECT, inflate, every
// element's value), beside the bare road on a copy of the same database: a
// reused prepared UPDATE and SELECT, qCompress/qUncompress and
// PLCDataConverter. The two take turns. Goal: the store reaches at least
// 0.8 of the bare records per second.
//
//   bench_recipe_records [turns]
#include "PLCDataConverter.h"
#include "RecipeRecordStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Records = 1000;
constexpr int Elements = 200;
// Element k has type Types[k % 4], in the Elements rows as in bareRun's layout, so both roads
// carry the same mix: 50 elements of each entry.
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
    q.exec(QStringLiteral("INSERT INTO RecipeList(Id,Name) VALUES(1,'Bench')"));
    // One transaction spans the 200 element rows and the 1,000 records; otherwise SQLite would
    // commit each insert by itself, which makes the set-up far slower.
    db.transaction();
    // The five placeholders are Id, Name, TagId, TagType and TagLength, and the binds below must
    // keep that order: k = 2 gives 3, "E2", 3, 7 and the size of type 7.
    q.prepare(QStringLiteral("INSERT INTO Elements VALUES(1,?,?,'',?,?,1,0,0,'',?)"));
    for (int k = 0; k < Elements; ++k) {
        const int type = Types[k % 4];
        q.addBindValue(k + 1);
        q.addBindValue(QStringLiteral("E%1").arg(k));
        q.addBindValue(k + 1);
        q.addBindValue(type);
        q.addBindValue(PLCDataConverter::elementSize(type));
        q.exec();
    }
    int dataSize = 0;
    for (int k = 0; k < Elements; ++k)
        dataSize += PLCDataConverter::elementSize(Types[k % 4]);
    q.prepare(QStringLiteral("INSERT INTO DataRecords VALUES(1,?,?,?,?,0)"));
    for (int id = 1; id <= Records; ++id) {
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("R%1").arg(id));
        q.addBindValue(QStringLiteral("R%1").arg(id));
        // Each record starts as a full-length block of zeros, so both roads find a row to update
        // and a blob that inflates to dataSize.
        q.addBindValue(qCompress(QByteArray(dataSize, '\0'), -1));
        q.exec();
    }
    db.commit();
    // Committed and closed before main copies the file, so that the copy holds every row.
    db.close();
    return true;
}

// Saves the records in one pass, loads them in a second and returns records per second. turn
// shifts the values, so each turn writes other data than the one before.
double storeRun(int turn)
{
    QElapsedTimer timer;
    timer.start();
    RecipeDataRecord record;
    RecipeRecordStore::initDataRecord(record, 1);
    double sum = 0;
    QSqlDatabase::database().transaction();
    for (int id = 1; id <= Records; ++id) {
        record.id = id;
        record.name = record.displayName = QStringLiteral("R%1").arg(id);
        // Element k is reached at index 3 + k, in the load loop too. Values stay within 0 to 999:
        // id 1000, k 199 in turn 2 gives 1201 % 1000 = 201.
        for (int k = 0; k < Elements; ++k)
            record.setValue(3 + k, (id + k + turn) % 1000);
        RecipeRecordStore::saveDataRecord(record, 1, false, false);
    }
    QSqlDatabase::database().commit();
    for (int id = 1; id <= Records; ++id) {
        RecipeRecordStore::loadDataRecord(record, 1, id, false);
        for (int k = 0; k < Elements; ++k)
            sum += record.value(3 + k).toDouble();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // The values written are not negative, so the test holds; it gives the sum a use, which keeps
    // the reads from being optimized away. Each record counts twice, saved and loaded: 0.5 s would
    // give 4,000 per second.
    return sum > -1 ? 2 * Records / seconds : 0;
}

double bareRun(QSqlDatabase db, int turn)
{
    // A running sum of the sizes. With 2, 2, 4 and 4 bytes for the four types, elements 0 to 4
    // begin at 0, 2, 4, 8 and 12, and the block takes 50 * 12 = 600 bytes.
    std::vector<int> offsets;
    int dataSize = 0;
    for (int k = 0; k < Elements; ++k) {
        offsets.push_back(dataSize);
        dataSize += PLCDataConverter::elementSize(Types[k % 4]);
    }
    QElapsedTimer timer;
    timer.start();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("update DataRecords set Name = ?, Data = ? where recipeId=? and Id=?"));
    QByteArray bytes(dataSize, '\0');
    db.transaction();
    for (int id = 1; id <= Records; ++id) {
        for (int k = 0; k < Elements; ++k) {
            const int type = Types[k % 4];
            PLCDataConverter::toRawDataNoCheck((id + k + turn) % 1000, type, PLCDataConverter::elementSize(type),
                                               bytes.data() + offsets[size_t(k)]);
        }
        update.bindValue(0, QStringLiteral("R%1").arg(id));
        update.bindValue(1, qCompress(bytes, -1));
        update.bindValue(2, 1);
        update.bindValue(3, id);
        update.exec();
    }
    db.commit();
    QSqlQuery select(db);
    select.prepare(QStringLiteral("select Name,DisplayName,Data from DataRecords where recipeId=? and Id=?"));
    double sum = 0;
    for (int id = 1; id <= Records; ++id) {
        select.bindValue(0, 1);
        select.bindValue(1, id);
        select.exec();
        if (!select.next())
            continue;
        // qUncompress gives an empty array for damaged data; the size test in the loop below then
        // keeps toVariant from reading past the end.
        const QByteArray data = qUncompress(select.value(2).toByteArray());
        for (int k = 0; k < Elements && data.size() >= dataSize; ++k) {
            const int type = Types[k % 4];
            sum += PLCDataConverter::toVariant(data.constData() + offsets[size_t(k)], type,
                                               PLCDataConverter::elementSize(type)).toDouble();
        }
        // Ends the result set but keeps the statement prepared for the next id.
        select.finish();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    return sum > -1 ? 2 * Records / seconds : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("store.db"));
    const QString bare = dir.filePath(QStringLiteral("bare.db"));
    if (!makeDatabase(store) || !QFile::copy(store, bare)) {
        std::fprintf(stderr, "cannot make the databases\n");
        return 1;
    }
    // Unnamed, so this is the default connection, the one storeRun gets from
    // QSqlDatabase::database() for its transaction.
    QSqlDatabase main = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    main.setDatabaseName(store);
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    other.setDatabaseName(bare);
    if (!main.open() || !other.open())
        return 1;
    std::vector<double> ours, theirs;
    for (int turn = 0; turn < turns; ++turn) {
        ours.push_back(storeRun(turn));
        theirs.push_back(bareRun(other, turn));
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    // The middle of the sorted turns: index 1 of 3, or the upper of the two middle ones for an
    // even count. At least one turn keeps the index valid.
    const double a = ours[ours.size() / 2];
    const double b = theirs[theirs.size() / 2];
    std::printf("records saved and loaded: store %.0f/s, bare %.0f/s, ratio %.2f (medians of %d turns)\n", a, b,
                a / b, turns);
    std::printf("goal: store >= 0.8 of bare: %s\n", a / b >= 0.8 ? "met" : "missed");
    return 0;
}
