/*
 * Shows a word tag through the word state selection of the base class.
 */
#include "WordIndicator.h"

WordIndicator::WordIndicator(QGraphicsItem *parent)
    : BitIndicator(parent)
{
    useWordStates();
}

void WordIndicator::slot_tagIdChanged(const QVariant &value, int, int)
{
    showWordValue(value);
}
