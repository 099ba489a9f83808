#ifndef ANALOGOBJ_H
#define ANALOGOBJ_H

#include <QObject>

// Relay of one analog alarm; the alarm manager's events arrive through emitEvent.
class AnalogObj : public QObject
{
    Q_OBJECT

public:
    explicit AnalogObj(QObject *parent = nullptr);

    // 1 activated(), 2 deActivated(), 3 acknowledge(); other kinds nothing.
    void emitEvent(int kind);

signals:
    void activated();
    void deActivated();
    void acknowledge();
    void edit();
};

#endif
