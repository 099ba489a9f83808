#ifndef FIXEDCALCULATECELLITEM_H
#define FIXEDCALCULATECELLITEM_H

#include "ReportCellItemBasic.h"

// A cell that sums, averages or takes the maximum or minimum of a range of
// cells of its report.
class FixedCalculateCellItem : public ReportCellItemBasic
{
public:
    using ReportCellItemBasic::ReportCellItemBasic;

    void init(const ReportCellDefinition &definition, const QString &language, int reportId,
              bool stylesPerLanguage) override;
    bool compute(QScriptEngine &engine) override;
    void registerDependencies(ReportTagDependents &tags, ReportCellDependents &cells) override;
};

#endif
