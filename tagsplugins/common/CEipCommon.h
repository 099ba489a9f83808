#ifndef CEIPCOMMON_H
#define CEIPCOMMON_H

#include "CVariable.h"
#include "EipStackTypes.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <array>
#include <atomic>

namespace UDRuntime {
class TagNode;
}

namespace ethernetip {

// A read list: the variables read by one request, with the request and reply bytes
// they add up to.
struct ReadVarList
{
    int cycleTime = 0;
    int requestTotal = 0;
    int replyTotal = 0;
    // The message sizes the list was cut for (0: not cut to a connection's size).
    int requestLimit = 0;
    int replyLimit = 0;
    QList<CVariable> vars;
    // The monitor-id engine's four totals (monitor request and reply, memory-read
    // request and reply bytes).
    std::array<quint16, 4> privateTotals{{0, 0, 0, 0}};
};

// The engine of one EtherNet/IP tags device: one class-3 connection, the device's read
// lists under 4-byte read keys and its pending writes under write keys. A request is
// handed to the scanner; the polling thread then waits on the connection's response
// semaphore, which the scanner's callback releases after parsing the reply into the
// list in flight (the scanner drops a reply to a request given up before).
//
// Threads: the polling thread of the device's port (requests, waits, copies), any
// planning thread (lists and slots, under their locks), and the scanner's thread
// (class3Response, under the process lock and then the read or write lock).
class CEipCommon
{
public:
    static constexpr int BitReadKey = 2097152;
    static constexpr int MaxWriteKey = 512;
    static constexpr int ListLimit = 1994;
    // How long init waits for the connection's first event.
    static constexpr int OpenWaitMs = 8000;

    CEipCommon();
    virtual ~CEipCommon();

    CEipCommon(const CEipCommon &) = delete;
    CEipCommon &operator=(const CEipCommon &) = delete;

    int setParameter(const QString &address, int port, int timeout, int resendCount, int commDelay);
    // 0 connected, -1 no host address, -2 the connection did not open.
    int init(const QString &address);
    int originaareClass3Connection(const QString &address);
    // Closes the connection; the next init opens a new one.
    void close();
    int reconnect();

    // operation 0 read, 1 write; 0 at once while the connection is not open.
    int requestData(int operation, QList<CVariable> &list, int key);
    int readRequestData(QList<CVariable> &list, int key);
    int writeRequestData(QList<CVariable> &list, int key);
    bool writeBitInWord(QList<CVariable> &list, UDRuntime::TagNode *tag, int writeKey, int bitNumber, int bitCount);

    // 1: the variable started a new list (its key in *key), 2: it joined the current one.
    int addReadVar(UDRuntime::TagNode *tag, bool newList, int cycleTime, int *key = nullptr);
    int insertVarList(const CVariable &var, int cycleTime);
    // A write slot for the tag's write data; its key in *key (and getWriteVarKey).
    void addWriteVar(UDRuntime::TagNode *tag, int unused1 = 0, int unused2 = 0, int *key = nullptr);
    void removeWriteVar(int key);
    void removeReadList(int key);
    bool hasReadList(int key) const;
    // Lists are cut to the sizes the connection was granted (1994 each way until the
    // first grant); true when the key's list was cut for larger messages than those.
    bool listBuiltAboveGrant(int key) const;
    int requestLimit() const { return m_requestLimit.load(); }
    int replyLimit() const { return m_replyLimit.load(); }
    void setGrantedSizes(int requestSize, int replySize);
    int readListSize(int key) const;
    QList<int> readKeys() const;

    int class3ReadRequest(int key);
    int requestOnePackage(const CVariable &var, int operation);
    int setReadListVarErr(QList<CVariable> &list, int key);
    void class3Response();
    int class3ResponseError(CVariable &var, const EtIPDataTableResponse &reply);
    int class3ResponseError(QList<CVariable> &list, quint8 status);
    static int parserClass3Response(CVariable &var, const char *bytes, int length);

    bool isWriteOk() const { return getSystemErrorCode() == 212; }
    int getSystemErrorCode() const { return m_systemCode.load(); }
    void setSystemErrorCode(int code);
    void setConnectOpened(bool on) { m_connectOpened.store(on); }
    bool isConnectOpened() const { return m_connectOpened.load(); }
    int instanceNumber() const { return m_instance.load(); }
    const QString &address() const { return m_address; }
    int port() const { return m_port; }
    int timeout() const { return m_timeout; }
    int resendCount() const { return m_resendCount; }
    static qint64 getTime();
    static void sleep(int ms);

    static int convertTagToVariable(const UDRuntime::TagNode *tag, CVariable &var, bool withData);

    int getVariableKeySize() const { return 4; }
    const int *getVariableKey() const { return &m_readKeyCounter; }
    int getWriteVarKeySize() const { return 4; }
    const int *getWriteVarKey() const { return &m_writeKeyCounter; }

protected:
    virtual int splitReadVarPack(const CVariable &var, bool newList, int cycleTime, int *key);
    virtual int requestMultiPackage(const QList<CVariable> &list);
    // A tag monitor reply (service 0x56), under the process lock; the base engine sends none.
    virtual void monitorReply() {}

    // Under the read lock: the current list (made empty with cycle 0 when absent) and a
    // new list for the variable under the next key.
    ReadVarList &currentListLocked();
    int insertVarListLocked(const CVariable &var, int cycleTime);
    void releaseResponse();
    // The list of the read key in flight, under the read lock; null when absent.
    ReadVarList *listInFlightLocked();

    mutable QMutex m_readLock;
    mutable QMutex m_writeLock;

private:
    bool waitFirstEvent(int timeoutMs);
    static QString targetText(const QString &address, int port);

    std::atomic<int> m_instance{0};
    QMap<int, ReadVarList> m_readLists;
    int m_readKeyCounter = 0;
    QString m_address;
    int m_port = 0;
    int m_timeout = 1000;
    int m_resendCount = 0;
    int m_commDelay = 0;
    int m_readKeyInFlight = 0;
    std::atomic<int> m_systemCode{0};
    std::atomic<int> m_requestLimit{ListLimit};
    std::atomic<int> m_replyLimit{ListLimit};
    QMap<int, CVariable> m_writeSlots;
    int m_writeKeyCounter = 0;
    int m_writeKeyInFlight = 0;
    std::atomic<bool> m_connectOpened{true};
    QMutex m_stateLock;
    QWaitCondition m_stateChanged;
};

} // namespace ethernetip

#endif // CEIPCOMMON_H
