#ifndef RECIPECSVREADER_H
#define RECIPECSVREADER_H

#include "RecipeDataRecord.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>

class QIODevice;
class QTextCodec;
class RecipeRecordCache;

// One import of a recipe CSV file: the cells are converted into record bytes
// in a scratch area (memory, or the mapped ".recipe.map" for large files),
// then stored record by record under their names.
class RecipeCsvReader
{
public:
    // Files from this size on are staged in the scratch file.
    static constexpr qint64 kMemoryLimit = 10485760;

    RecipeCsvReader(int mode, QIODevice &file, RecipeRecordCache &cache);
    ~RecipeCsvReader();

    // 0 done; 1 the scratch file failed; 2 the medium went away or the data
    // ended inside a field; 4 wrong mode; 6 no text codec.
    int read(const QStringList &elementNames, const QByteArray &codecName);
    int recordCount() const { return m_recordNames.size(); }
    bool takeRecord(int j, RecipeDataRecord &record) const;
    // Stores every named record in one transaction; false when one was refused.
    bool storeAll();

    static bool textToRaw(const RecipeElement &element, const QString &text, char *buffer);

private:
    Q_DISABLE_COPY(RecipeCsvReader)

    int parse(const QStringList &elementNames, const QByteArray &codecName);
    bool prepareArea();
    char *recordBytes(int j);
    bool storeCell(int j, int k, const QString &text);
    void fillFromCache(int j, int k);
    const QByteArray &fallback(int j);
    int indexOfElement(const QStringList &names, const QString &name);
    bool mediumLost() const;

    int m_mode;
    QIODevice &m_file;
    RecipeRecordCache &m_cache;
    const RecipeLayout &m_layout;
    QString m_path;
    int m_medium = 0;
    bool m_fileMode = false;
    QFile m_mapFile;
    uchar *m_map = nullptr;
    QByteArray m_memory;
    QStringList m_recordNames;
    QSet<QString> m_lineElements;
    QSet<QString> m_unrecognised;
    int m_elementIndexHint = -1;
    int m_fallbackRecord = -1;
    QByteArray m_fallbackBytes;
    QByteArray m_defaultBytes;
    bool m_defaultsLoaded = false;
};

#endif
