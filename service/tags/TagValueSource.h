#ifndef TAGVALUESOURCE_H
#define TAGVALUESOURCE_H

#include <QString>
#include <QVariant>

// What the limit evaluation and the text references need to know about
// tags. The service answers from its tag nodes; tests answer from a table.
class TagValueSource
{
public:
    virtual ~TagValueSource();

    virtual bool tagExists(int tagId) const = 0;
    virtual int tagDataType(int tagId) const = 0;
    // The value as stored on the tag.
    virtual QVariant storedValue(int tagId) const = 0;
    // The value to show: "#####" while an online tag's connection is down.
    virtual QVariant tagValue(int tagId) const = 0;
    virtual bool isTagConnected(int tagId) const = 0;
    virtual int tagIdByName(const QString &name) const = 0;
    // Invalid for an empty or unknown name.
    virtual QVariant tagValueByName(const QString &name) const = 0;

    // A one-shot read of the named tag (may wait for it); the tag id or -1.
    virtual int requestTagByName(const QString &name);
    // A tag used by the texts of a data record.
    virtual void addRecipeTextTag(int tagId);
};

#endif
