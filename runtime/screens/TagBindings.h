#ifndef TAGBINDINGS_H
#define TAGBINDINGS_H

#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>

class QObject;
class TagObj;

// Binds screen items to their tags while a screen loads: a property that
// holds a tag id connects the tag's relay to the item's slot named after the
// property ("tagId" -> slot_tagIdChanged(QVariant,int,int)), or to the
// property's alternative slot when the item lacks that one.
class TagBindings
{
public:
    using RelayLookup = std::function<TagObj *(int tagId)>;

    explicit TagBindings(RelayLookup relayOf);

    // Binds `property` of `item` to the tag its value names; false when
    // nothing was bound (no int, -1, no relay, no slot).
    bool bindProperty(QObject *item, const QString &property, const QVariant &value) const;
    // A "tagId" of a shape item also reports the tag's state; false (with a
    // debug line) when that cannot be connected.
    bool bindState(QObject *item, const QVariant &value) const;
    // "xyContorTagId" and "logTimeTag": fixed slots, no property.
    bool bindSpecial(QObject *item, const QString &key, const QVariant &value) const;
    // The cells of a report view: their relays' events on, values to slot_TagChanged.
    void bindReport(QObject *view, const QList<int> &tagIds) const;
    // A dynamic curve's tags, each bound once however often it is named.
    void bindDynCurve(QObject *curve, const QList<int> &tagIds) const;
    // The tag an event of `item` writes through a function: the item shows
    // its outage as it shows a bound tag's. False without a relay or when the
    // item is no shape item.
    bool bindWrittenTag(QObject *item, int tagId) const;

private:
    TagObj *relayFor(const QObject *item, const QVariant &value) const;

    RelayLookup m_relayOf;
};

#endif
