/*
 * Holds the SQL for recipes and their data records, and translates between stored blobs, record
 * bytes and values. loadRecipeLayout() turns the element rows into byte slots, which
 * elementValue() and setElementValue() use to find their place in a record. Blobs are a 4-byte
 * big-endian length followed by a zlib stream: compressData() writes them, while fitData() and
 * uncompressData() read them into a fixed or a growing buffer. The statements run on the
 * connection whose name is kept in one shared string.
 */
#include "RecipeRecordStore.h"

#include "HMIMetaInfo.h"
#include "PLCDataConverter.h"
#include "PanelDebug.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QtCore/QDateTime>
#include <QtCore/QtEndian>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <zlib.h>

#include <cmath>
#include <cstring>

namespace {

// Looked up anew at each database() call, so a changed name takes effect with the next statement.
QString g_connectionName = QLatin1String(QSqlDatabase::defaultConnection);

// The largest record a blob may claim; a damaged length field must not make
// the reader allocate gigabytes.
constexpr int kMaxBlobData = 64 * 1024 * 1024;


bool run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    PANEL_DEBUG << query.lastQuery() << query.lastError().text();
    return false;
}

bool prepare(QSqlQuery &query, const QString &statement)
{
    if (query.prepare(statement))
        return true;
    PANEL_DEBUG << statement << query.lastError().text();
    return false;
}

// Prepares and runs a statement with its bound values in order.
bool runBound(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!prepare(query, statement))
        return false;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return run(query);
}

QString bracketed(const QString &text, int i)
{
    return text + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
}

} // namespace

void RecipeRecordStore::setConnectionName(const QString &name)
{
    g_connectionName = name;
}

QString RecipeRecordStore::connectionName()
{
    return g_connectionName;
}

QSqlDatabase RecipeRecordStore::database()
{
    return QSqlDatabase::database(g_connectionName);
}

bool RecipeRecordStore::olderThan1401()
{
    return HMIMetaInfo::projectVersion() < ShortVersionInfo::make(1, 4, 0, 1);
}

// Builds one slot per array member, placed back to back. A TagLength of 20 with an ArrayCount of 5
// gives five slots of 4 bytes at offsets 0, 4, 8, 12 and 16, and the next element starts at 20.
// Changing the row order or the size rule would shift the meaning of bytes already stored.
bool RecipeRecordStore::loadRecipeLayout(int recipeId, RecipeLayout &layout)
{
    layout.clear();
    QSqlQuery count(database());
    // Counting first tells an unknown recipe, which fails, from one without elements, which
    // succeeds with an empty layout.
    if (!runBound(count, QStringLiteral("SELECT count(*) FROM RecipeList WHERE Id = ?"), { recipeId })
        || !count.next() || count.value(0).toInt() == 0)
        return false;
    QSqlQuery rows(database());
    rows.setForwardOnly(true);
    if (!runBound(rows,
                  QStringLiteral("select DisplayName,DefaultValue,Decimal,TagId,TagType,ArrayCount,Id,Infotext,"
                                 "TagLength,Name from Elements where RecipeId = ? ORDER BY rowid"),
                  { recipeId }))
        return false;
    const bool oldNames = olderThan1401();
    for (int r = 0; rows.next(); ++r) {
        RecipeElement e;
        e.tagType = rows.value(4).toInt();
        e.arrayCount = rows.value(5).toInt();
        e.decimals = rows.value(2).toInt();
        e.tagId = rows.value(3).toInt();
        e.elementId = rows.value(6).toInt();
        e.rowIndex = r;
        e.defaultValue = formatDefaultValue(e.decimals, e.tagType, rows.value(1));
        // With tag type 0 the size stays 0: the slot still takes a column but no bytes. The count
        // check also prevents a division by zero.
        if (e.tagType != 0 && e.arrayCount > 0)
            e.byteSize = rows.value(8).toInt() / e.arrayCount;
        const QString key = QStringLiteral("E_%1_%2_DisplayName").arg(recipeId).arg(e.elementId);
        e.infotextKey = QStringLiteral("E_%1_%2_Infotext").arg(recipeId).arg(e.elementId);
        const QString name = rows.value(9).toString();
        // A row with an ArrayCount of 0 or less adds no slot, yet it still uses up a rowIndex.
        for (int i = 0; i < e.arrayCount; ++i) {
            RecipeElement slot = e;
            slot.arrayIndex = e.arrayCount > 1 ? i : -1;
            slot.byteOffset = layout.dataSize;
            layout.dataSize += e.byteSize;
            slot.name = name;
            slot.displayNameKey = key;
            // Older projects put the index into the name of each array member, the first included.
            // Otherwise the name stays plain and members after the first get their own key and
            // subId: member 2 of element 7 in recipe 3 has E_3_7_DisplayName[2] and 20002.
            if (oldNames && e.arrayCount >= 2) {
                slot.name = bracketed(name, i);
            } else if (i > 0) {
                slot.displayNameKey = bracketed(key, i);
                slot.subId = 20000 + i;
            }
            layout.elements.append(slot);
        }
    }
    return true;
}

// Leaves name as it was when the query fails or finds no row, so the caller can preset a fallback.
void RecipeRecordStore::recipeName(int recipeId, QString &name)
{
    QSqlQuery q(database());
    if (!runBound(q, QStringLiteral("select Name from RecipeList where Id = ?"), { recipeId }))
        return;
    while (q.next())
        name = q.value(0).toString();
}

void RecipeRecordStore::findDataRecordName(int recipeId, int id, QString &name)
{
    QSqlQuery q(database());
    if (!runBound(q, QStringLiteral("select Name from DataRecords where recipeId = ? and Id = ?"), { recipeId, id }))
        return;
    while (q.next())
        name = q.value(0).toString();
}

// Unlike findDataRecordName(), gives an empty string when there is no such record.
QString RecipeRecordStore::dataRecordName(int recipeId, int id)
{
    QSqlQuery q(database());
    if (runBound(q, QStringLiteral("select Name from DataRecords where recipeId=? and Id=? limit 1"), { recipeId, id })
        && q.next())
        return q.value(0).toString();
    return QString();
}

// Appends in row order without clearing the list first.
bool RecipeRecordStore::allDataRecordDisplayNames(int recipeId, QVariantList &list)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!runBound(q, QStringLiteral("select DisplayName from DataRecords where recipeId = ? ORDER BY rowid"),
                  { recipeId }))
        return false;
    while (q.next())
        list.append(q.value(0));
    return true;
}

// Returns -1 for no match or a failed query. Without an ORDER BY, duplicate names leave open which
// id comes back; findDataRecordByName() settles that by row order.
int RecipeRecordStore::dataRecordIdByName(int recipeId, const QString &name)
{
    QSqlQuery q(database());
    if (runBound(q, QStringLiteral("select Id from DataRecords where RecipeId = ? and Name = ? limit 1"),
                 { recipeId, name })
        && q.next())
        return q.value(0).toInt();
    return -1;
}

bool RecipeRecordStore::dataRecordNameExists(int recipeId, const QString &name)
{
    QSqlQuery q(database());
    return runBound(q, QStringLiteral("SELECT Id FROM DataRecords WHERE RecipeId = ? AND Name = ? LIMIT 1"),
                    { recipeId, name })
        && q.next();
}

bool RecipeRecordStore::dataRecordExists(int recipeId, int id)
{
    QSqlQuery q(database());
    return runBound(q, QStringLiteral("select Id from DataRecords where recipeId=? and Id=? limit 1"), { recipeId, id })
        && q.next();
}

// An id of 0 widens the deletion: with a recipe id it covers that recipe, and with both 0 it
// covers all recipes. These wide forms spare rows whose Id is 0 or less. The result tells whether
// the statement ran, not whether a row was deleted.
bool RecipeRecordStore::deleteDataRecords(int recipeId, int id, bool sync)
{
    QSqlQuery q(database());
    bool ok = false;
    if (id != 0)
        ok = runBound(q, QStringLiteral("delete from DataRecords where recipeId=? and Id=?"), { recipeId, id });
    else if (recipeId != 0)
        ok = runBound(q, QStringLiteral("delete from DataRecords where Id > 0 and recipeId=?"), { recipeId });
    else
        ok = runBound(q, QStringLiteral("delete from DataRecords where Id > 0"), {});
    // The database's file and its folder (where the journal went) only.
    if (sync)
        FileSync::syncFile(database().databaseName());
    return ok;
}

bool RecipeRecordStore::updateDataRecord(const DataRecord &record, int recipeId, bool withDisplayName)
{
    QSqlQuery q(database());
    const QByteArray blob = compressData(record.data);
    const bool ok = withDisplayName
        ? runBound(q,
                   QStringLiteral("update DataRecords set Name = ?, DisplayName = ?, Data = ? where recipeId=? and Id=?"),
                   { record.name, record.displayName, blob, recipeId, record.id })
        : runBound(q, QStringLiteral("update DataRecords set Name = ?, Data = ? where recipeId=? and Id=?"),
                   { record.name, blob, recipeId, record.id });
    // An update that matches no row still executes without error, so the row count is what reveals
    // a missing record.
    return ok && q.numRowsAffected() > 0;
}

bool RecipeRecordStore::insertDataRecord(const DataRecord &record, int recipeId, qint64 *rowId)
{
    QSqlQuery q(database());
    if (!runBound(q,
                  QStringLiteral("insert into DataRecords(Name,DisplayName,Id,Data,recipeId,UpdateDisplayName) "
                                 "values(?,?,?,?,?,?)"),
                  { record.name, record.displayName, record.id, compressData(record.data), recipeId, 0 }))
        return false;
    // A trigger may drop the row silently (RAISE(IGNORE)).
    if (q.numRowsAffected() <= 0)
        return false;
    // Read after the row count check, since a dropped insert has no row id of its own to report.
    if (rowId)
        *rowId = q.lastInsertId().toLongLong();
    return true;
}

// Addresses the row by rowid, so other records with the same name or Id stay as they are. The Id
// in the row is not rewritten.
bool RecipeRecordStore::updateDataRecordAt(qint64 rowId, const DataRecord &record)
{
    QSqlQuery q(database());
    return runBound(q, QStringLiteral("update DataRecords set Name = ?, DisplayName = ?, Data = ? where rowid = ?"),
                    { record.name, record.displayName, compressData(record.data), rowId })
        && q.numRowsAffected() > 0;
}

// Succeeds once the row is found, even if its blob is damaged; data is then empty.
bool RecipeRecordStore::loadDataAt(qint64 rowId, QByteArray &data)
{
    QSqlQuery q(database());
    if (!runBound(q, QStringLiteral("select Data from DataRecords where rowid = ?"), { rowId }) || !q.next())
        return false;
    data = uncompressData(q.value(0).toByteArray());
    return true;
}

// For a new record withDisplayName has no effect, because the insert stores the display name
// anyway.
bool RecipeRecordStore::saveDataRecord(const DataRecord &record, int recipeId, bool isNew, bool withDisplayName)
{
    return isNew ? insertDataRecord(record, recipeId) : updateDataRecord(record, recipeId, withDisplayName);
}

int RecipeRecordStore::maxDataRecordId(int recipeId)
{
    QSqlQuery q(database());
    if (!runBound(q, QStringLiteral("SELECT max(id) FROM DataRecords WHERE RecipeId=?"), { recipeId }))
        return -1;
    // max() over no rows yields one row holding NULL, which toInt() turns into 0. So 0 means no
    // records, and -1 a failed query.
    return q.next() ? q.value(0).toInt() : 0;
}

// Takes the name to look for from record.name and fills in the rest. The data gets the length its
// blob yields, whereas loadDataRecord() fits it to the size the caller has set.
bool RecipeRecordStore::findDataRecordByName(DataRecord &record, int recipeId, bool withData)
{
    QSqlQuery q(database());
    const QString statement = withData
        ? QStringLiteral("select DisplayName,Id,Data from DataRecords where recipeId=? and Name=? ORDER BY rowid limit 1")
        : QStringLiteral("select DisplayName,Id from DataRecords where recipeId=? and Name=? ORDER BY rowid limit 1");
    if (!runBound(q, statement, { recipeId, record.name }) || !q.next())
        return false;
    record.displayName = q.value(0).toString();
    record.id = q.value(1).toInt();
    if (withData)
        record.data = uncompressData(q.value(2).toByteArray());
    return true;
}

// Unless namesOnly is set, record.data must already have the layout's size: it is filled in place
// and not resized.
bool RecipeRecordStore::loadDataRecord(DataRecord &record, int recipeId, int id, bool namesOnly)
{
    QSqlQuery q(database());
    const QString statement = namesOnly
        ? QStringLiteral("select Name,DisplayName from DataRecords where recipeId=? and Id=?")
        : QStringLiteral("select Name,DisplayName,Data from DataRecords where recipeId=? and Id=?");
    if (!runBound(q, statement, { recipeId, id }) || !q.next())
        return false;
    record.id = id;
    record.name = q.value(0).toString();
    record.displayName = q.value(1).toString();
    if (!namesOnly)
        fitData(q.value(2).toByteArray(), record.data.data(), record.data.size());
    return true;
}

bool RecipeRecordStore::initDataRecord(RecipeDataRecord &record, int recipeId)
{
    RecipeLayout layout;
    const bool ok = loadRecipeLayout(recipeId, layout);
    if (ok)
        record.setLayout(layout);
    return ok;
}

// Walks the same rows in the same order as loadRecipeLayout(), so the running column meets the
// matching slot. With array counts 1 and 3, column 3 takes the first default and columns 4 to 6
// the second.
bool RecipeRecordStore::applyDefaultValues(RecipeDataRecord &record, int recipeId)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!runBound(q, QStringLiteral("select DefaultValue,ArrayCount from Elements where RecipeId = ? ORDER BY rowid"),
                  { recipeId }))
        return false;
    int column = 3;
    while (q.next()) {
        const QVariant value = q.value(0);
        for (int i = 0, n = q.value(1).toInt(); i < n; ++i)
            record.setValue(column++, value);
    }
    return true;
}

// The data must hold at least layout.dataSize bytes, since just the index and the pointer are
// checked here.
QVariant RecipeRecordStore::elementValue(const RecipeLayout &layout, int k, const char *data)
{
    if (k < 0 || k >= layout.elements.size() || !data)
        return QVariant();
    const RecipeElement &e = layout.elements.at(k);
    const char *slot = data + e.byteOffset;
    if (e.tagType == RecipeElement::kDateTimeType) {
        // The time is read as a 64-bit number, so a smaller slot would make the read run into its
        // neighbour.
        if (e.byteSize < 8)
            return QVariant();
        return QDateTime::fromMSecsSinceEpoch(qFromLittleEndian<qint64>(slot));
    }
    return PLCDataConverter::toVariant(slot, e.tagType, e.byteSize);
}

bool RecipeRecordStore::setElementValue(const RecipeLayout &layout, int k, const QVariant &value, char *data)
{
    if (k < 0 || k >= layout.elements.size() || !data)
        return false;
    const RecipeElement &e = layout.elements.at(k);
    // A slot without bytes has nothing to store, and that counts as success.
    if (e.tagType == 0 || e.byteSize <= 0)
        return true;
    // The value is built in a separate buffer and copied at the end, so a failed conversion leaves
    // the record's old bytes intact. Slots of up to 16 bytes avoid a heap allocation.
    char inlineBuffer[16];
    QByteArray heap;
    char *buffer = inlineBuffer;
    if (e.byteSize > int(sizeof inlineBuffer)) {
        heap.resize(e.byteSize);
        buffer = heap.data();
    }
    // Bytes that the conversion does not set reach the record as zero instead of leftover stack
    // content.
    std::memset(buffer, 0, size_t(e.byteSize));
    if (e.tagType == RecipeElement::kDateTimeType) {
        const QDateTime when = value.toDateTime();
        if (!when.isValid() || e.byteSize < 8)
            return false;
        qToLittleEndian<qint64>(when.toMSecsSinceEpoch(), buffer);
    } else if (!PLCDataConverter::toRawDataNoCheck(value, e.tagType, e.byteSize, buffer)) {
        return false;
    }
    std::memcpy(data + e.byteOffset, buffer, size_t(e.byteSize));
    return true;
}

// Types 7 and 8 are just printed with the given places: 2.5 with 2 decimals becomes "2.50". The
// other types handled here are scaled down first: 1234 with 2 decimals becomes "12.34", and with 0
// decimals the value is returned unchanged. Other types pass through as they are.
QVariant RecipeRecordStore::formatDefaultValue(int decimals, int tagType, const QVariant &value)
{
    const bool touched = (tagType >= 1 && tagType <= 8) || tagType == 15 || tagType == 16;
    if (!touched)
        return value;
    // Keeps the places between 0 and 15, so a negative setting neither scales the value nor
    // reaches QString::number().
    const int places = qBound(0, decimals, 15);
    if (tagType == 7 || tagType == 8)
        return QString::number(value.toDouble(), 'f', places);
    if (decimals == 0)
        return value;
    return QString::number(value.toDouble() * std::pow(10.0, -places), 'f', places);
}

namespace {

// One zlib compressor per thread, reset between records: setting one up
// allocates some 256 KB, and giving that back to the system for every
// record costs more than the compression itself.
class RecordCompressor
{
public:
    RecordCompressor()
    {
        std::memset(&m_stream, 0, sizeof m_stream);
        m_ready = deflateInit(&m_stream, Z_DEFAULT_COMPRESSION) == Z_OK;
    }
    ~RecordCompressor()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    // Not copyable: the zlib state belongs to this one stream, and two owners would both end it.
    RecordCompressor(const RecordCompressor &) = delete;
    RecordCompressor &operator=(const RecordCompressor &) = delete;

    // The form of qCompress: 4-byte big-endian length, then the zlib stream.
    QByteArray compress(const QByteArray &data)
    {
        // qCompress() writes the same form, so blobs made by this fallback read back the same way.
        if (!m_ready || deflateReset(&m_stream) != Z_OK)
            return qCompress(data, -1);
        // With room for the worst case, a single deflate() call can finish the stream and no
        // output loop is needed.
        const uLong bound = deflateBound(&m_stream, uLong(data.size()));
        QByteArray out(int(bound) + 4, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        m_stream.avail_in = uInt(data.size());
        m_stream.next_out = reinterpret_cast<Bytef *>(out.data() + 4);
        m_stream.avail_out = uInt(bound);
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
            return qCompress(data, -1);
        // Cuts off the unused room: with a bound of 60 and 35 bytes left over, the stream takes 25
        // and the blob 29.
        out.resize(4 + int(bound - m_stream.avail_out));
        return out;
    }

private:
    z_stream m_stream;
    bool m_ready = false;
};

} // namespace

QByteArray RecipeRecordStore::compressData(const QByteArray &data)
{
    // One compressor per thread needs no lock, and its destructor frees the zlib state when the
    // thread ends.
    thread_local RecordCompressor compressor;
    return compressor.compress(data);
}

// Inflates into a buffer of fixed size and returns how many bytes the stream gave. A longer record
// is cut at size and a shorter one is padded: 6 bytes into a buffer of 10 return 6 and leave the
// last 4 zero. The blob's length field is skipped, not used.
int RecipeRecordStore::fitData(const QByteArray &blob, char *out, int size)
{
    if (!out || size <= 0)
        return 0;
    int copied = 0;
    // Four bytes or fewer hold no stream, so the whole buffer becomes zero.
    if (blob.size() > 4) {
        z_stream zs;
        std::memset(&zs, 0, sizeof zs);
        if (inflateInit(&zs) == Z_OK) {
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(blob.constData() + 4));
            zs.avail_in = uInt(blob.size() - 4);
            zs.next_out = reinterpret_cast<Bytef *>(out);
            zs.avail_out = uInt(size);
            int rc = Z_OK;
            // Ends when the buffer is full, the stream ends or no progress is possible; truncated
            // input shows up as Z_BUF_ERROR.
            while (rc == Z_OK && zs.avail_out > 0)
                rc = inflate(&zs, Z_NO_FLUSH);
            // A stream cut short keeps what it gave; a damaged one gives nothing.
            const bool usable = rc == Z_STREAM_END || rc == Z_OK || rc == Z_BUF_ERROR;
            copied = usable ? size - int(zs.avail_out) : 0;
            inflateEnd(&zs);
        }
    }
    // After damage copied is 0, so this also wipes whatever inflate() had already written.
    if (copied < size)
        std::memset(out + copied, 0, size_t(size - copied));
    return copied;
}

// Returns at most the declared length, less if the stream ends early, and an empty array if the
// stream is damaged.
QByteArray RecipeRecordStore::uncompressData(const QByteArray &blob)
{
    if (blob.size() <= 4)
        return QByteArray();
    // Grown as the stream yields, so that a damaged length field costs nothing.
    const quint32 declared = qMin<quint32>(qFromBigEndian<quint32>(blob.constData()), kMaxBlobData);
    QByteArray data;
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK)
        return data;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(blob.constData() + 4));
    zs.avail_in = uInt(blob.size() - 4);
    int rc = Z_OK;
    while (rc == Z_OK && quint32(data.size()) < declared) {
        const int used = data.size();
        // Grows by up to 64 KB per round: a declared 100000 bytes are asked for as 65536 and then
        // 34464.
        const int step = int(qMin<quint32>(declared - quint32(used), 64 * 1024));
        data.resize(used + step);
        zs.next_out = reinterpret_cast<Bytef *>(data.data() + used);
        zs.avail_out = uInt(step);
        rc = inflate(&zs, Z_NO_FLUSH);
        // Trims to what was really produced, because the next round appends at data.size() and the
        // loop condition compares it with the declared length.
        data.resize(used + step - int(zs.avail_out));
    }
    inflateEnd(&zs);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        data.clear();
    return data;
}
