#ifndef RECIPERECORDREADER_H
#define RECIPERECORDREADER_H

#include "DataRecord.h"

#include <QtCore/QPointer>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlQuery>

#include <memory>

// Reads single data records, names and bytes, with one statement kept
// prepared between reads (a view reads one per record switch). Prepared again
// when the store's connection is another one, or was closed and reopened.
// Used by the thread that owns the store's connection.
class RecipeRecordReader
{
public:
    // As RecipeRecordStore::loadDataRecord with names and data: `record.data`
    // sized beforehand takes the inflated bytes, the rest zero.
    bool read(DataRecord &record, int recipeId, int id);

private:
    bool prepare();
    bool run(int recipeId, int id);

    // Made at the first read: none holds a connection before.
    std::unique_ptr<QSqlQuery> m_query;
    QPointer<QSqlDriver> m_driver;
    QString m_connection;
};

#endif
