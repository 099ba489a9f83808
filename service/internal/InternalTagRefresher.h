#ifndef INTERNALTAGREFRESHER_H
#define INTERNALTAGREFRESHER_H

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include <functional>

class TagServiceHooks;
namespace UDRuntime { class TagNode; }

// Keeps the values of internal tags equal to the register words they are
// mapped onto. The register server's refresh callback (on the tag handle
// thread) and the page operations (on the service's thread, with force) hand
// it the nodes whose memory may have changed; it reads their bytes, turns
// them into values and applies them through the service: value update, data
// log, alarms, limits and the index-tag follow-up.
//
// Threads: the bytes are read on the calling thread (the register memory
// has its own lock). The values are applied on the thread the refresher
// lives on (the service's thread), because the service's value path is not
// safe from other threads: a call from another thread queues them, in
// order; a call on the refresher's own thread first applies what is still
// queued, then its own nodes, so a later refresh never loses to an earlier
// one.
class InternalTagRefresher : public QObject
{
    Q_OBJECT
public:
    // Called instead of the polling side's index follow-up when the project
    // uses index packets (the page code's indexTagChanged).
    using IndexPacketHandler = std::function<void(int indexTagId)>;

    explicit InternalTagRefresher(TagServiceHooks &hooks, QObject *parent = nullptr);
    ~InternalTagRefresher() override;

    // PRO_RuntimeServer::RefreshCallback; `user` is the refresher.
    static void refreshCallback(const QList<UDRuntime::TagNode *> &tags, int, void *user, int, bool indexTagSeen);

    // Refreshes `nodes` in order. Without `force` a node that is not online
    // is skipped; with it the node's alarms and limits are evaluated but its
    // value is kept unless it is online. Array tags are left alone (their
    // elements are reloaded by the service's array refresh).
    void internalTagsChanged(const QList<UDRuntime::TagNode *> &nodes, bool force, bool indexTagSeen);

    void setIndexPacketHandler(IndexPacketHandler handler);

    // Applies what other threads queued; only on the refresher's thread.
    void applyPending();
    // Refreshes queued and not applied yet.
    int pendingCount() const;

    // The value of an internal tag's register bytes; false (value untouched)
    // when the type is not refreshed from memory or the memory refused the read.
    static bool readValue(TagServiceHooks &hooks, const UDRuntime::TagNode &node, QVariant *value);
    // The value of `size` register bytes (little-endian) for a tag of
    // `dataType` and `byteLength`; a null value with *ok false when the type
    // is not refreshed from memory or the bytes are too few.
    static QVariant toValue(const char *raw, int size, int dataType, int byteLength, bool *ok);
    // Register bytes read for a tag of `dataType` and `byteLength` (text
    // types: at most the refresh buffer); 0 for types not refreshed.
    static int readBytes(int dataType, int byteLength);

private:
    struct Refresh
    {
        UDRuntime::TagNode *node = nullptr;
        QVariant value;
        bool force = false;
        bool indexTagSeen = false;
    };

    void enqueue(UDRuntime::TagNode *node, const QVariant &value, bool force, bool indexTagSeen);
    void apply(UDRuntime::TagNode *node, const QVariant &value, bool force, bool indexTagSeen);
    void followIndexTag(const UDRuntime::TagNode &node, const QVariant &value);

    TagServiceHooks &m_hooks;
    IndexPacketHandler m_indexPacketHandler;
    mutable QMutex m_pendingLock;
    QVector<Refresh> m_pending;    // guarded by m_pendingLock
    QVector<Refresh> m_applying;   // the refresher's thread only
    bool m_applyingNow = false;    // an apply pass runs; the refresher's thread only
    bool m_posted = false;         // an apply call is queued; guarded by m_pendingLock
};

#endif
