/*
 * Turns the text of a recipe CSV file into fixed-size record images and writes them to the record
 * store. read() picks the staging area, memory or a mapped file, and parse() walks the fields: the
 * names line gives the records and so the size of the area, and each later line holds one
 * element's values across those records. Cells that are missing or do not convert take their bytes
 * from the stored record of the same name, or else from the defaults. storeAll() then saves the
 * staged records, so it belongs after a read() that returned 0.
 */
#include "RecipeCsvReader.h"

#include "PLCDataConverter.h"
#include "PanelDebug.h"
#include "RecipeCsvFile.h"
#include "RecipeCsvRules.h"
#include "RecipeRecordCache.h"
#include "RecipeRecordStore.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileDevice>
#include <QtCore/QTextCodec>
#include <QtCore/QtEndian>
#include <QtSql/QSqlDatabase>

#include <cstring>

namespace {


// Reads the device in large blocks; the rules take it byte by byte.
class BufferedSource
{
public:
    explicit BufferedSource(QIODevice &device) : m_device(device) {}

    bool getChar(char *c)
    {
        if (m_pos >= m_buffer.size()) {
            m_buffer = m_device.read(64 * 1024);
            m_pos = 0;
            if (m_buffer.isEmpty())
                return false;
        }
        *c = m_buffer.at(m_pos++);
        return true;
    }

    // The device may be at its end while bytes still wait in the buffer, so both must be used up.
    bool atEnd() const { return m_pos >= m_buffer.size() && m_device.atEnd(); }

private:
    QIODevice &m_device;
    QByteArray m_buffer;
    int m_pos = 0;
};

// A decimal number of the text, or -1 when it is none.
int decimal(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok && value >= 0 ? value : -1;
}

// Missing date parts become 0 and fail the validity check below, while a missing time means
// midnight. "2024/3/5 14:30" gives 14:30:00 local time; "14:" is refused, because its empty minute
// is no number.
bool parseDateTime(const QString &text, qint64 *ms)
{
    if (text.isEmpty())
        return false;
    // The import's own form separates date and time by a blank; exported
    // files carry the ISO form with a "T".
    int split = text.indexOf(QLatin1Char(' '));
    if (split < 0)
        split = text.indexOf(QLatin1Char('T'));
    const QString datePart = split < 0 ? text : text.left(split);
    const QString timePart = split < 0 ? QString() : text.mid(split + 1);
    const QStringList date = datePart.split(datePart.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('-'));
    const int year = date.value(0).toInt();
    const int month = date.value(1).toInt();
    const int day = date.value(2).toInt();
    int h = 0, m = 0, s = 0;
    if (!timePart.isEmpty()) {
        const QStringList time = timePart.split(QLatin1Char(':'));
        if (time.size() > 3)
            return false;
        const int parts[3] = { decimal(time.value(0)), time.size() > 1 ? decimal(time.at(1)) : 0,
                               time.size() > 2 ? decimal(time.at(2)) : 0 };
        if (parts[0] < 0 || parts[0] > 23 || parts[1] < 0 || parts[1] > 59 || parts[2] < 0 || parts[2] > 59)
            return false;
        h = parts[0];
        m = parts[1];
        s = parts[2];
    }
    const QDateTime when(QDate(year, month, day), QTime(h, m, s), Qt::LocalTime);
    if (!when.isValid())
        return false;
    *ms = when.toMSecsSinceEpoch();
    return true;
}

} // namespace

// The file and the cache are held by reference, and the layout belongs to the cache, so both must
// outlive the reader.
RecipeCsvReader::RecipeCsvReader(int mode, QIODevice &file, RecipeRecordCache &cache)
    : m_mode(mode)
    , m_file(file)
    , m_cache(cache)
    , m_layout(cache.layout())
{
    if (auto *device = qobject_cast<QFileDevice *>(&file))
        m_path = device->fileName();
    if (UtilsHelper::isUDisk(m_path))
        m_medium = 1;
    else if (UtilsHelper::isSDCard(m_path))
        m_medium = 2;
}

RecipeCsvReader::~RecipeCsvReader()
{
    if (m_map)
        m_mapFile.unmap(m_map);
}

bool RecipeCsvReader::mediumLost() const
{
    return (m_medium == 1 && UtilsHelper::mountedUdiskStatus() != 1)
        || (m_medium == 2 && UtilsHelper::mountedSdCardStatus() != 1);
}

int RecipeCsvReader::read(const QStringList &elementNames, const QByteArray &codecName)
{
    // The size of the text decides, not that of the records; the area itself is only sized once
    // the record names are known.
    m_fileMode = m_file.size() >= kMemoryLimit;
    if (m_fileMode) {
        m_mapFile.setFileName(RecipeCsvFile::mapFilePath(m_path));
        if (!m_mapFile.open(QIODevice::ReadWrite | QIODevice::Truncate))
            return 1;
    }
    if (m_mode != 1)
        return 4;
    return parse(elementNames, codecName);
}

bool RecipeCsvReader::prepareArea()
{
    const qint64 size = qint64(m_recordNames.size()) * m_layout.dataSize;
    if (!m_fileMode) {
        // A QByteArray is sized by an int, so a larger area is cut to INT_MAX here and the size
        // comparison then reports the failure.
        m_memory.fill('\0', int(qMin<qint64>(size, INT_MAX)));
        return m_memory.size() == size;
    }
    if (size == 0)
        return true;
    if (!m_mapFile.resize(size))
        return false;
    m_map = m_mapFile.map(0, size);
    if (!m_map)
        return false;
    // Bytes that no cell and no fallback writes must read as 0 in the stored record.
    std::memset(m_map, 0, size_t(size));
    return true;
}

char *RecipeCsvReader::recordBytes(int j)
{
    // Records lie back to back: with a data size of 100, record 2 starts at byte 200. The product
    // is taken in 64 bits so that a large area does not overflow an int.
    const qint64 offset = qint64(j) * m_layout.dataSize;
    return m_fileMode ? reinterpret_cast<char *>(m_map) + offset : m_memory.data() + offset;
}

int RecipeCsvReader::parse(const QStringList &elementNames, const QByteArray &codecName)
{
    if (!m_file.seek(0))
        return 2;
    QTextCodec *codec = UtilsHelper::getTextCodec(codecName.constData());
    if (!codec)
        codec = QTextCodec::codecForLocale();
    if (!codec)
        return 6;
    BufferedSource source(m_file);
    // The version line is read past and its content dropped.
    RecipeCsvRules::readLogicalLine(source, nullptr);
    m_recordNames.clear();
    m_unrecognised.clear();
    m_lineElements.clear();
    m_elementIndexHint = -1;
    int line = 0;
    int column = 0;
    QString lineElement;
    QByteArray bytes;
    QString text;
    bool endOfLine = false;
    while (!source.atEnd()) {
        if (mediumLost())
            return 2;
        // A field counts only once a comma or line feed closes it, so a last line without a line
        // feed ends the import with 2.
        if (!RecipeCsvRules::readField(source, bytes, endOfLine))
            return 2;
        text = codec->toUnicode(bytes);
        if (column == 0 && line > 0) {
            lineElement = text;
            m_lineElements.insert(text);
            // Guesses that the file lists the elements in the order of elementNames;
            // indexOfElement() corrects the guess when the names differ.
            ++m_elementIndexHint;
        } else if (column > 0 && line == 0) {
            m_recordNames.append(text);
        } else if (column > 0 && !m_unrecognised.contains(lineElement)) {
            const int j = column - 1;
            const int k = indexOfElement(elementNames, lineElement);
            if (k < 0)
                m_unrecognised.insert(lineElement);
            else if (j < m_recordNames.size() && !storeCell(j, k, text))
                fillFromCache(j, k);
        }
        if (!endOfLine) {
            ++column;
            continue;
        }
        // The names line is complete here, and the area must exist before the first cell of the
        // next line is stored.
        if (line == 0 && !prepareArea())
            return 1;
        // At the end of a line, column is the number of cells after the element name. With four
        // records, a line "Temp,10,20" ends with column 2 and text "20", so records 1 to 3 get 20.
        // Surplus cells change nothing, as the loop then starts past the last record. An empty
        // line is left out.
        if ((column != 0 || !text.isEmpty()) && column != m_recordNames.size() && line > 0
            && !m_unrecognised.contains(lineElement)) {
            // A short line repeats its last cell into the records it lacks.
            const int k = indexOfElement(elementNames, lineElement);
            if (k < 0) {
                m_unrecognised.insert(lineElement);
            } else {
                for (int j = qMax(column - 1, 0); j < m_recordNames.size(); ++j) {
                    if (!storeCell(j, k, text))
                        fillFromCache(j, k);
                }
            }
        }
        ++line;
        column = 0;
    }
    // Data that ends before the names line is closed never reached the call in the loop, yet the
    // fill below needs the area.
    if (line == 0 && !prepareArea())
        return 1;
    for (int k = 0; k < elementNames.size(); ++k) {
        if (m_lineElements.contains(elementNames.at(k)))
            continue;
        for (int j = 0; j < m_recordNames.size(); ++j)
            fillFromCache(j, k);
    }
    return 0;
}

// A hit on the hint saves the linear search for each cell of a line. After an unknown name the
// hint is -1, the next line raises it to 0, and the search then finds the right place again.
int RecipeCsvReader::indexOfElement(const QStringList &names, const QString &name)
{
    if (m_elementIndexHint >= 0 && m_elementIndexHint < names.size() && names.at(m_elementIndexHint) == name)
        return m_elementIndexHint;
    m_elementIndexHint = names.indexOf(name);
    return m_elementIndexHint;
}

bool RecipeCsvReader::textToRaw(const RecipeElement &element, const QString &text, char *buffer)
{
    if (element.byteSize <= 0)
        return false;
    if (element.tagType != RecipeElement::kDateTimeType)
        return PLCDataConverter::toRawDataWithCheck(text, element.tagType, element.byteSize, buffer, element.byteSize);
    qint64 ms = 0;
    // A date and time is stored as 64-bit milliseconds since the epoch, little-endian, so the
    // element needs at least 8 bytes.
    if (element.byteSize < 8 || !parseDateTime(text, &ms))
        return false;
    qToLittleEndian<qint64>(ms, buffer);
    return true;
}

bool RecipeCsvReader::storeCell(int j, int k, const QString &text)
{
    if (k < 0 || k >= m_layout.elements.size() || j < 0 || j >= m_recordNames.size())
        return false;
    const RecipeElement &e = m_layout.elements.at(k);
    if (e.byteOffset + e.byteSize > m_layout.dataSize)
        return false;
    // The text is converted into a separate buffer first, so a refused cell leaves the record's
    // bytes as they were. Elements of up to 64 bytes need no heap allocation.
    char inlineBuffer[64];
    QByteArray heap;
    char *buffer = inlineBuffer;
    if (e.byteSize > int(sizeof inlineBuffer)) {
        heap.resize(e.byteSize);
        buffer = heap.data();
    }
    std::memset(buffer, 0, size_t(qMax(e.byteSize, 0)));
    if (!textToRaw(e, text, buffer))
        return false;
    std::memcpy(recordBytes(j) + e.byteOffset, buffer, size_t(e.byteSize));
    return true;
}

// Only the last record asked for is kept, so the returned reference holds that record's bytes just
// until the next call with another j.
const QByteArray &RecipeCsvReader::fallback(int j)
{
    if (m_fallbackRecord == j)
        return m_fallbackBytes;
    m_fallbackRecord = j;
    DataRecord stored;
    stored.name = m_recordNames.value(j);
    if (!stored.name.isEmpty() && m_cache.findByName(stored.name, stored, true)) {
        m_fallbackBytes = stored.data;
        const int old = m_fallbackBytes.size();
        // The stored bytes may be shorter or longer than the current layout; they are cut or
        // padded with zeros to its size.
        m_fallbackBytes.resize(m_layout.dataSize);
        if (m_layout.dataSize > old)
            std::memset(m_fallbackBytes.data() + old, 0, size_t(m_layout.dataSize - old));
        return m_fallbackBytes;
    }
    // The defaults are the same for every record of the recipe, so they are built once, on first
    // need.
    if (!m_defaultsLoaded) {
        RecipeDataRecord defaults(m_layout);
        RecipeRecordStore::applyDefaultValues(defaults, m_cache.recipeId());
        m_defaultBytes = defaults.data;
        m_defaultBytes.resize(m_layout.dataSize);
        m_defaultsLoaded = true;
    }
    m_fallbackBytes = m_defaultBytes;
    return m_fallbackBytes;
}

void RecipeCsvReader::fillFromCache(int j, int k)
{
    if (k < 0 || k >= m_layout.elements.size() || j < 0 || j >= m_recordNames.size())
        return;
    // The value of the stored record of the same name, else the element's default.
    const RecipeElement &e = m_layout.elements.at(k);
    const QByteArray &source = fallback(j);
    if (e.byteSize > 0 && e.byteOffset + e.byteSize <= source.size())
        std::memcpy(recordBytes(j) + e.byteOffset, source.constData() + e.byteOffset, size_t(e.byteSize));
}

bool RecipeCsvReader::takeRecord(int j, RecipeDataRecord &record) const
{
    if (j < 0 || j >= m_recordNames.size())
        return false;
    const QString &name = m_recordNames.at(j);
    if (name.isEmpty())
        return false;
    record.name = name;
    record.displayName = name;
    const qint64 offset = qint64(j) * m_layout.dataSize;
    const char *bytes = m_fileMode ? reinterpret_cast<const char *>(m_map) + offset : m_memory.constData() + offset;
    // This constructor copies the bytes, so the record stays valid after the area is unmapped.
    record.data = QByteArray(bytes, m_layout.dataSize);
    return true;
}

// A refused record does not stop the others: the rest are still committed and only the result
// turns false. Records without a name are skipped and do not count as refused. For a large file
// the mapping is gone afterwards, so takeRecord() must not be called after this.
bool RecipeCsvReader::storeAll()
{
    QSqlDatabase db = RecipeRecordStore::database();
    const bool inTransaction = db.transaction();
    bool allStored = true;
    RecipeDataRecord record(m_layout);
    for (int j = 0; j < m_recordNames.size(); ++j) {
        if (takeRecord(j, record) && !m_cache.saveByName(record)) {
            PANEL_DEBUG << "data record" << record.name << "of recipe" << m_cache.recipeId() << "refused";
            allStored = false;
        }
    }
    // Flushing before the commit puts whatever the cache still writes into the same transaction.
    m_cache.flush();
    if (inTransaction && !db.commit()) {
        PANEL_DEBUG << "import commit failed";
        db.rollback();
        allStored = false;
    }
    // The database's file and its folder (where the journal went) only.
    FileSync::syncFile(db.databaseName());
    if (m_map) {
        m_mapFile.unmap(m_map);
        // Keeps the destructor from unmapping the same area twice.
        m_map = nullptr;
    }
    m_mapFile.close();
    return allStored;
}
