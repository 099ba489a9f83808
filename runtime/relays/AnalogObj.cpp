#include "AnalogObj.h"

AnalogObj::AnalogObj(QObject *parent)
    : QObject(parent)
{
}

void AnalogObj::emitEvent(int kind)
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
