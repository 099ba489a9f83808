#ifndef STYLESHEETWRITER_H
#define STYLESHEETWRITER_H

#include "ProjectFileWriter.h"

// Writes the description's "styles" (style name -> style sheet text) into
// the project's resources as ":/images/<name>.css".
class StyleSheetWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif
