#ifndef CUSTOMCALCULATIONCELLITEM_H
#define CUSTOMCALCULATIONCELLITEM_H

#include "ExpressionCellItem.h"

// The custom calculation: computed exactly as an expression cell.
class CustomCalCulationCellItem : public ExpressionCellItem
{
public:
    using ExpressionCellItem::ExpressionCellItem;
};

#endif
