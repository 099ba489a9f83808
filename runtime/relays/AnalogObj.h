#ifndef ANALOGOBJ_H
#define ANALOGOBJ_H

#include "AlarmRelay.h"

// Relay of one analog alarm.
class AnalogObj : public AlarmRelay
{
    Q_OBJECT

public:
    explicit AnalogObj(QObject *parent = nullptr);
};

#endif
