#ifndef DATALOGOBJ_H
#define DATALOGOBJ_H

#include <QObject>

// Relay of one data log: overflow() when the log's ring wraps.
class DataLogObj : public QObject
{
    Q_OBJECT

public:
    explicit DataLogObj(QObject *parent = nullptr);

    void emitOverflow() { emit overflow(); }

signals:
    void overflow();
};

#endif
