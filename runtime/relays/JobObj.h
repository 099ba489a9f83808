#ifndef JOBOBJ_H
#define JOBOBJ_H

#include <QObject>

// Relay of one job: triggered() when the job scheduler reports it due.
class JobObj : public QObject
{
    Q_OBJECT

public:
    explicit JobObj(QObject *parent = nullptr);

    void trigger() { emit triggered(); }

signals:
    void triggered();
};

#endif
