/*
 * Serves tag lookups from an in-memory hash that a test fills with add() or edits directly through
 * the public fields. Name lookups resolve to an id first and then take the id path, while requests
 * and recipe registrations are recorded for the test to inspect.
 */
#ifndef FAKETAGVALUESOURCE_H
#define FAKETAGVALUESOURCE_H

#include "TagValueConverter.h"
#include "TagValueSource.h"

#include <QHash>
#include <QStringList>

// Tags held in a table: enough for limits and text references.
class FakeTagValueSource : public TagValueSource
{
public:
    struct Tag
    {
        QString name;
        int dataType = 4;
        QVariant value;
        bool connected = true;
        bool online = true;
    };

    void add(int id, const Tag &tag) { tags.insert(id, tag); }

    bool tagExists(int tagId) const override { return tags.contains(tagId); }
    // An unknown id yields a default Tag, so the answer is type 4, not an error.
    int tagDataType(int tagId) const override { return tags.value(tagId).dataType; }
    QVariant storedValue(int tagId) const override { return tags.value(tagId).value; }
    QVariant tagValue(int tagId) const override
    {
        const Tag t = tags.value(tagId);
        return TagValueConverter::displayValue(t.value, t.connected, t.online);
    }
    bool isTagConnected(int tagId) const override { return tags.value(tagId).connected; }
    int tagIdByName(const QString &name) const override
    {
        for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
            // An empty name matches nothing, even a tag whose own name is empty.
            if (!name.isEmpty() && it->name == name)
                return it.key();
        }
        return -1;
    }
    QVariant tagValueByName(const QString &name) const override
    {
        const int id = tagIdByName(name);
        return id < 0 ? QVariant() : tagValue(id);
    }
    int requestTagByName(const QString &name) override
    {
        requests.append(name);
        const int id = tagIdByName(name);
        // The request is logged even for unknown names; only a known tag with a prepared answer
        // gets the new value and becomes connected.
        if (id >= 0 && answers.contains(name)) {
            tags[id].value = answers.value(name);
            tags[id].connected = true;
        }
        return id;
    }
    void addRecipeTextTag(int tagId) override { recipeTags.append(tagId); }

    QHash<int, Tag> tags;
    QHash<QString, QVariant> answers;   // value a read request brings
    QStringList requests;
    QList<int> recipeTags;
};

#endif
