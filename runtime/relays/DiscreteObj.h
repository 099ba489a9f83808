#ifndef DISCRETEOBJ_H
#define DISCRETEOBJ_H

#include <QObject>

// Relay of one discrete alarm; the alarm manager's events arrive through emitEvent.
class DiscreteObj : public QObject
{
    Q_OBJECT

public:
    explicit DiscreteObj(QObject *parent = nullptr);

    // 1 activated(), 2 deActivated(), 3 acknowledge(); other kinds nothing.
    void emitEvent(int kind);

signals:
    void activated();
    void deActivated();
    void acknowledge();
    void edit();
};

#endif
