/*
 * Forwards the parent to the protected AlarmRelay constructor, nothing more.
 */
#include "DiscreteObj.h"

DiscreteObj::DiscreteObj(QObject *parent)
    : AlarmRelay(parent)
{
}
