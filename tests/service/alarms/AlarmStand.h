#ifndef ALARMSTAND_H
#define ALARMSTAND_H

#include "../tags/FakeTagValueSource.h"
#include "AlarmEvaluator.h"

#include <QStringList>

// An evaluator over a table of tags, driven by a script of value changes:
// "1=150" sets tag 1 and evaluates, "~2=1" sets without evaluating (a start
// value), "1=#####" drops the tag's link (nothing is evaluated; the next
// value's previous value is then "#####"). Every step yields the events it
// raised as "id:state" texts.
class AlarmStand
{
public:
    AlarmStand();

    void addTag(int id, int dataType, const QVariant &value = 0);
    void load(const QVector<AnalogAlarm> &analog, const QVector<DiscreteAlarm> &discrete = {});
    // One entry per step: the step's events separated by spaces.
    QStringList run(const QString &script);
    // Evaluates tag `id` with `value` as it stands in the table.
    void evaluate(int id, const QVariant &previous);

    FakeTagValueSource source;
    AlarmEvaluator evaluator;
    QStringList events;   // every event so far

private:
    void step(const QString &token);
};

AnalogAlarm analogAlarm(int id, int tagId, int condition, double limit, int mode = 0, int deadband = 0,
                        bool percent = false);
AnalogAlarm limitTagAlarm(int id, int tagId, int condition, int limitTagId);
DiscreteAlarm discreteAlarm(int id, int tagId, int bit, int trigger = 0, int ackBit = 255);

#endif
