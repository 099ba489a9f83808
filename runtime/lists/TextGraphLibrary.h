#ifndef TEXTGRAPHLIBRARY_H
#define TEXTGRAPHLIBRARY_H

#include <QHash>
#include <QList>
#include <QStringList>

// The project's text lists and graphic lists, parsed once from
// ":/textgraph.dat" at project start and read-only afterwards (GUI thread).
// Every lookup takes the group: true for text lists, false for graphic lists.
class TextGraphLibrary
{
public:
    TextGraphLibrary() = delete;

    // Replaces the tables; false (with a diagnostic) when the data were
    // damaged: the tables read whole before the damage are kept.
    static bool parse(const QByteArray &bytes);
    static void clear();

    // The list's kind (0 by bit, 1 by bit number, 2 by value); -1 when absent.
    static int valueOf(int id, bool textList);
    static QStringList listOf(int id, bool textList);
    static QStringList listFromMap(const QHash<int, QStringList> &map, int id);
    // The low bound of the entry at `index`; -1 for a bad index or an absent list.
    static int stateValue(int id, int index, bool textList);
    // The index of the entry whose range holds `value` (binary search); -1 when none.
    static int stateIndex(int id, int value, bool textList);
    // The low bounds of all entries, in entry order.
    static QList<int> stateItem(int id, bool textList);
};

#endif
