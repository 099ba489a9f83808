#ifndef PRINTSOURCE_H
#define PRINTSOURCE_H

#include <QtCore/QString>

class QAbstractItemModel;

// What a view hands the printer server for a table print: the logical
// vertical resolution of the view's header image and the model to print.
// The server copies the rows at once, so the view may go away afterwards.
struct AlarmPrintSource
{
    int resolution = 0;
    QAbstractItemModel *model = nullptr;
};

// A recipe view's printout: the recipe and data record shown and the entry
// model, whose names and values the server copies at hand-over.
struct RecipePrintSource
{
    int recipeId = -1;
    int dpi = 0;
    QString recipeName;
    QString dataRecordName;
    QAbstractItemModel *model = nullptr;
};

#endif
