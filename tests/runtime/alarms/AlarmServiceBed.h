#ifndef ALARMSERVICEBED_H
#define ALARMSERVICEBED_H

#include "FakeMainWindow.h"
#include "PanelRootDir.h"
#include "ServiceProject.h"

#include <QJsonObject>
#include <QVariant>

// The real tag service on a temporary panel root with alarm definitions and
// two alarm logs kept by the logging thread in the local log database (id 1
// writes round, id 2 stops when full; the classes log to 1), and the alarm
// classes the tests use:
//   1 "Ack" to be acknowledged, letters I/O/A; 2 "Info" not acknowledged,
//   letters R/G/Q; 3 the system class (letter S, acknowledged on request).
class AlarmServiceBed
{
public:
    ServiceProject project;

    ~AlarmServiceBed();
    // `description`: the builder's "connections"; empty for none.
    bool start(const QJsonObject &description = QJsonObject());
    void stop();
    // The rows the logging thread holds, written out first, read by the sqlite3 program.
    QString sqlite(const QString &statement) const;
    static QVariant classConfig(bool systemAcknowledged = false);
    QString beeper() const;

    FakeMainWindow window;

private:
    PanelRootDir m_root;
};

#endif
