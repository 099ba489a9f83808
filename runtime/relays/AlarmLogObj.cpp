/*
 * Hands the parent to QObject, which deletes the relay with it.
 */
#include "AlarmLogObj.h"

AlarmLogObj::AlarmLogObj(QObject *parent)
    : QObject(parent)
{
}
