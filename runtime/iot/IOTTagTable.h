#ifndef IOTTAGTABLE_H
#define IOTTAGTABLE_H

#include "IOTTagInfo.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QVector>

#include <functional>

// The project's IoT tags by id, shared by the GUI thread (the module's
// commands) and the upload thread: every access takes the table's lock, and
// the upload thread works on copies it hands back.
class IOTTagTable
{
public:
    // Adds the tags of the service's IoT list (stream of int32 id, name,
    // int8 type, int32 element size) that the table lacks; the first entry
    // of an id stays. Appends every listed tag's list entry to `entries`,
    // duplicates included, and returns how many.
    int load(const QByteArray &list, QByteArray *entries);

    bool contains(int id) const;
    int dataType(int id) const;
    // A subscription replaces every period at once; ids the table lacks are
    // skipped. Each subscribed entry takes the value its first frame carries
    // (`valueOf`, called without the table's lock) stamped `stampMs`, in the
    // same step: the upload thread sees the subscription with those values,
    // never one without the other. Returns the subscribed entries.
    QVector<IOTTagInfo> subscribe(const QVector<QPair<qint32, qint32>> &periods,
                                  const std::function<QVariant(qint32)> &valueOf, qint64 stampMs);
    void unsubscribe(const QVector<qint32> &ids);
    // The subscribed entries as they stand, in id order, into `out` (its room
    // kept), when
    // the table's tags or subscriptions changed since `*generation`, which is
    // brought up to date; false, `out` untouched, when they did not. In id
    // order a pass reads the service's tags as they lie in its store, not
    // scattered as this table's hash holds them.
    bool subscribedSince(quint64 *generation, QVector<IOTTagInfo> *out) const;
    // Keeps what the upload thread sent of an entry; the period stays the
    // table's own.
    void storeUpload(const IOTTagInfo &entry);
    int size() const;

    // The ids of the project's IoT tags (":/IOTtag.dat", int32 each), in
    // file order; none without the resource.
    static QList<int> projectTagIds();

private:
    mutable QMutex m_lock;
    QHash<qint32, IOTTagInfo> m_tags;
    quint64 m_generation = 1;   // counts changes of the tags and their periods
};

#endif
