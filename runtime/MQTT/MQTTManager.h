#ifndef MQTTMANAGER_H
#define MQTTMANAGER_H

#include "QMQTTClientError.h"
#include "QMQTTMessage.h"
#include "RemoteLinkAlarm.h"
#include "shared_MQTTData.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>

class MQTTPublisherRun;
class MQTTSubscriberRun;
namespace QMQTT {
class Client;
}

// The panel's link to one MQTT broker: the broker settings and the publish
// and subscription groups of the project ("PublishList", "PublishEntry",
// "SubscribeList", "SubscribeEntry" in runtime.db), the client, and the
// status and error tags.
//
// Made in the GUI thread, which loads the tables; then moved to its
// MQTTThread, where everything else runs: the client (initClient), the
// 250 ms tick, the queued start-tag changes and publish requests.
//
// Status tag: 0 stopped, 1 connected, 2 lost (or never reached). Error tag:
// 0 on a connection, else the QMQTT::ClientError; 65544 while the last
// received values were not all taken by their tags (a value the tag cannot
// hold is refused and logged, never cut to fit). A started link that fails
// or is lost raises system alarm 100024, cleared by 100025 once it is back.
class MQTTManager : public QObject
{
    Q_OBJECT

public:
    // What became of a publication on request.
    enum PublishOutcome {
        Published,   // handed to the connected broker
        Waiting,     // QoS 1 or 2 while the broker is away: sent once it is back
        NotSent,     // QoS 0 while the broker is away, or no connection tried
        Stopped,     // the link is stopped: nothing built, the marks kept
    };
    Q_ENUM(PublishOutcome)

    static constexpr int kLinkDownAlarm = RemoteLinkAlarm::kDown;
    static constexpr int kLinkUpAlarm = RemoteLinkAlarm::kUp;
    static constexpr int kTickMs = 250;

    explicit MQTTManager(QObject *parent = nullptr);
    ~MQTTManager() override;

    // The start tag, whose changes the main window relays to
    // slot_usingStatusTagChanged(); 0 or less: none.
    int startMarkTagId() const { return m_property.startMarkTagId; }
    int startMark() const { return m_startMark; }
    const MQTTServerProperty &serverProperty() const { return m_property; }
    const QMap<int, MQTTPublisherRun *> &publishers() const { return m_publishers; }
    const QList<MQTTSubscriberRun *> &subscribers() const { return m_subscribers; }
    QMQTT::Client *client() const { return m_client; }

    // In the worker thread: creates the client and, when MQTT is
    // configured, applies the settings once.
    void initClient();
    // In the worker thread, as it ends: disconnects and deletes the client.
    void releaseClient();

signals:
    // A publication on request (PublishTag) that did not go out at once
    // (Stopped, Waiting or NotSent), from the manager's thread. One that was
    // published says nothing: a signal a message would post an event to the
    // GUI thread for every message a script or a button publishes.
    void publishAnswered(int groupId, int outcome);

public slots:
    void slot_usingStatusTagChanged();
    void slot_publish(int id, bool isPublisherAlltags);
    void slot_addPublisherTag(int publisherId, int publishTagId);
    void slot_timeout();
    void slot_onConnectHost();
    void slot_onDisconnectedHost();
    void slot_onReceived(const QMQTT::Message &message);
    void slot_clientError(QMQTT::ClientError error);

private:
    void applyStartTag(bool first);
    void initServerProperty();
    void initProperty();
    void initPublishers();
    void initSubscribers();
    // Applies the settings to the client; false (logged, nothing applied)
    // when they cannot make a connection.
    bool applySettings();
    QString settingText(int mode, int tagId, const QString &value) const;
    void publishGroup(MQTTPublisherRun *publisher);
    PublishOutcome outcomeOf(const MQTTPublisherRun &publisher) const;
    // Writes a received value to its tag; false (logged) when the tag does
    // not take it as it is.
    bool takeValue(int tagId, const QVariant &value, const QString &topic);
    void writeTag(int tagId, int value) const;
    QString linkName() const;

    MQTTServerProperty m_property;
    int m_startMark = -1;
    QMap<int, MQTTPublisherRun *> m_publishers;
    QList<MQTTSubscriberRun *> m_subscribers;
    QMQTT::Client *m_client = nullptr;
    // The texts last applied, for the link's name in alarms and logs.
    QString m_hostText;
    QString m_portText;
    RemoteLinkAlarm m_linkAlarm;
    // Tags whose last received value was refused: one log line each until
    // one is taken.
    QSet<int> m_refusedTags;
    bool m_valueRefused = false;
};

#endif
