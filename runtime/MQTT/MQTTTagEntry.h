#ifndef MQTTTAGENTRY_H
#define MQTTTAGENTRY_H

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// How a group reads and writes its tags (the tag service, or a test's table).
using MQTTTagReader = std::function<QVariant(int tagId)>;
using MQTTTagWriter = std::function<void(int tagId, const QVariant &value)>;

// One tag of a publish or subscription group: where its value sits in the
// group's JSON object. The name "a/b" names member b of member a, "a[2]"
// element 2 of array a; empty parts (two slashes in a row, a slash at an
// end) are dropped.
class MQTTTagEntry
{
public:
    // One part of a path: a key, with an index when the part holds "[" and "]".
    struct Part
    {
        QString key;
        int index = -1;   // -1: none
        bool hasIndex() const { return index >= 0; }
    };

    // An index beyond this makes the entry unusable: arrays are filled up to
    // their index on every publication.
    static constexpr int kMaxIndex = 65535;

    MQTTTagEntry() = default;
    MQTTTagEntry(int entryId, int tagId, const QString &name);

    int entryId = -1;   // -1 for subscription entries
    int tagId = 0;
    QString name;
    QStringList path;
    QVector<Part> parts;

    // False for an empty path or an index beyond kMaxIndex.
    bool isUsable() const;

    static QStringList splitPath(const QString &name);
    // The key before the first "[" and the unsigned number between it and
    // the first "]" (not a number: 0); without both, the whole part.
    static Part partOf(const QString &text);
};

#endif
