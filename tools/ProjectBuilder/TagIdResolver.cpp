/*
 * Indexes the named tag records once at construction, then turns JSON references into ids by
 * lookup, so the writers can accept a tag by number or by name.
 */
#include "TagIdResolver.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

TagIdResolver::TagIdResolver(const QJsonObject &description)
{
    const QJsonArray records =
        description.value(QLatin1String("tags")).toObject().value(QLatin1String("records")).toArray();
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        const QString name = record.value(QLatin1String("name")).toString();
        // The first record of a name wins; a later duplicate and a record without a name are left
        // out of the index.
        if (!name.isEmpty() && !m_ids.contains(name))
            m_ids.insert(name, record.value(QLatin1String("id")).toInt());
    }
}

bool TagIdResolver::resolve(const QJsonValue &reference, const char *what, int *id, QString *error) const
{
    if (reference.isString()) {
        const auto it = m_ids.constFind(reference.toString());
        if (it != m_ids.cend()) {
            *id = *it;
            return true;
        }
    } else if (reference.isDouble()) {
        const double number = reference.toDouble();
        // 5.0 passes as 5, while 5.5 and 3000000000 fall through to the error, since the cast
        // needs a whole number within int range. The id is not checked against the records here.
        if (std::floor(number) == number && std::fabs(number) <= 2147483647.0) {
            *id = int(number);
            return true;
        }
    }
    if (error) {
        *error = QStringLiteral("\"%1\": no tag \"%2\" (a tag id or the name of a tag record)")
                     .arg(QLatin1String(what), reference.toVariant().toString());
    }
    return false;
}

bool TagIdResolver::knows(int id) const
{
    for (auto it = m_ids.constBegin(); it != m_ids.constEnd(); ++it) {
        if (it.value() == id)
            return true;
    }
    return false;
}
