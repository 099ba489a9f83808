#ifndef REPORTCELLFACTORY_H
#define REPORTCELLFACTORY_H

#include "ReportTemplate.h"

class ReportCellItemBasic;
class ReportManage;

// The cell class a definition asks for, made and initialised; the caller owns it.
ReportCellItemBasic *createReportCell(ReportManage *manager, const ReportCellDefinition &definition,
                                      const QString &language, int reportId, bool stylesPerLanguage);

#endif
