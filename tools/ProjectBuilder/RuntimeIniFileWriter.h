#ifndef RUNTIMEINIFILEWRITER_H
#define RUNTIMEINIFILEWRITER_H

#include "ProjectFileWriter.h"

// Writes the project's settings file "runtime.ini": the raw keys of the
// description's "runtimeIni" object, and the enabling keys of the connection
// records that carry "enabled" or "reenable".
class RuntimeIniFileWriter : public ProjectFileWriter
{
public:
    static constexpr const char *FileName = "runtime.ini";

    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif
