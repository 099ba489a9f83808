#ifndef RECIPEPRINTRECORD_H
#define RECIPEPRINTRECORD_H

#include <QString>

class QAbstractItemModel;

// What a recipe view hands the printer server (kind 3): the recipe and data
// record shown and its entry table, whose first two columns are printed.
// The server copies the texts at hand-over.
struct RecipePrintRecord
{
    int recipeId = -1;
    int dpi = 0;
    QString recipeName;
    QString dataRecordName;
    const QAbstractItemModel *model = nullptr;
};

#endif
