/*
 * Stores the recipes of a description in the project's SQLite database and adds their display
 * texts to the translation catalogues. A write opens its own connection, points RecipeRecordStore
 * at it and runs all statements in one transaction. For each recipe the list row and element rows
 * go in before the data records, because the store builds a record's layout from nothing but the
 * recipe id. Errors travel up as text and are wrapped once by the write method. withRecipeTexts is
 * separate: it touches no database and returns an extended copy of the description.
 */
#include "RecipeTableWriter.h"

#include "JsonValues.h"
#include "LogConfigWriter.h"
#include "RecipeRecordStore.h"
#include "TagFileWriter.h"
#include "TagIdResolver.h"

#include <QDir>
#include <QJsonArray>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <TagDefinition.h>

using JsonValues::intOf;
using JsonValues::textOf;

namespace recipetables {

// IF NOT EXISTS lets the statements run on a database that already has these tables. DefaultValue
// has no declared type, so SQLite keeps a bound number as a number and a text as text. No column
// is a key; ids are stored as the description gives them.
const char *const kRecipeSchema[] = {
    "CREATE TABLE IF NOT EXISTS RecipeList(Id INTEGER, Name TEXT, SynchronizeOffline INTEGER, "
    "SynchronizeConnection INTEGER, DisplayName TEXT, StorageLocation INTEGER, Path TEXT, Version TEXT)",
    "CREATE TABLE IF NOT EXISTS Elements(RecipeId INTEGER, Id INTEGER, Name TEXT, DisplayName TEXT, "
    "TagId INTEGER, TagType INTEGER, ArrayCount INTEGER, DefaultValue, Decimal INTEGER, Infotext TEXT, "
    "TagLength INTEGER)",
    "CREATE TABLE IF NOT EXISTS DataRecords(recipeId INTEGER, Id INTEGER, Name TEXT, DisplayName TEXT, "
    "Data BLOB, UpdateDisplayName INTEGER)",
};

// Expects a prepared query with its values bound and a non-null error, which is overwritten on
// failure.
bool runRecipeStatement(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

// The tag records of the description by id.
QHash<int, QJsonObject> recipeTagRecords(const QJsonObject &description)
{
    QHash<int, QJsonObject> records;
    const QJsonArray list = description.value(QLatin1String("tags")).toObject().value(QLatin1String("records")).toArray();
    // If two records share an id, the later one replaces the earlier.
    for (const QJsonValue &value : list)
        records.insert(value.toObject().value(QLatin1String("id")).toInt(), value.toObject());
    return records;
}

// Inserts one row per element in array order. writeRecipeRecords later uses a layout's rowIndex to
// index this same array, so the two orders must agree.
bool writeRecipeElements(QSqlDatabase &db, int recipeId, const QJsonArray &elements, const QJsonObject &description,
                   QString *error)
{
    const TagIdResolver resolver(description);
    const QHash<int, QJsonObject> tags = recipeTagRecords(description);
    QSqlQuery query(db);
    // Prepared once and executed per element: after each exec, addBindValue starts again at the
    // first placeholder, so the bind order must follow the column list.
    query.prepare(QStringLiteral("INSERT INTO Elements(RecipeId,Id,Name,DisplayName,TagId,TagType,ArrayCount,"
                                 "DefaultValue,Decimal,Infotext,TagLength) VALUES(?,?,?,?,?,?,?,?,?,?,?)"));
    for (const QJsonValue &value : elements) {
        const QJsonObject e = value.toObject();
        int tagId = 0;
        if (!resolver.resolve(e.value(QLatin1String("tag")), "recipe element tag", &tagId, error))
            return false;
        TagDefinition tag;
        // A resolved id alone is not enough, since the definition is built from the tag's record.
        if (!tags.contains(tagId)) {
            *error = QStringLiteral("recipe %1: element %2 names no tag record").arg(recipeId).arg(textOf(e, "name"));
            return false;
        }
        if (!TagFileWriter::tagDefinition(tags.value(tagId), &tag, error))
            return false;
        query.addBindValue(recipeId);
        query.addBindValue(intOf(e, "id"));
        query.addBindValue(textOf(e, "name"));
        query.addBindValue(textOf(e, "displayName"));
        query.addBindValue(tagId);
        query.addBindValue(int(tag.dataType));
        query.addBindValue(tag.arrayCount);
        query.addBindValue(e.value(QLatin1String("default")).toVariant());
        query.addBindValue(intOf(e, "decimals"));
        query.addBindValue(textOf(e, "infotext"));
        query.addBindValue(tag.byteLength);
        if (!runRecipeStatement(query, error))
            return false;
    }
    return true;
}

// Builds one prototype with the recipe's layout and default values and copies it for each record,
// so a value missing from the description keeps its default. The recipe's elements must already be
// inserted on the connection the store uses.
bool writeRecipeRecords(QSqlDatabase &db, int recipeId, const QJsonArray &elementList, const QJsonArray &records,
                        QString *error)
{
    RecipeDataRecord prototype;
    if (!RecipeRecordStore::initDataRecord(prototype, recipeId)
        || !RecipeRecordStore::applyDefaultValues(prototype, recipeId)) {
        *error = QStringLiteral("recipe %1: no layout").arg(recipeId);
        return false;
    }
    for (const QJsonValue &value : records) {
        const QJsonObject r = value.toObject();
        RecipeDataRecord record = prototype;
        record.id = intOf(r, "id");
        record.name = textOf(r, "name");
        record.displayName = r.contains(QLatin1String("displayName")) ? textOf(r, "displayName") : record.name;
        const QJsonObject values = r.value(QLatin1String("values")).toObject();
        const QVector<RecipeElement> &elements = record.layout().elements;
        // The loop counts slots, not described elements: members of an array tag are separate
        // slots that lead back to one element through rowIndex. Slot k is value 3 + k of the
        // record.
        for (int k = 0; k < elements.size(); ++k) {
            // By the element's own name: the slot names of array members
            // depend on the project version.
            const QString name = textOf(elementList.at(elements.at(k).rowIndex).toObject(), "name");
            const QJsonValue v = values.value(name);
            // An array supplies one value per member: with "Steps": [1, 2, 3], the slot with
            // arrayIndex 1 gets 2. A negative index counts as 0, and a single value is used for
            // each member slot. If the array is too short, at() returns undefined and the default
            // stays.
            const QJsonValue member = v.isArray() ? v.toArray().at(qMax(elements.at(k).arrayIndex, 0)) : v;
            if (!member.isUndefined() && !member.isNull())
                record.setValue(3 + k, member.toVariant());
        }
        // Raw data bypasses the store: the decoded blob is inserted unchanged, and the values set
        // above have no effect on the row. Only the id and the two names come from the record.
        if (r.contains(QLatin1String("data"))) {
            QSqlQuery raw(db);
            raw.prepare(QStringLiteral("INSERT INTO DataRecords(recipeId,Id,Name,DisplayName,Data,UpdateDisplayName) "
                                       "VALUES(?,?,?,?,?,0)"));
            raw.addBindValue(recipeId);
            raw.addBindValue(record.id);
            raw.addBindValue(record.name);
            raw.addBindValue(record.displayName);
            raw.addBindValue(QByteArray::fromBase64(textOf(r, "data").toLatin1()));
            if (!runRecipeStatement(raw, error))
                return false;
        } else if (!RecipeRecordStore::insertDataRecord(record, recipeId)) {
            *error = QStringLiteral("recipe %1: record %2 not stored").arg(recipeId).arg(record.id);
            return false;
        }
    }
    return true;
}

// Creates the tables, then writes recipe by recipe and stops at the first error. Undoing rows
// already inserted is left to the caller's transaction.
bool writeRecipeTables(QSqlDatabase &db, const QJsonObject &description, QString *error)
{
    QSqlQuery query(db);
    for (const char *statement : kRecipeSchema) {
        if (!query.exec(QLatin1String(statement)))
            return (*error = query.lastError().text(), false);
    }
    for (const QJsonValue &value : description.value(QLatin1String("recipes")).toArray()) {
        const QJsonObject recipe = value.toObject();
        const int id = intOf(recipe, "id");
        query.prepare(QStringLiteral("INSERT INTO RecipeList(Id,Name,SynchronizeOffline,SynchronizeConnection,"
                                     "DisplayName,StorageLocation,Path,Version) VALUES(?,?,?,?,?,?,?,?)"));
        query.addBindValue(id);
        query.addBindValue(textOf(recipe, "name"));
        query.addBindValue(intOf(recipe, "synchronizeOffline", 1));
        query.addBindValue(intOf(recipe, "synchronizeConnection"));
        query.addBindValue(textOf(recipe, "displayName"));
        query.addBindValue(intOf(recipe, "storageLocation"));
        query.addBindValue(textOf(recipe, "path"));
        query.addBindValue(textOf(recipe, "version"));
        if (!runRecipeStatement(query, error)
            || !writeRecipeElements(db, id, recipe.value(QLatin1String("elements")).toArray(), description, error)
            || !writeRecipeRecords(db, id, recipe.value(QLatin1String("elements")).toArray(),
                                   recipe.value(QLatin1String("records")).toArray(), error))
            return false;
    }
    return true;
}

} // namespace recipetables

using namespace recipetables;

bool RecipeTableWriter::write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &,
                              QString *error)
{
    if (!description.contains(QLatin1String("recipes")))
        return true;
    // The random suffix keeps this name from clashing with a registered connection, which
    // addDatabase would replace.
    const QString name = QStringLiteral("RecipeTableWriter-") + QUuid::createUuid().toString();
    // The store's connection name is shared static state, so it is remembered here and restored
    // below on success and failure alike.
    const QString previous = RecipeRecordStore::connectionName();
    QString failure;
    bool ok = false;
    {
        // The enclosing braces end the life of db before removeDatabase, which expects that no
        // QSqlDatabase object still holds the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(projectFolder).filePath(QLatin1String(LogConfigWriter::DatabaseName)));
        RecipeRecordStore::setConnectionName(name);
        // Short-circuiting lets commit run only after all tables were written. Otherwise the open
        // transaction is dropped when the connection closes, so no partial recipes remain.
        ok = db.open() && db.transaction() && writeRecipeTables(db, description, &failure) && db.commit();
        if (!db.isOpen())
            failure = db.lastError().text();
        RecipeRecordStore::setConnectionName(previous);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok || failWith(error, QStringLiteral("cannot write the recipes: %1").arg(failure));
}

QJsonObject RecipeTableWriter::withRecipeTexts(const QJsonObject &description)
{
    const QJsonArray recipes = description.value(QLatin1String("recipes")).toArray();
    if (recipes.isEmpty())
        return description;
    QJsonObject added;
    for (const QJsonValue &value : recipes) {
        const QJsonObject recipe = value.toObject();
        const int id = intOf(recipe, "id");
        if (!textOf(recipe, "displayName").isEmpty())
            added.insert(QStringLiteral("%1_DisplayName").arg(id), textOf(recipe, "displayName"));
        for (const QJsonValue &e : recipe.value(QLatin1String("elements")).toArray()) {
            const QJsonObject element = e.toObject();
            const int elementId = intOf(element, "id");
            if (!textOf(element, "displayName").isEmpty())
                added.insert(QStringLiteral("E_%1_%2_DisplayName").arg(id).arg(elementId), textOf(element, "displayName"));
            if (!textOf(element, "infotext").isEmpty())
                added.insert(QStringLiteral("E_%1_%2_Infotext").arg(id).arg(elementId), textOf(element, "infotext"));
        }
        // Recipes and elements are skipped when their text is empty, but each record gets a key.
        // Record 2 of recipe 1, named "Raw" and without a display name, adds D_1_2_DisplayName
        // with the text "Raw".
        for (const QJsonValue &r : recipe.value(QLatin1String("records")).toArray()) {
            const QJsonObject record = r.toObject();
            const QString shown = record.contains(QLatin1String("displayName")) ? textOf(record, "displayName")
                                                                                : textOf(record, "name");
            added.insert(QStringLiteral("D_%1_%2_DisplayName").arg(id).arg(intOf(record, "id")), shown);
        }
    }
    QJsonObject texts = description.value(QLatin1String("texts")).toObject();
    // With no languages the merge loop would do nothing, so one is created to carry the texts.
    if (texts.isEmpty())
        texts.insert(QStringLiteral("English"), QJsonObject());
    for (auto language = texts.begin(); language != texts.end(); ++language) {
        // toObject returns copies, so the changed context has to be put back into the catalogue,
        // and the catalogue into the language entry.
        QJsonObject catalogue = language.value().toObject();
        QJsonObject context = catalogue.value(QLatin1String("RecipeView")).toObject();
        for (auto it = added.constBegin(); it != added.constEnd(); ++it) {
            if (!context.contains(it.key()))
                context.insert(it.key(), it.value());
        }
        catalogue.insert(QStringLiteral("RecipeView"), context);
        language.value() = catalogue;
    }
    QJsonObject result = description;
    result.insert(QStringLiteral("texts"), texts);
    return result;
}
