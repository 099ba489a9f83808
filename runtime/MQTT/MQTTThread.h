#ifndef MQTTTHREAD_H
#define MQTTTHREAD_H

#include <QMutex>
#include <QThread>

#include <vector>

class MQTTManager;

// The thread the MQTT manager lives in: it makes the manager's client,
// ticks the manager every 250 ms and runs the event loop that drives the
// client until quit(); the client goes with the loop's end.
//
// publish() and addPublisherTag() may be called from any thread: both reach
// the manager as queued calls, in the order they were made. Requests made
// while earlier ones still wait join them: the manager's thread takes all
// that wait at one hand-over (a burst of requests wakes it once).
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
    struct Request
    {
        bool publish;   // else a mark
        int group;
        int argument;   // all-tags flag, or the entry id
    };

    void queueRequest(const Request &request);
    // In the manager's thread: the requests that wait, in order.
    void takeRequests();

    MQTTManager *m_manager;
    QMutex m_requestsLock;
    std::vector<Request> m_requests;
};

#endif
