#ifndef SCRIPTTIMER_H
#define SCRIPTTIMER_H

#include <QDateTime>
#include <QScriptValue>
#include <QString>

// One timer a script set: an interval, a timeout or a single timer. A null
// lastTime means not armed yet: the next look arms it from that moment.
struct ScriptTimer
{
    int interval = 10;          // ms, at least 10
    bool active = true;
    bool singleShot = false;
    bool reuse = true;          // re-armed by a like request from the same origin; else deleted after firing
    QString origin;             // the outermost script function that set it
    QScriptValue expression;    // program text or a function
    QDateTime lastTime;
};

#endif
