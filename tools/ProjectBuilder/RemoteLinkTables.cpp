/*
 * Turns remote-link settings into XML and stores rows in the project's SQLite database. givenXml
 * passes each attribute through attributeText, which swaps tag names for ids. inProjectDatabase
 * opens the database and hands it to a callback inside one transaction; run takes that handle, and
 * tagOf supplies ids to bind.
 */
#include "RemoteLinkTables.h"

#include "JsonValues.h"
#include "LogConfigWriter.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QXmlStreamWriter>

namespace {

// An attribute's text: a tag name where one is allowed becomes its id.
bool attributeText(const TagIdResolver &resolver, const QJsonObject &element, const QString &name,
                   const QJsonValue &value, QString *text, QString *error)
{
    // The mode sits in a sibling attribute: "portValue" is checked against "portValueMode", and
    // only mode 2 makes its text a tag reference.
    const QString valueMode = name.endsWith(QLatin1String("Value")) ? name + QStringLiteral("Mode") : QString();
    const bool namesTag = name.endsWith(QLatin1String("TagId"))
                          || (!valueMode.isEmpty() && element.value(valueMode).toInt() == 2);
    if (value.isString() && namesTag) {
        // Text that parses as a number, such as "12", already is an id and is copied unchanged
        // below; only other text goes to the resolver.
        bool number = false;
        value.toString().toInt(&number);
        if (!number) {
            int id = 0;
            if (!resolver.resolve(value, "server setting", &id, error))
                return false;
            *text = QString::number(id);
            return true;
        }
    }
    *text = JsonValues::toVariant(value).toString();
    return true;
}

} // namespace

namespace RemoteLinkTables {

bool givenXml(const TagIdResolver &resolver, const QJsonObject &server, const QString &root, QString *xml,
              QString *error)
{
    QXmlStreamWriter out(xml);
    out.writeStartElement(root);
    for (auto element = server.begin(); element != server.end(); ++element) {
        // Settings have attributes but no children, so each one becomes an empty element; a value
        // that is not an object gives an element without attributes.
        out.writeEmptyElement(element.key());
        const QJsonObject attributes = element.value().toObject();
        for (auto a = attributes.begin(); a != attributes.end(); ++a) {
            QString text;
            if (!attributeText(resolver, attributes, a.key(), a.value(), &text, error))
                return false;
            out.writeAttribute(a.key(), text);
        }
    }
    out.writeEndElement();
    return true;
}

bool run(QSqlDatabase &db, const QString &statement, const QVariantList &values, QString *error)
{
    QSqlQuery query(db);
    query.prepare(statement);
    // Values bind by position, so their order must match the question marks in the statement.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool tagOf(const TagIdResolver &resolver, const QJsonObject &object, const char *key, int *tagId, QString *error)
{
    const QJsonValue tag = object.value(QLatin1String(key));
    if (tag.isDouble()) {
        *tagId = tag.toInt();
        return true;
    }
    return resolver.resolve(tag, "entry tag", tagId, error);
}

bool inProjectDatabase(const QString &projectFolder, const std::function<bool(QSqlDatabase &, QString *)> &write,
                       QString *error)
{
    const QString name = QStringLiteral("RemoteLinkTables-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QDir(projectFolder).filePath(QLatin1String(LogConfigWriter::DatabaseName)));
        // The chain stops at the first failure, so a callback returning false skips the commit and
        // closing the connection discards its rows.
        ok = db.open() && db.transaction() && write(db, error) && db.commit();
        if (!db.isOpen())
            *error = db.lastError().text();
        db.close();
    }
    // The connection may be removed only after the last QSqlDatabase handle is gone, hence the
    // inner block around db.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace RemoteLinkTables
