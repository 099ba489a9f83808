#include "WordIndicator.h"

#include "ItemSupport.h"

WordIndicator::WordIndicator(QGraphicsItem *parent)
    : BitIndicator(parent)
{
    IndicatorState state;
    state.value.clear();
    state.deriveMatch();
    setStates({ state });
}

void WordIndicator::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    const int index = wordIndexOf(value);
    if (index < 0)
        return;
    applyState(states().at(index));
    setCurrentIndex(index);
}
