#ifndef SCRIPTLIBRARYWRITER_H
#define SCRIPTLIBRARYWRITER_H

#include "ProjectFileWriter.h"

// Writes the description's "scripts" into the script library
// ":/images/UserScripts.js": a text as it stands, or an object of script
// name -> body, each body a section under its marker "//##<name>##:".
class ScriptLibraryWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif
