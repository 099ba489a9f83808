#ifndef ALARMBUFFERENTRY_H
#define ALARMBUFFERENTRY_H

#include <QString>

// The alarm manager's record of one raised alarm; the live models take copies.
struct AlarmBufferEntry
{
    // Buffer states.
    enum State : quint8 {
        Raised = 0,
        RaisedGone = 1,
        RaisedAcknowledged = 2,
        AcknowledgedGone = 3,
        GoneAcknowledged = 4,
        GoneAcknowledgedAtOnce = 5
    };
    enum Category : quint8 { Analog = 1, Discrete = 2, System = 3 };

    static constexpr int kMaxCount = 65535;

    int id = 0;            // 2n analog, 2n+1 discrete
    quint8 category = Analog;
    quint8 state = Raised;
    int classId = 0;
    int groupId = 0;
    int gradeId = 0;
    QString date;          // "yyyy-MM-dd" of the last change
    QString time;          // "hh:mm:ss"
    qint64 utcMs = 0;      // the same instant, UTC milliseconds
    bool resetAcknowledged = false;
    int count = 0;

    static bool isAnalogId(int id) { return id % 2 == 0; }
    static int numberOf(int id) { return isAnalogId(id) ? id / 2 : (id - 1) / 2; }
};

#endif
