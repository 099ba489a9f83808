#ifndef TAGREADER_H
#define TAGREADER_H

#include "ReadInfo.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <memory>
#include <vector>

class DeviceResultHandler;
class TagServiceHooks;
class TagUpdateQueue;
class TagWriter;
struct TagUpdateInfo;
namespace UDRuntime { class TagNode; }

// The read path of the tag-value service: one-shot read requests, waits for
// pending reads and writes, re-reading internal tags from the register
// memory, array values, and the application of device results to the tags.
//
// The device manager's callback (commCallBack / post) runs on the polling
// threads and only queues the result; everything else of a result (system
// alarms, status registers, the pre-read list, conversion, scaling, limits,
// alarms, logging) runs on the thread this object lives on, the service's
// thread. Read requests and state queries may come from any thread.
class TagReader : public QObject
{
    Q_OBJECT
public:
    enum Which { Read = 0, Write = 1 };

    TagReader(TagServiceHooks &hooks, TagWriter &writer, QObject *parent = nullptr);
    ~TagReader() override;

    // ---- device callback (any thread) ------------------------------------------
    // The device manager's callback; `reader` is this object.
    static void commCallBack(void *reader, const TagUpdateInfo *info);
    // Queues one result to the service's thread. Never blocks on the service.
    void post(const TagUpdateInfo &info);
    // Handles what is queued now (normally done by the event loop).
    void processPending();

    // ---- read requests -------------------------------------------------------
    int requestTagRead(int tagId, const ReadInfo &info);
    void requestTagReadForced(int tagId, int unused);
    int requestTagByName(const QString &name);
    int readTags(const QList<int> &tagIds, const ReadInfo &info);
    int refreshTag(int tagId, const ReadInfo &info);
    int refreshTags(const QList<int> &tagIds, const ReadInfo &info);
    int cancelUpdateReads(const QList<int> &tagIds);
    void reapplyTagValue(int tagId);

    // ---- waiting and state -----------------------------------------------------
    // Waits until the tag's read or write is no longer pending; true when it
    // finished without error. A negative timeout is derived from the
    // connection: "timeout" x ("resendCounts" + 1), plus 4000 ms off serial
    // lines. False for a tag without connection and when the service stops.
    bool waitTagDone(UDRuntime::TagNode *node, Which which, int timeoutMs);
    int waitTagWritten(int tagId);
    int isWriteCompleted(int tagId);
    bool isArrayTagFinishReading(int tagId) const;
    bool isArrayTagFinishWritting(int tagId) const;
    // Time limit that waitTagDone uses for a negative timeout.
    int defaultWaitMs(const UDRuntime::TagNode *node) const;

    // ---- array values ------------------------------------------------------------
    int arrayTagValue(int tagId, QList<QVariant> &values);
    int arrayTagDoubles(int tagId, QList<double> *values);

    // ---- applying results (service thread) -------------------------------------
    void readTag(int tagId, bool quiet);
    void applyScalarRead(int tagId, QVariant value, bool valid, bool quiet);
    void tagReadSuccess(int tagId);
    void tagReadErrorToItem(int errorKind, int tagId);

    // What the device callback handling keeps (last alarms, status registers).
    const DeviceResultHandler &results() const;

private:
    // readTag on the service's thread: directly there, queued from elsewhere.
    void applyRead(int tagId, bool quiet);
    bool isValidRead(const UDRuntime::TagNode *node) const;
    void readArrayTag(UDRuntime::TagNode *node, bool valid, int size, bool quiet);
    void reloadInternalArray(UDRuntime::TagNode *node);
    void refreshInternalScalar(UDRuntime::TagNode *node);

    TagServiceHooks &m_hooks;
    TagWriter &m_writer;
    std::unique_ptr<DeviceResultHandler> m_results;
    std::unique_ptr<TagUpdateQueue> m_queue;
    std::vector<char> m_readBuffer;   // readTag's bytes, service thread only; reused
};

#endif
