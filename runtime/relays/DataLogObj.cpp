/*
 * Gives the relay its QObject parent, which controls its lifetime.
 */
#include "DataLogObj.h"

DataLogObj::DataLogObj(QObject *parent)
    : QObject(parent)
{
}
