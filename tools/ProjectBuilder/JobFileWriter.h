#ifndef JOBFILEWRITER_H
#define JOBFILEWRITER_H

#include "ProjectFileWriter.h"

// Writes the description's "jobs" ([{"type": 4, "id": 1, "parameters":
// "30:8"}, ...], in file order) into ":/jobs.dat".
class JobFileWriter : public ProjectFileWriter
{
public:
    bool write(const QJsonObject &description, const QString &projectFolder, ResourceBundle &bundle,
               QString *error) override;
};

#endif
