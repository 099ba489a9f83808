#ifndef DISCRETEOBJ_H
#define DISCRETEOBJ_H

#include "AlarmRelay.h"

// Relay of one discrete alarm.
class DiscreteObj : public AlarmRelay
{
    Q_OBJECT

public:
    explicit DiscreteObj(QObject *parent = nullptr);
};

#endif
