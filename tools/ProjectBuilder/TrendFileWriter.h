#ifndef TRENDFILEWRITER_H
#define TRENDFILEWRITER_H

#include "ProjectFileWriter.h"

// Writes the description's "trends" into ":/trends.dat", one record per
// entry in list order, laid out for the project's "NewVersion". An entry:
// "type" ("buffer", "bit", "cycle" or "log"), "key" [x, y] as a trend view's
// trendId, "style", "axis", "max", "lineType", "width", "samples", "colour",
// "name", and by type "tag", "cycle", "controlTag", "runTag", "bit", "log",
// "tagB", "controlTagB", "batch" (tags by id or name).
class TrendFileWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif
