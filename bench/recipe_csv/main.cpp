// 10,000 data records of 200 uint16 elements (a file of about 12 MB)
// exported with RecipeCsvFile::exportDataRecords and imported back with
// importRecipeDataRecords, beside a bare Qt road on a copy of the database:
// export with one SELECT, qUncompress and a QTextStream; import with
// readLine, split and one transaction of prepared UPDATEs by row id. Goals:
// each way at least 1/2 of the bare rate; the peak resident size of the
// store's runs at most 64 MB above the start.
//
//   bench_recipe_csv
#include "PLCDataConverter.h"
#include "RecipeCsvFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <cstdio>
#include <vector>

namespace {

constexpr int Records = 10000;
constexpr int Elements = 200;
constexpr int DataSize = Elements * 2;

long peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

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
    db.transaction();
    q.prepare(QStringLiteral("INSERT INTO Elements VALUES(1,?,?,'',?,4,1,0,0,'',2)"));
    for (int k = 0; k < Elements; ++k) {
        q.addBindValue(k + 1);
        q.addBindValue(QStringLiteral("E%1").arg(k));
        q.addBindValue(k + 1);
        q.exec();
    }
    q.prepare(QStringLiteral("INSERT INTO DataRecords VALUES(1,?,?,?,?,0)"));
    QByteArray bytes(DataSize, '\0');
    for (int id = 1; id <= Records; ++id) {
        for (int k = 0; k < Elements; ++k)
            PLCDataConverter::toRawDataNoCheck((id * 7 + k) % 60000, 4, 2, bytes.data() + 2 * k);
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("R%1").arg(id));
        q.addBindValue(QStringLiteral("R%1").arg(id));
        q.addBindValue(qCompress(bytes, -1));
        q.exec();
    }
    db.commit();
    db.close();
    return true;
}

double bareExport(QSqlDatabase db, const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(QStringLiteral("select Name,Data from DataRecords where recipeId=1 ORDER BY rowid"));
    QStringList names;
    std::vector<QByteArray> data;
    while (q.next()) {
        names << q.value(0).toString();
        data.push_back(qUncompress(q.value(1).toByteArray()));
    }
    QFile out(file);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream s(&out);
    s << "#Version:0.1 ID:1 Mode:1 DO NOT edit this line!\n\"name\"";
    for (const QString &name : names)
        s << ",\"" << name << '"';
    s << '\n';
    for (int k = 0; k < Elements; ++k) {
        s << "\"E" << k << '"';
        for (const QByteArray &bytes : data)
            s << ",\"" << PLCDataConverter::toVariant(bytes.constData() + 2 * k, 4, 2).toString() << '"';
        s << '\n';
    }
    s.flush();
    out.close();
    return timer.nsecsElapsed() / 1e9;
}

double bareImport(QSqlDatabase db, const QString &file)
{
    QElapsedTimer timer;
    timer.start();
    QHash<QString, qint64> rows;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select Name,rowid from DataRecords where recipeId=1"));
    while (q.next())
        rows.insert(q.value(0).toString(), q.value(1).toLongLong());
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    in.readLine();
    QStringList names = QString::fromUtf8(in.readLine()).trimmed().split(QLatin1Char(','));
    names.removeFirst();
    std::vector<QByteArray> data(size_t(names.size()), QByteArray(DataSize, '\0'));
    for (int k = 0; k < Elements && !in.atEnd(); ++k) {
        const QList<QByteArray> cells = in.readLine().trimmed().split(',');
        for (int j = 1; j < cells.size() && j <= names.size(); ++j) {
            QByteArray cell = cells.at(j);
            cell.replace('"', "");
            PLCDataConverter::toRawDataWithCheck(QString::fromLatin1(cell), 4, 2, data[size_t(j - 1)].data() + 2 * k, 2);
        }
    }
    db.transaction();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("update DataRecords set Data = ? where rowid = ?"));
    for (int j = 0; j < names.size(); ++j) {
        QString name = names.at(j);
        name.remove(QLatin1Char('"'));
        update.bindValue(0, qCompress(data[size_t(j)], -1));
        update.bindValue(1, rows.value(name));
        update.exec();
    }
    db.commit();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("store.db"));
    const QString bare = dir.filePath(QStringLiteral("bare.db"));
    if (!makeDatabase(store) || !QFile::copy(store, bare))
        return 1;
    QSqlDatabase main = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    main.setDatabaseName(store);
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
    other.setDatabaseName(bare);
    if (!main.open() || !other.open())
        return 1;
    // The peak counts from here: the database was made before.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const long startKb = peakRssKb();
    QElapsedTimer timer;
    timer.start();
    const int exported = RecipeCsvFile::exportDataRecords(dir.path(), 1, QStringLiteral("UTF-8"), QStringLiteral("store"));
    const double storeExport = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const int imported = RecipeCsvFile::importRecipeDataRecords(1, dir.filePath(QStringLiteral("store.csv")));
    const double storeImport = timer.nsecsElapsed() / 1e9;
    const long peakKb = peakRssKb();
    const double bareOut = bareExport(other, dir.filePath(QStringLiteral("bare.csv")));
    const double bareIn = bareImport(other, dir.filePath(QStringLiteral("bare.csv")));
    const double size = QFile(dir.filePath(QStringLiteral("store.csv"))).size() / 1e6;
    std::printf("file %.1f MB; export: store %.2f s (result %d), bare %.2f s, ratio %.2f\n", size, storeExport,
                exported, bareOut, bareOut / storeExport);
    std::printf("import: store %.2f s (result %d), bare %.2f s, ratio %.2f\n", storeImport, imported, bareIn,
                bareIn / storeImport);
    std::printf("peak RSS %ld MB above the start\n", (peakKb - startKb) / 1024);
    const bool met = bareOut / storeExport >= 0.5 && bareIn / storeImport >= 0.5 && (peakKb - startKb) <= 64 * 1024;
    std::printf("goal: each way >= 1/2 of bare, peak RSS <= 64 MB above the start: %s\n", met ? "met" : "missed");
    return 0;
}
