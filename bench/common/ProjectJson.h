#ifndef BENCH_PROJECTJSON_H
#define BENCH_PROJECTJSON_H

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The small forms of a project description the GUI benches build.
namespace ProjectJson {

// A [key, value] pair of a property or setting list.
inline QJsonArray pair(const char *key, const QJsonValue &value)
{
    return QJsonArray{ QString::fromLatin1(key), value };
}

// A value under its type's name, as { "rect": [...] } or { "color": "..." }.
inline QJsonObject typed(const char *type, const QJsonValue &value)
{
    return QJsonObject{ { QString::fromLatin1(type), value } };
}

} // namespace ProjectJson

#endif
