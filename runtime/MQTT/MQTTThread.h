#ifndef MQTTTHREAD_H
#define MQTTTHREAD_H

#include <QThread>

class MQTTManager;

// The thread the MQTT manager lives in: it makes the manager's client,
// ticks the manager every 250 ms and runs the event loop that drives the
// client until quit(); the client goes with the loop's end.
//
// publish() and addPublisherTag() may be called from any thread: both reach
// the manager as queued calls.
class MQTTThread : public QThread
{
    Q_OBJECT

public:
    MQTTThread(MQTTManager *manager, QObject *parent = nullptr);

    MQTTManager *manager() const { return m_manager; }

    // Publishes group `id` at once: all its tags, or only the marked ones.
    void publish(int id, bool isPublisherAlltags);
    // Marks the entry `publishTagId` (an entry id) of group `publisherId`
    // for the next partial publication.
    void addPublisherTag(int publisherId, int publishTagId);

protected:
    void run() override;

private:
    MQTTManager *m_manager;
};

#endif
