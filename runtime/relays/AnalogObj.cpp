/*
 * Passes the parent on through AlarmRelay, whose constructor is protected.
 */
#include "AnalogObj.h"

AnalogObj::AnalogObj(QObject *parent)
    : AlarmRelay(parent)
{
}
