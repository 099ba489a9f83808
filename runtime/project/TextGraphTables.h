#ifndef TEXTGRAPHTABLES_H
#define TEXTGRAPHTABLES_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QStringList>

// The text lists or the graphic lists of a project, by list id: per entry a
// value range (x low, y high; sorted, not overlapping), the list's kind, and
// the entries themselves.
struct TextGraphGroup
{
    QHash<int, QList<QPoint>> ranges;
    QHash<int, int> kinds;
    QHash<int, QStringList> entries;

    bool isEmpty() const { return ranges.isEmpty() && kinds.isEmpty() && entries.isEmpty(); }
};

// ":/textgraph.dat": six hashes one after the other (text ranges, kinds,
// entries, then the same for graphic lists), each in Qt's hash form.
struct TextGraphTables
{
    TextGraphGroup texts;
    TextGraphGroup graphics;

    // The hash whose reading fails is left empty, and so are those after it;
    // false then. Empty bytes are no lists, not damage.
    static bool read(const QByteArray &bytes, TextGraphTables *tables);
    static QByteArray write(const TextGraphTables &tables);
};

#endif
