#include "ProjectFileWriter.h"

bool ProjectFileWriter::failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}
