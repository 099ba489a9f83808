/*
 * Answers lookups in two groups of lists, texts and graphics, held in one table object for the
 * whole process. parse() fills it and clear() empties it; each lookup picks its group by the flag
 * and copes with an absent id through a default value.
 */
#include "TextGraphLibrary.h"

#include "PanelDebug.h"
#include "TextGraphTables.h"

namespace {

TextGraphTables &tables()
{
    // Built on first use, so no lookup depends on the order in which static objects are set up.
    static TextGraphTables t;
    return t;
}

const TextGraphGroup &group(bool textList)
{
    return textList ? tables().texts : tables().graphics;
}

} // namespace

bool TextGraphLibrary::parse(const QByteArray &bytes)
{
    const bool whole = TextGraphTables::read(bytes, &tables());
    if (!whole)
        PANEL_WARNING << "textgraph.dat is damaged: the lists after the damage are empty";
    return whole;
}

void TextGraphLibrary::clear()
{
    tables() = TextGraphTables();
}

int TextGraphLibrary::valueOf(int id, bool textList)
{
    return group(textList).kinds.value(id, -1);
}

QStringList TextGraphLibrary::listOf(int id, bool textList)
{
    return listFromMap(group(textList).entries, id);
}

QStringList TextGraphLibrary::listFromMap(const QHash<int, QStringList> &map, int id)
{
    return map.value(id);
}

int TextGraphLibrary::stateValue(int id, int index, bool textList)
{
    const QList<QPoint> ranges = group(textList).ranges.value(id);
    if (index < 0 || index >= ranges.size())
        return -1;
    return ranges.at(index).x();
}

int TextGraphLibrary::stateIndex(int id, int value, bool textList)
{
    const QList<QPoint> ranges = group(textList).ranges.value(id);
    // The search needs ranges in ascending order without overlap; both ends belong to a range.
    // With 0-4, 5-9 and 10-20, value 12 first tries index 1, then finds index 2. An absent list
    // leaves high at -1 and skips the loop.
    int low = 0;
    int high = ranges.size() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const QPoint &range = ranges.at(middle);
        if (range.x() <= value && value <= range.y())
            return middle;
        if (value > range.y())
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

QList<int> TextGraphLibrary::stateItem(int id, bool textList)
{
    QList<int> starts;
    for (const QPoint &range : group(textList).ranges.value(id))
        starts.append(range.x());
    return starts;
}
