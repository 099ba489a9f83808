#ifndef SERVICEONDOUBLES_H
#define SERVICEONDOUBLES_H

#include "FakeMainWindow.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "PtyPair.h"
#include "ServiceProject.h"

#include <QJsonArray>
#include <QStringList>

#include <memory>
#include <vector>

class HMIService;

// The service on a builder-made project whose connections talk to test
// doubles: a panel root with a socat line as COM1 ("/dev/ttyS1"), the
// doubles the test starts, and the service with every tag always active on
// screen 1. Everything stops in reverse order on stop() or destruction.
class ServiceOnDoubles
{
public:
    ServiceOnDoubles() = default;
    ServiceOnDoubles(const ServiceOnDoubles &) = delete;
    ServiceOnDoubles &operator=(const ServiceOnDoubles &) = delete;
    ~ServiceOnDoubles();

    // The pseudo-terminal pair, its first end linked as COM1; the double
    // takes serialPeerEnd().
    bool openSerialLine(QString *error);
    QString serialPeerEnd() const { return m_pty.second(); }

    // A Python double (Debian's own interpreter) on `arguments`, started and
    // ready; null with `error` set when it did not start.
    PeerProcess *startDouble(const QStringList &arguments, QString *error);

    // Writes the project with these connection records, tags and project
    // settings (builder [key, value] pairs, e.g. ["Version", "0.9.0.2"]) and
    // starts the service on it, the project's version taken from its
    // settings first as the main window does.
    bool startService(const QJsonArray &connections, const QVector<TagDefinition> &tags, QString *error,
                      const QJsonArray &settings = QJsonArray());
    HMIService *service() const { return m_service; }
    // The main window the service reports to, from its start on (system alarms).
    const FakeMainWindow &window() const { return m_window; }
    // Tags no screen binds (left out of the always-active ones); before startService.
    void setUnboundTags(const QList<int> &tagIds) { m_unboundTags = tagIds; }
    // A resource of the project besides the written ones (e.g. "IOTtag.dat"); before startService.
    void addResource(const QString &name, const QByteArray &bytes) { m_project.rawResources.insert(name, bytes); }
    QString projectPath() const { return m_project.path(); }

    void stop();

    // A [name, value] pair of a connection's property list.
    static QJsonArray pair(const char *name, const QJsonValue &value);

private:
    PanelRootDir m_root;
    PtyPair m_pty;
    std::vector<std::unique_ptr<PeerProcess>> m_doubles;
    ServiceProject m_project;
    FakeMainWindow m_window;
    FakeAlarmManager m_alarmManager;
    HMIService *m_service = nullptr;
    QList<int> m_unboundTags;
};

#endif
