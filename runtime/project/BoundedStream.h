#ifndef BOUNDEDSTREAM_H
#define BOUNDEDSTREAM_H

#include <QColor>
#include <QDataStream>
#include <QFont>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>

// Reading Qt containers from project files without trusting their counts:
// Qt's own operators reserve whatever count the file claims, so a damaged
// count would end the program instead of the reading. Each reader checks the
// count against the bytes left before it reads an element; on any failure the
// stream status is ReadCorruptData (or ReadPastEnd) and the container is left
// empty.
namespace BoundedStream {

// Smallest stored size of one element of each type.
inline int minimumBytes(const int *) { return 4; }
inline int minimumBytes(const bool *) { return 1; }
inline int minimumBytes(const QString *) { return 4; }
inline int minimumBytes(const QPoint *) { return 8; }
inline int minimumBytes(const QFont *) { return 4; }
inline int minimumBytes(const QColor *) { return 11; }
template <typename T>
int minimumBytes(const QList<T> *) { return 4; }
inline int minimumBytes(const QStringList *) { return 4; }

bool countFits(QDataStream &in, quint32 count, int minimumElementBytes);
bool fail(QDataStream &in);

bool readOne(QDataStream &in, int *value);
bool readOne(QDataStream &in, bool *value);
bool readOne(QDataStream &in, QString *value);
bool readOne(QDataStream &in, QPoint *value);
bool readOne(QDataStream &in, QFont *value);
// Qt stores any spec byte it reads into the colour, and a later conversion of
// a spec that QColor::Spec does not name reads outside its tables: refused here.
bool readOne(QDataStream &in, QColor *value);
bool readOne(QDataStream &in, QStringList *value);

template <typename T>
bool readOne(QDataStream &in, QList<T> *list)
{
    list->clear();
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || !countFits(in, count, minimumBytes(static_cast<const T *>(nullptr))))
        return fail(in);
    for (quint32 i = 0; i < count; ++i) {
        T element;
        if (!readOne(in, &element)) {
            list->clear();
            return false;
        }
        list->append(element);
    }
    return true;
}

// QMap and QHash: quint32 count, then (key, value) pairs. A repeated key
// keeps the later value, as Qt's multi-insertion shows it to lookups.
template <typename Map>
bool readMap(QDataStream &in, Map *map)
{
    using Key = typename Map::key_type;
    using Value = typename Map::mapped_type;
    map->clear();
    quint32 count = 0;
    in >> count;
    const int pairBytes = minimumBytes(static_cast<const Key *>(nullptr))
        + minimumBytes(static_cast<const Value *>(nullptr));
    if (in.status() != QDataStream::Ok || !countFits(in, count, pairBytes))
        return fail(in);
    for (quint32 i = 0; i < count; ++i) {
        Key key;
        Value value;
        if (!readOne(in, &key) || !readOne(in, &value)) {
            map->clear();
            return false;
        }
        map->insert(key, value);
    }
    return true;
}

template <typename K, typename V>
bool readOne(QDataStream &in, QMap<K, V> *map) { return readMap(in, map); }
template <typename K, typename V>
bool readOne(QDataStream &in, QHash<K, V> *hash) { return readMap(in, hash); }

} // namespace BoundedStream

#endif
