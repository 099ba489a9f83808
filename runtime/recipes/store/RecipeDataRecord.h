#ifndef RECIPEDATARECORD_H
#define RECIPEDATARECORD_H

#include "DataRecord.h"
#include "RecipeLayout.h"

#include <QtCore/QVariant>

// A data record with its own copy of its recipe's layout. Columns: 0 name,
// 1 display name, 2 id, 3 + k element k.
class RecipeDataRecord : public DataRecord
{
public:
    RecipeDataRecord() = default;
    explicit RecipeDataRecord(const RecipeLayout &layout) { setLayout(layout); }

    // Takes the layout and sizes the data to it; an empty layout changes nothing.
    void setLayout(const RecipeLayout &layout);
    const RecipeLayout &layout() const { return m_layout; }

    QVariant value(int column) const;
    bool setValue(int column, const QVariant &value);
    // 0 while the data is shorter than the layout, else elements + 3.
    int columnCount() const;
    int elementCount() const { return m_layout.elements.size(); }

private:
    RecipeLayout m_layout;
};

#endif
