#ifndef DEVICERESULTHANDLER_H
#define DEVICERESULTHANDLER_H

#include "ConnectionStatusPublisher.h"

#include <QHash>
#include <QSet>
#include <QString>

class CommConnection;
class TagReader;
namespace UDRuntime { class TagNode; }
class TagServiceHooks;
struct ConnStatus;
struct DeviceResult;
struct TagUpdateInfo;

// What the service does with each result of the device manager on its own
// thread: communication system alarms (each raised once per tag until a
// success re-arms it), the connection status registers, the end of the
// background pre-read, the "#####" state of a failed tags-access tag, and the
// hand-over of the value to the reader.
class DeviceResultHandler
{
public:
    enum : int {
        AlarmNotConnected = 100003,
        AlarmConnected = 100004,
        AlarmOffline = 100013,
        AlarmReadFailed = 100014,
        AlarmWriteFailed = 100015,
        AlarmTableMismatch = 100021,
        PreReadGroup = -2
    };

    DeviceResultHandler(TagServiceHooks &hooks, TagReader &reader);
    DeviceResultHandler(const DeviceResultHandler &) = delete;
    DeviceResultHandler &operator=(const DeviceResultHandler &) = delete;

    void handle(const DeviceResult &result);

    // Pre-read bookkeeping of a successful read (pre-read type 1): true when
    // the tag was listed (it has left the list then).
    bool takePreReadTag(int tagId);
    // Ends the pre-read group: group -2 removed, register 9248 = 1, finished.
    void finishPreRead();

    // Last communication alarm raised for the tag, -1 none.
    int lastAlarm(int tagId) const { return m_lastAlarm.value(tagId, -1); }
    const ConnectionStatusPublisher &publisher() const { return m_publisher; }

private:
    void handleConnection(const DeviceResult &result);
    void handleTagResult(const DeviceResult &result);
    void raiseConnectionAlarm(const CommConnection &connection, const ConnStatus &status);
    void dropPreReadTagsOf(int connectionId);
    bool handleTagsAccessResult(const DeviceResult &result);
    void logExchange(const UDRuntime::TagNode &node);
    void noteReadBeforeConnected(const UDRuntime::TagNode &node, const TagUpdateInfo &info);
    void handOverHeldReads(int connectionId);

    TagServiceHooks &m_hooks;
    TagReader &m_reader;
    ConnectionStatusPublisher m_publisher;
    QHash<int, int> m_lastAlarm;   // service thread only
    // Tags whose value came before their connection was reported up, by
    // connection: a value pushed by the device (an OPC UA data change) comes
    // once and is not sent again while it stays the same, so it is handed to
    // the reader when the connection is reported up. Service thread only.
    QHash<int, QSet<int>> m_heldReads;
};

#endif
