#ifndef ALARMLOGOBJ_H
#define ALARMLOGOBJ_H

#include <QObject>

// Relay of one alarm log: overflow() when the log's ring wraps.
class AlarmLogObj : public QObject
{
    Q_OBJECT

public:
    explicit AlarmLogObj(QObject *parent = nullptr);

    void emitOverflow() { emit overflow(); }

signals:
    void overflow();
};

#endif
