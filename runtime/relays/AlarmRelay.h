#ifndef ALARMRELAY_H
#define ALARMRELAY_H

#include <QObject>

// Relay of one alarm; the alarm manager's events arrive through emitEvent.
class AlarmRelay : public QObject
{
    Q_OBJECT

public:
    // 1 activated(), 2 deActivated(), 3 acknowledge(); other kinds nothing.
    void emitEvent(int kind);

signals:
    void activated();
    void deActivated();
    void acknowledge();
    void edit();

protected:
    explicit AlarmRelay(QObject *parent);
};

#endif
