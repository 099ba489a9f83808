/*
 * Carries the target file, codec and mode of a CSV export.
 */
#ifndef RECIPECSVEXPORTOPTIONS_H
#define RECIPECSVEXPORTOPTIONS_H

#include <QtCore/QString>

struct RecipeCsvExportOptions
{
    /* Written into the header line; import refuses any value but 1. */
    qint32 mode = 1;
    QString codecName = QStringLiteral("UTF-8");
    QString fileName;
};

#endif
