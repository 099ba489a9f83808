#ifndef RECIPECSVHEADER_H
#define RECIPECSVHEADER_H

#include <QtCore/QString>

// The version line of a recipe CSV file.
struct RecipeCsvHeader
{
    QString version;
    int recipeId = 0;
    int mode = 0;
};

#endif
