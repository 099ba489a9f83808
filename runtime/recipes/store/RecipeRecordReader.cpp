/*
 * Reads one record at a time through a statement that stays prepared between calls. read()
 * compares the remembered connection name and driver with the store's current ones, prepares again
 * if they differ, then binds, runs and copies the row out.
 */
#include "RecipeRecordReader.h"

#include "PanelDebug.h"
#include "RecipeRecordStore.h"

#include <QtSql/QSqlError>

bool RecipeRecordReader::prepare()
{
    const QSqlDatabase db = RecipeRecordStore::database();
    m_query = std::make_unique<QSqlQuery>(db);
    m_driver = db.driver();
    m_connection = RecipeRecordStore::connectionName();
    if (m_query->prepare(QStringLiteral("select Name,DisplayName,Data from DataRecords where recipeId=? and Id=?")))
        return true;
    PANEL_DEBUG << m_query->lastQuery() << m_query->lastError().text();
    // Forgetting the driver makes the next read() prepare again instead of using the failed
    // statement.
    m_driver.clear();
    return false;
}

bool RecipeRecordReader::run(int recipeId, int id)
{
    m_query->bindValue(0, recipeId);
    m_query->bindValue(1, id);
    return m_query->exec();
}

// Returns false for a missing row and leaves the record untouched. The caller must have sized
// record.data, as its size decides how many bytes are taken.
bool RecipeRecordReader::read(DataRecord &record, int recipeId, int id)
{
    const bool kept = m_driver && m_connection == RecipeRecordStore::connectionName()
        && m_driver == RecipeRecordStore::database().driver();
    if (!kept && !prepare())
        return false;
    // A statement kept across a close of its connection is gone: made once more.
    if (!run(recipeId, id) && (!prepare() || !run(recipeId, id))) {
        PANEL_DEBUG << m_query->lastQuery() << m_query->lastError().text();
        return false;
    }
    const bool found = m_query->next();
    if (found) {
        record.id = id;
        record.name = m_query->value(0).toString();
        record.displayName = m_query->value(1).toString();
        RecipeRecordStore::fitData(m_query->value(2).toByteArray(), record.data.data(), record.data.size());
    }
    // Done with the row: the statement holds no read lock between switches.
    m_query->finish();
    return found;
}
