#ifndef ALARMEVALUATOR_H
#define ALARMEVALUATOR_H

#include "AlarmTableContents.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QVariant>
#include <QVector>

#include <vector>

class TagValueSource;
namespace UDRuntime { class TagNode; }

// The project's analog and discrete alarms: their definitions, the state of
// every alarm, and the events raised when a tag's value changes.
//
// Events are alarmStateChanged(id, state) with id 2·n for analog alarm n and
// 2·n+1 for discrete alarm n; states as in EventState.
//
// Threads: alarmDisposal may run on any thread (GUI, polling callback,
// script threads). The alarm states are guarded by one lock; the events are
// emitted after it is released, on the evaluating thread. The definitions
// are loaded once before evaluation starts and never change afterwards, so
// the pointers handed out stay valid for the object's life.
class AlarmEvaluator : public QObject
{
    Q_OBJECT
public:
    enum EventState {
        Activated = 0,
        Returned = 1,
        ActivatedAcknowledged = 2,   // discrete only
        ReturnedAcknowledged = 3     // discrete only
    };

    // What the evaluation needs of the tag whose value changed.
    struct TagSample
    {
        int tagId = -1;
        int dataType = 0;
        bool connected = false;
        bool readErrorClear = true;
        bool writeErrorClear = true;
        QVariant value;
    };

    explicit AlarmEvaluator(const TagValueSource &source, QObject *parent = nullptr);
    ~AlarmEvaluator() override;

    // Loads the definitions (":/alarm.dat"); what could be read is kept when
    // the file is cut or corrupt. False when it could not be read whole.
    bool loadFile(const QString &path);
    bool load(const QByteArray &data);
    void setDefinitions(const AlarmTableContents &contents);
    QString loadError() const { return m_loadError; }

    // Evaluates the tag's analog alarms, its discrete alarms and the analog
    // alarms whose limit is this tag, in that order.
    void alarmDisposal(const UDRuntime::TagNode *node, const QVariant &previousValue);
    void alarmDisposal(const TagSample &sample, const QVariant &previousValue);

    // Null when unknown.
    const AnalogAlarm *analogAlarmInfo(int id) const;
    const DiscreteAlarm *discreteAlarmInfo(int id) const;
    // The IoT link's record (text, class id, id; little-endian) replaces
    // *out; nothing when the id is 0 or unknown.
    void get_analogAlarmInfo(int id, QByteArray *out) const;
    void get_discreteAlarmInfo(int id, QByteArray *out) const;

    // Ids activated at least once, in order of first activation.
    QList<int> raisedAnalogIds() const;
    QList<int> raisedDiscreteIds() const;
    // The alarm is active now.
    bool isAnalogActive(int id) const;
    bool isDiscreteActive(int id) const;

    int analogCount() const { return int(m_analog.size()); }
    int discreteCount() const { return int(m_discrete.size()); }

signals:
    void alarmStateChanged(int id, int state);

private:
    struct Event
    {
        int id;
        int state;
    };
    class EventList;

    struct AnalogState
    {
        bool active = false;
    };
    struct DiscreteState
    {
        bool known = false;     // evaluated before: the bits below are the last word's
        bool conditionOn = false;
        bool acknowledged = false;
        bool active = false;
        bool raised = false;    // activated at least once
    };

    // Last known bits of a discrete alarm's word.
    struct DiscreteBits
    {
        bool on = false;
        bool ack = false;
    };

    static bool hasEventId(int id);
    static bool isEvaluated(const TagSample &sample);
    bool currentLimit(const AnalogAlarm &alarm, double *limit) const;
    void evaluateAnalogOfTag(const TagSample &sample, EventList &events);
    void evaluateDiscreteOfTag(const TagSample &sample, const QVariant &previousValue,
                               EventList &events);
    void evaluateLimitDependants(const TagSample &sample, const QVariant &previousValue,
                                 EventList &events);
    void judgeAnalog(int index, double value, double limit, double deadbandBase,
                     EventList &events);
    void judgeDiscrete(int index, quint16 word, const QVariant &previousValue, EventList &events);
    DiscreteBits previousBits(int index, const QVariant &previousValue) const;
    void markRaised(QList<int> *raised, int id);
    void emitEvents(const EventList &events);

    const TagValueSource &m_source;
    std::vector<AnalogAlarm> m_analog;
    std::vector<DiscreteAlarm> m_discrete;
    QHash<int, QVector<int>> m_analogByTag;        // tag id -> alarm indexes, file order
    QHash<int, QVector<int>> m_discreteByTag;
    QHash<int, int> m_analogById;                  // a later record of an id wins
    QHash<int, int> m_discreteById;
    QHash<int, QVector<int>> m_analogByLimitTag;   // limit tag id -> alarm indexes
    QString m_loadError;

    mutable QMutex m_stateLock;   // guards everything below
    std::vector<AnalogState> m_analogState;
    std::vector<DiscreteState> m_discreteState;
    QList<int> m_raisedAnalog;
    QList<int> m_raisedDiscrete;
};

#endif
