#include "RecipeCsvFile.h"

#include "PanelDebug.h"
#include "RecipeCsvReader.h"
#include "RecipeCsvRules.h"
#include "RecipeRecordCache.h"
#include "RecipeRecordStore.h"
#include "UtilsHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QTextCodec>
#include <QtCore/QTextStream>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

namespace {

RecipeCsvFile::ExportStamp g_exportStamp = nullptr;

constexpr int kWindowLimit = 512;
constexpr int kNoRecords = 7;

QTextCodec *codecByName(const QByteArray &name)
{
    QTextCodec *codec = UtilsHelper::getTextCodec(name.constData());
    return codec ? codec : QTextCodec::codecForLocale();
}

// The text of element k of record bytes, as the file carries it.
QString cellText(const RecipeLayout &layout, int k, const char *data)
{
    const QVariant value = RecipeRecordStore::elementValue(layout, k, data);
    if (layout.elements.at(k).tagType == RecipeElement::kDateTimeType)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return value.toString();
}

// Record bytes staged in the scratch file and read back through a mapping,
// for recipes with more records than the cache's window holds.
class ScratchRecords
{
public:
    explicit ScratchRecords(const QString &path) : m_file(path) {}
    ~ScratchRecords()
    {
        if (m_map)
            m_file.unmap(m_map);
        m_file.close();
        if (m_created)
            m_file.remove();
    }

    bool fill(RecipeRecordCache &cache, QStringList &names)
    {
        if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
            return false;
        m_created = true;
        const int size = cache.layout().dataSize;
        QByteArray bytes(size, '\0');
        for (int j = 0; j < cache.total(); ++j) {
            names.append(cache.value(j, 0).toString());
            if (cache.recordData(j, bytes.data(), size) < 0)
                bytes.fill('\0');
            if (m_file.write(bytes) != size)
                return false;
        }
        if (!m_file.flush())
            return false;
        if (m_file.size() == 0)
            return true;
        m_map = m_file.map(0, m_file.size());
        return m_map != nullptr;
    }

    const char *record(int j, int size) const { return reinterpret_cast<const char *>(m_map) + qint64(j) * size; }

private:
    QFile m_file;
    uchar *m_map = nullptr;
    bool m_created = false;
};

int writeRecords(const RecipeCsvExportOptions &options, const QStringList &labels, RecipeRecordCache &cache,
                 const QString *recordName, const RecipeCsvFile::LineProgress &progress)
{
    if (cache.total() <= 0)
        return recordName ? 0 : kNoRecords;
    QSaveFile file(options.fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 1;
    QTextStream out(&file);
    out.setCodec(codecByName(options.codecName.toLatin1()));
    out.setGenerateByteOrderMark(!recordName && options.codecName == QLatin1String("UTF-8"));

    const RecipeLayout &layout = cache.layout();
    QStringList names;
    QScopedPointer<ScratchRecords> scratch;
    if (cache.windowLimit() < cache.total()) {
        scratch.reset(new ScratchRecords(RecipeCsvFile::mapFilePath(options.fileName)));
        if (!scratch->fill(cache, names)) {
            file.cancelWriting();
            return 1;
        }
    }
    out << RecipeCsvFile::headerLine(cache.recipeId(), options.mode) << '\n';
    bool mediumLost = false;
    // Which medium holds the file is looked up once; its mount flag per cell.
    const bool onUDisk = UtilsHelper::isUDisk(options.fileName);
    const bool onSdCard = !onUDisk && UtilsHelper::isSDCard(options.fileName);
    const auto mediumGone = [onUDisk, onSdCard] {
        return (onUDisk && UtilsHelper::mountedUdiskStatus() != 1)
            || (onSdCard && UtilsHelper::mountedSdCardStatus() != 1);
    };
    QString cell;
    for (int c = 0; c < layout.elements.size() + 3 && !mediumLost; ++c) {
        if (c == 1 || c == 2)
            continue;
        cell = labels.value(c);
        RecipeCsvFile::quoteField(cell);
        out << cell;
        for (int j = 0; j < cache.total(); ++j) {
            if (mediumGone()) {
                mediumLost = true;
                break;
            }
            const char *bytes = nullptr;
            QString name;
            if (scratch) {
                name = names.at(j);
                bytes = scratch->record(j, layout.dataSize);
            } else {
                cache.ensureWindow(j, false);
                const CachedDataRecord &record = cache.recordAt(j);
                name = record.name;
                if (record.id >= 0)
                    bytes = record.data.constData();
            }
            if (recordName && name != *recordName)
                continue;
            out << ',';
            if (c == 0)
                cell = name;
            else
                cell = bytes ? cellText(layout, c - 3, bytes) : QString();
            RecipeCsvFile::quoteField(cell);
            out << cell;
        }
        out << '\n';
        if (progress)
            progress(c);
    }
    out.flush();
    // A medium pulled mid-file leaves no half file behind.
    if (mediumLost || !RecipeCsvFile::mediumPresent(options.fileName) || out.status() != QTextStream::Ok) {
        file.cancelWriting();
        return 1;
    }
    if (!file.commit())
        return 1;
    scratch.reset();
    if (g_exportStamp)
        g_exportStamp(options.fileName);
    // commit() wrote the file through to the medium: no sync of every file system.
    return 0;
}

} // namespace

void RecipeCsvFile::setExportStamp(ExportStamp stamp)
{
    g_exportStamp = stamp;
}

bool RecipeCsvFile::mediumPresent(const QString &path)
{
    if (UtilsHelper::isUDisk(path))
        return UtilsHelper::mountedUdiskStatus() == 1;
    if (UtilsHelper::isSDCard(path))
        return UtilsHelper::mountedSdCardStatus() == 1;
    return true;
}

QString RecipeCsvFile::headerLine(int recipeId, int mode)
{
    return QStringLiteral("#Version:0.1 ID:%1 Mode:%2 DO NOT edit this line!").arg(recipeId).arg(mode);
}

void RecipeCsvFile::quoteField(QString &text)
{
    if (text.isEmpty())
        return;
    if (text.contains(QLatin1Char('"')))
        text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    text.prepend(QLatin1Char('"'));
    text.append(QLatin1Char('"'));
}

QString RecipeCsvFile::mapFilePath(const QString &file)
{
    return QFileInfo(file).absolutePath() + QLatin1String("/.recipe.map");
}

QString RecipeCsvFile::exportFilePath(const QString &dir, int recipeId, const QString &recipeName,
                                      const QString &fileName)
{
    if (recipeId >= 1 && !fileName.isEmpty()) {
        return dir + QLatin1Char('/') + fileName
            + (fileName.endsWith(QLatin1String(".csv")) ? QString() : QStringLiteral(".csv"));
    }
    return dir + QLatin1Char('/') + recipeName + QLatin1Char('_')
        + UtilsHelper::getCurrentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) + QLatin1String(".csv");
}

QList<QPair<QString, int>> RecipeCsvFile::recipeList(int recipeId)
{
    QList<QPair<QString, int>> list;
    QSqlQuery q(RecipeRecordStore::database());
    if (recipeId > 0) {
        q.prepare(QStringLiteral("select Name, Id from RecipeList where Id = ?"));
        q.addBindValue(recipeId);
    } else {
        q.prepare(QStringLiteral("select Name, Id from RecipeList ORDER BY rowid"));
    }
    if (!q.exec()) {
        PANEL_DEBUG << q.lastError().text();
        return list;
    }
    while (q.next())
        list.append({ q.value(0).toString(), q.value(1).toInt() });
    return list;
}

bool RecipeCsvFile::rowLabels(int recipeId, QStringList &labels)
{
    labels.clear();
    QSqlQuery q(RecipeRecordStore::database());
    q.prepare(QStringLiteral("SELECT count(*) FROM RecipeList WHERE Id = ?"));
    q.addBindValue(recipeId);
    if (!q.exec() || !q.next() || q.value(0).toInt() == 0)
        return false;
    q.prepare(QStringLiteral("select Name, ArrayCount from Elements where RecipeId = ? ORDER BY rowid"));
    q.addBindValue(recipeId);
    if (!q.exec()) {
        PANEL_DEBUG << q.lastError().text();
        return false;
    }
    labels << QCoreApplication::translate("QObject", "name") << QCoreApplication::translate("QObject", "displayName")
           << QCoreApplication::translate("QObject", "Id");
    while (q.next()) {
        const QString name = q.value(0).toString();
        const int count = q.value(1).toInt();
        if (count == 1) {
            labels << name;
            continue;
        }
        for (int i = 0; i < count; ++i)
            labels << QStringLiteral("%1[%2]").arg(name).arg(i);
    }
    return true;
}

int RecipeCsvFile::writeAllRecords(const RecipeCsvExportOptions &options, const QStringList &labels,
                                   RecipeRecordCache &cache, const LineProgress &progress)
{
    return writeRecords(options, labels, cache, nullptr, progress);
}

int RecipeCsvFile::writeNamedRecords(const RecipeCsvExportOptions &options, const QStringList &labels,
                                     RecipeRecordCache &cache, const QString &recordName)
{
    return writeRecords(options, labels, cache, &recordName, LineProgress());
}

int RecipeCsvFile::exportRecipes(const QString &dir, int recipeId, const QString &codecName,
                                 const QString &fileName, const QString *recordName)
{
    const QList<QPair<QString, int>> recipes = recipeList(recipeId);
    if (recipes.isEmpty())
        return recordName ? 0 : kNoRecords;
    RecipeCsvExportOptions options;
    options.codecName = codecName;
    RecipeRecordCache cache;
    QStringList labels;
    bool written = false;
    for (const auto &recipe : recipes) {
        if (!rowLabels(recipe.second, labels))
            return 4;
        if (!cache.open(recipe.second, kWindowLimit))
            return 4;
        options.fileName = exportFilePath(dir, recipeId, recipe.first, fileName);
        const int result = recordName ? writeNamedRecords(options, labels, cache, *recordName)
                                      : writeAllRecords(options, labels, cache);
        // A recipe without records gives no file; the others are still exported.
        if (result == kNoRecords)
            continue;
        if (result != 0)
            return result;
        written = true;
    }
    return written || recordName ? 0 : kNoRecords;
}

int RecipeCsvFile::exportDataRecords(const QString &dir, int recipeId, const QString &codecName,
                                     const QString &fileName)
{
    return exportRecipes(dir, recipeId, codecName, fileName, nullptr);
}

int RecipeCsvFile::exportDataRecord(const QString &dir, int recipeId, const QString &recordName,
                                    const QString &codecName, const QString &fileName)
{
    return exportRecipes(dir, recipeId, codecName, fileName, &recordName);
}

int RecipeCsvFile::readLogicalLine(QIODevice &device, QByteArray *out)
{
    return RecipeCsvRules::readLogicalLine(device, out);
}

bool RecipeCsvFile::readHeader(QIODevice &device, RecipeCsvHeader &header, const QByteArray &codecName)
{
    QTextCodec *codec = codecByName(codecName);
    if (!codec || !device.seek(0))
        return false;
    QByteArray bytes;
    readLogicalLine(device, &bytes);
    const QString line = codec->toUnicode(bytes);
    static const QRegularExpression pattern(
        QStringLiteral("\\A#Version:\\d+\\.\\d+ ID:\\d+ Mode:\\d+ DO NOT edit this line!(,*)\\z"));
    if (!pattern.match(line).hasMatch())
        return false;
    const QStringList parts = line.split(QLatin1Char(' '));
    header.version = parts.at(0).mid(9);
    header.recipeId = parts.at(1).mid(3).toInt();
    header.mode = parts.at(2).mid(5).toInt();
    return true;
}

QByteArray RecipeCsvFile::detectEncoding(QIODevice &device)
{
    QByteArray name("UTF-8");
    if (!device.seek(0))
        return name;
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    QByteArray chunk;
    while (!device.atEnd()) {
        chunk = device.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        utf8->toUnicode(chunk.constData(), chunk.size(), &state);
        if (state.invalidChars > 0) {
            name = "GBK";
            break;
        }
    }
    device.seek(0);
    return name;
}

int RecipeCsvFile::headerRecipeId(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    RecipeCsvHeader header;
    return readHeader(file, header, detectEncoding(file)) ? header.recipeId : 0;
}

int RecipeCsvFile::importDataRecords(const QString &path)
{
    return import(0, path, true);
}

int RecipeCsvFile::importRecipeDataRecords(int recipeId, const QString &path)
{
    return import(recipeId, path, false);
}

int RecipeCsvFile::import(int recipeId, const QString &path, bool recipeFromFile)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray codec = detectEncoding(file);
    RecipeCsvHeader header;
    if (!readHeader(file, header, recipeFromFile ? codec : QByteArray("UTF-8"))
        || header.version != QLatin1String("0.1") || header.mode != 1)
        return 2;
    const int target = recipeFromFile ? header.recipeId : recipeId;
    QStringList labels;
    if (!rowLabels(target, labels))
        return 4;
    RecipeRecordCache cache;
    if (!cache.open(target, kWindowLimit))
        return 4;
    RecipeCsvReader reader(header.mode, file, cache);
    if (reader.read(labels.mid(3), codec) != 0)
        return 4;
    file.close();
    return reader.storeAll() ? 0 : 4;
}
