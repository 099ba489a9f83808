#ifndef RECIPERECORDSTORE_H
#define RECIPERECORDSTORE_H

#include "RecipeDataRecord.h"

#include <QtCore/QVariantList>
#include <QtSql/QSqlDatabase>

// Stateless operations on the project tables `RecipeList`, `Elements` and
// `DataRecords`. Every value from outside (names, ids) is bound, never
// spliced into the statement; `Elements` is read in rowid order so that slot
// k names the same element in every reader.
class RecipeRecordStore
{
public:
    RecipeRecordStore() = delete;

    // The connection all statements run on: the default connection unless a
    // host names another (the supervisor, the builder). Used by one thread.
    static void setConnectionName(const QString &name);
    static QString connectionName();
    static QSqlDatabase database();

    static bool loadRecipeLayout(int recipeId, RecipeLayout &layout);
    static void recipeName(int recipeId, QString &name);
    static void findDataRecordName(int recipeId, int id, QString &name);
    static QString dataRecordName(int recipeId, int id);
    static bool allDataRecordDisplayNames(int recipeId, QVariantList &list);
    static int dataRecordIdByName(int recipeId, const QString &name);
    static bool dataRecordNameExists(int recipeId, const QString &name);
    static bool dataRecordExists(int recipeId, int id);
    static bool deleteDataRecords(int recipeId, int id, bool sync);
    // True only when a row was changed.
    static bool updateDataRecord(const DataRecord &record, int recipeId, bool withDisplayName);
    static bool insertDataRecord(const DataRecord &record, int recipeId, qint64 *rowId = nullptr);
    // By the row's own key: no table scan (bulk imports).
    static bool updateDataRecordAt(qint64 rowId, const DataRecord &record);
    static bool loadDataAt(qint64 rowId, QByteArray &data);
    static bool saveDataRecord(const DataRecord &record, int recipeId, bool isNew, bool withDisplayName);
    static int maxDataRecordId(int recipeId);
    static bool findDataRecordByName(DataRecord &record, int recipeId, bool withData);
    static bool loadDataRecord(DataRecord &record, int recipeId, int id, bool namesOnly);
    static bool initDataRecord(RecipeDataRecord &record, int recipeId);
    // Element defaults as `Elements` stores them (decimals not applied), each
    // repeated over the members of an array element.
    static bool applyDefaultValues(RecipeDataRecord &record, int recipeId);

    // Element k of record bytes that hold at least the layout's dataSize.
    static QVariant elementValue(const RecipeLayout &layout, int k, const char *data);
    // Writes element k; the slot keeps its bytes when the value does not convert.
    static bool setElementValue(const RecipeLayout &layout, int k, const QVariant &value, char *data);
    static QVariant formatDefaultValue(int decimals, int tagType, const QVariant &value);

    // The Data column's form: 4-byte big-endian length, then a zlib stream.
    static QByteArray compressData(const QByteArray &data);
    // Inflates a Data blob into `out` (size bytes): the bytes copied; the rest
    // of `out` is zero. A blob that is no zlib stream copies nothing.
    static int fitData(const QByteArray &blob, char *out, int size);
    // The whole uncompressed content of a blob (bounded by its length field).
    static QByteArray uncompressData(const QByteArray &blob);

private:
    static bool olderThan1401();
};

#endif
