/*
 * Gives access to one recipe record by column number: 0 to 2 are its own fields, and from 3 on a
 * column stands for a layout element inside the raw bytes. setLayout() must have sized those bytes
 * first.
 */
#include "RecipeDataRecord.h"
#include "RecipeRecordStore.h"

#include <cstring>

void RecipeDataRecord::setLayout(const RecipeLayout &layout)
{
    // An empty layout is ignored, so the earlier layout and data stay.
    if (layout.dataSize == 0)
        return;
    m_layout = layout;
    const int old = data.size();
    data.resize(layout.dataSize);
    // Bytes added by the resize start at 0, as the record format asks.
    if (layout.dataSize > old)
        std::memset(data.data() + old, 0, size_t(layout.dataSize - old));
}

QVariant RecipeDataRecord::value(int column) const
{
    switch (column) {
    case 0: return name;
    case 1: return displayName;
    case 2: return id;
    default: break;
    }
    if (column < 0 || data.size() < m_layout.dataSize)
        return QVariant();
    // Column 5, for example, is element 2.
    return RecipeRecordStore::elementValue(m_layout, column - 3, data.constData());
}

bool RecipeDataRecord::setValue(int column, const QVariant &value)
{
    switch (column) {
    case 0: name = value.toString(); return true;
    case 1: displayName = value.toString(); return true;
    case 2: id = value.toInt(); return true;
    default: break;
    }
    // Data shorter than the layout is refused, as an element could lie past its end.
    if (column < 0 || data.size() < m_layout.dataSize)
        return false;
    return RecipeRecordStore::setElementValue(m_layout, column - 3, value, data.data());
}

int RecipeDataRecord::columnCount() const
{
    if (data.size() < m_layout.dataSize)
        return 0;
    return m_layout.elements.size() + 3;
}
