/*
 * Ties the relay's lifetime to the QObject parent passed in.
 */
#include "JobObj.h"

JobObj::JobObj(QObject *parent)
    : QObject(parent)
{
}
