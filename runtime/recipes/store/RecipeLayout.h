#ifndef RECIPELAYOUT_H
#define RECIPELAYOUT_H

#include "RecipeElement.h"

#include <QtCore/QVector>

// The byte layout of one recipe's data records, slot by slot in the order
// of its `Elements` rows.
struct RecipeLayout
{
    qint32 dataSize = 0;
    QVector<RecipeElement> elements;

    void clear()
    {
        dataSize = 0;
        elements.clear();
    }
};

#endif
