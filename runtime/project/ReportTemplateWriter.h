#ifndef REPORTTEMPLATEWRITER_H
#define REPORTTEMPLATEWRITER_H

#include "ReportTemplate.h"

#include <QByteArray>

// The stored form of a report template as ReportTemplateReader reads it,
// compressed, at the template's own data version (which decides the
// optional history fields). The project builder writes ReportList with it.
class ReportTemplateWriter
{
public:
    static QByteArray write(const ReportTemplate &report);
};

#endif
