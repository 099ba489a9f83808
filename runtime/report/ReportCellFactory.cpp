/*
 * Chooses the cell class from the definition's cell type, calculation kind and expression, then
 * initialises the new cell before returning it. A blank expression gives a basic cell, as there is
 * nothing to calculate.
 */
#include "ReportCellFactory.h"

#include "CustomCalCulationCellItem.h"
#include "ExpressionCellItem.h"
#include "FixedCalculateCellItem.h"

ReportCellItemBasic *createReportCell(ReportManage *manager, const ReportCellDefinition &definition,
                                      const QString &language, int reportId, bool stylesPerLanguage)
{
    ReportCellItemBasic *cell = nullptr;
    // Cell type 2 is tested first, so such a cell stays basic whatever its calculation kind or
    // expression.
    if (definition.cellType == 2)
        cell = new ReportCellItemBasic(manager);
    else if (definition.calculationKind == 2)
        cell = new FixedCalculateCellItem(manager);
    else if (definition.calculationKind == 3)
        cell = definition.customExpression.trimmed().isEmpty() ? new ReportCellItemBasic(manager)
                                                               : new CustomCalCulationCellItem(manager);
    else
        cell = definition.expression.trimmed().isEmpty() ? new ReportCellItemBasic(manager)
                                                         : new ExpressionCellItem(manager);
    cell->init(definition, language, reportId, stylesPerLanguage);
    return cell;
}
