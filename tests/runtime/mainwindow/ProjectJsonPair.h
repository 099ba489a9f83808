#ifndef PROJECTJSONPAIR_H
#define PROJECTJSONPAIR_H

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

// One property of a builder-made project record, as the builder reads it:
// [key, value]. Shared, as the tests of one program compile together.
inline QJsonArray pair(const char *key, const QJsonValue &value)
{
    return QJsonArray{ QString::fromLatin1(key), value };
}

#endif
