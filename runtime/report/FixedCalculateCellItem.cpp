/*
 * Keeps one cell showing the sum, average, maximum or minimum of a rectangle of report cells. init
 * puts the rectangle's corners in order, registerDependencies enters the cell under each position
 * inside it, and compute walks the same positions to rebuild the text.
 */
#include "FixedCalculateCellItem.h"

#include "ReportManage.h"

#include <utility>

void FixedCalculateCellItem::init(const ReportCellDefinition &definition, const QString &language, int reportId,
                                  bool stylesPerLanguage)
{
    ReportCellItemBasic::init(definition, language, reportId, stylesPerLanguage);
    // The loops below count upwards, so a range given from its far corner, such as rows 9 to 3,
    // would cover nothing without the swap.
    if (m_definition.startRow > m_definition.endRow)
        std::swap(m_definition.startRow, m_definition.endRow);
    if (m_definition.startColumn > m_definition.endColumn)
        std::swap(m_definition.startColumn, m_definition.endColumn);
}

bool FixedCalculateCellItem::compute(QScriptEngine &)
{
    if (!manager())
        return false;
    double sum = 0.0;
    int cells = 0;
    int numbers = 0;
    double maximum = 0.0;
    double minimum = 0.0;
    // The definition counts rows and columns from one, while the manager is given numbers from
    // zero.
    for (int r = m_definition.startRow - 1; r <= m_definition.endRow - 1; ++r) {
        for (int c = m_definition.startColumn - 1; c <= m_definition.endColumn - 1; ++c) {
            bool exists = false;
            double value = 0.0;
            const bool isNumber = manager()->cellNumber(r, c, &value, &exists);
            if (!exists)
                continue;
            ++cells;
            if (!isNumber)
                continue;
            sum += value;
            maximum = numbers == 0 ? value : qMax(maximum, value);
            minimum = numbers == 0 ? value : qMin(minimum, value);
            ++numbers;
        }
    }
    double result = 0.0;
    switch (m_definition.fixedFunction) {
    case 0: result = sum; break;
    // Cells without a number still count here: 10, 20 and a text cell give 30 / 3 = 10.
    case 1: result = cells > 0 ? sum / cells : 0.0; break;
    case 2:
    case 3:
        if (numbers == 0)
            return false;
        result = m_definition.fixedFunction == 2 ? maximum : minimum;
        break;
    default: return false;
    }
    return setCellText(QString::number(result, 'G', 12), -1, false);
}

void FixedCalculateCellItem::registerDependencies(ReportTagDependents &, ReportCellDependents &cells)
{
    for (int r = m_definition.startRow - 1; r <= m_definition.endRow - 1; ++r) {
        for (int c = m_definition.startColumn - 1; c <= m_definition.endColumn - 1; ++c) {
            const quint32 key = keyOf(r, c);
            // A repeated registration must not enter the same cell twice.
            if (!cells.contains(key, this))
                cells.insert(key, this);
        }
    }
}
