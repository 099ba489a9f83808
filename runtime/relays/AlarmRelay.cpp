/*
 * Translates a numeric event kind into one of three signals and ignores any other number.
 */
#include "AlarmRelay.h"

AlarmRelay::AlarmRelay(QObject *parent)
    : QObject(parent)
{
}

void AlarmRelay::emitEvent(int kind)
{
    switch (kind) {
    case 1:
        emit activated();
        break;
    case 2:
        emit deActivated();
        break;
    case 3:
        emit acknowledge();
        break;
    default:
        break;
    }
}
