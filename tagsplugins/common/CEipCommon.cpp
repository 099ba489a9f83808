/*
 * Reads and writes tags over one EtherNet/IP class 3 connection. init opens it and waits for its
 * first event. Variables are gathered into read lists and write slots, each known by a key;
 * requestData sends one of them and waits for the reply. class3Response parses that reply into the
 * stored list or slot, found by the key in flight, and the waiting request then copies it out.
 * m_readLock guards the lists and m_writeLock the slots; neither is held while a request waits,
 * because class3Response takes them.
 */
#include "CEipCommon.h"

#include "BlockFrameDevice.h"
#include "EipLog.h"
#include "EipProtocolHelper.h"
#include "EipStack.h"
#include "SingletonEip.h"
#include "TagNode.h"

#include <QDateTime>
#include <QDebug>
#include <QDeadlineTimer>
#include <QThread>

namespace ethernetip {

namespace {

constexpr quint8 kMultipleService = 0x0A;
constexpr quint8 kReadTag = 0x4C;
constexpr quint8 kWriteTag = 0x4D;
constexpr quint8 kMemRead = 0x55;
constexpr quint8 kTagMonitor = 0x56;
// Pause after a request that could not be sent, before the next attempt.
constexpr int kRefusedPauseMs = 300;
// The one system code that means ready. 0 means that no event has come yet, and init treats other
// values as a failed or ended connection.
constexpr int kConnectedCode = 212;

// The connection record as the engine gives it to the scanner.
EtIPConnectionConfig connectionConfig()
{
    // Address and port are passed to the scanner separately, and the instance is filled in only
    // for a reopen. The sizes are a wish: init asks afterwards what was granted.
    EtIPConnectionConfig c;
    c.interfaceId = 1;
    c.targetPort = 0xFFFF;
    c.localInterface = -1;
    c.remoteInterface = -1;
    c.otSize = 1994;
    c.toSize = 1994;
    c.otRpiMs = 500;
    c.toRpiMs = 500;
    c.otParams = 0x4000;
    c.toParams = 0x4000;
    c.transportClass = 3;
    c.trigger = 0x20;
    c.timeoutMultiplier = 2;
    c.openAttempts = 3;
    c.openTimeoutMs = 2000;
    c.timeTick = 4;
    c.timeoutTicks = 100;
    return c;
}

} // namespace

CEipCommon::CEipCommon() = default;

CEipCommon::~CEipCommon()
{
    close();
}

int CEipCommon::setParameter(const QString &address, int port, int timeout, int resendCount, int commDelay)
{
    // An empty address keeps the one already set, so the other settings can be changed alone.
    if (!address.isEmpty())
        m_address = address;
    m_port = port;
    // Values below 100 are replaced, not raised to the minimum: 99 becomes 1000, while 100 stays
    // 100.
    m_timeout = timeout < 100 ? 1000 : timeout;
    m_resendCount = resendCount;
    m_commDelay = commDelay;
    return 0;
}

void CEipCommon::setSystemErrorCode(int code)
{
    // The code is stored under the lock so that waitFirstEvent cannot miss the wake-up between
    // testing the code and going to sleep.
    QMutexLocker lock(&m_stateLock);
    m_systemCode.store(code);
    m_stateChanged.wakeAll();
}

bool CEipCommon::waitFirstEvent(int timeoutMs)
{
    // A deadline keeps the total wait fixed even when the thread is woken early, for instance by
    // close(), which sets the code to 0 and wakes as well. True means only that some event came,
    // so init still has to look at the code.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_stateLock);
    while (m_systemCode.load() == 0) {
        if (!m_stateChanged.wait(&m_stateLock, deadline))
            return false;
    }
    return true;
}

// Returns 0 when ready, -1 when the host address could not be claimed and -2 when the connection
// did not come up. The host claim belongs to the shared scanner and is skipped once it has been
// made.
int CEipCommon::init(const QString &address)
{
    SingletonEip *scanner = SingletonEip::instance();
    if (!scanner->isHostClaimed() && scanner->claimHostAddress(address) != 0)
        return -1;
    // A connection that failed or ended is closed first: the open makes a new one.
    const int code = getSystemErrorCode();
    if (instanceNumber() != 0 && code != 0 && code != kConnectedCode)
        close();
    if (originaareClass3Connection(address) < 0)
        return -2;
    // Until its first event a connection can neither read nor write: the open waits
    // for it (without any lock held), so that no request goes out before it.
    if (!waitFirstEvent(OpenWaitMs))
        return -2;
    if (getSystemErrorCode() != kConnectedCode)
        return -2;
    int requestSize = 0;
    int replySize = 0;
    // When the sizes cannot be read, the open still succeeds and the limits keep their former
    // values.
    if (EtIPGetConnectionSizes(instanceNumber(), &requestSize, &replySize) == EtIPOk)
        setGrantedSizes(requestSize, replySize);
    return 0;
}

// Clamps both sizes to 1..ListLimit. At a limit of 1 the size test in splitReadVarPack is true for
// every item, so each variable gets a list of its own.
void CEipCommon::setGrantedSizes(int requestSize, int replySize)
{
    m_requestLimit.store(qBound(1, requestSize, int(ListLimit)));
    m_replyLimit.store(qBound(1, replySize, int(ListLimit)));
}

int CEipCommon::originaareClass3Connection(const QString &address)
{
    EtIPConnectionConfig config = connectionConfig();
    SingletonEip *scanner = SingletonEip::instance();
    const int instance = instanceNumber();
    if (instance != 0) {
        if (address == m_address)
            return 0;
        config.instance = instance;
        setSystemErrorCode(0);
        return scanner->reopenConnection(config, address, m_port, instance);
    }
    // Reset before the open, not after it: an event that arrives while the scanner is still
    // opening must not be wiped out, or waitFirstEvent would run into its timeout.
    setSystemErrorCode(0);
    const int result = scanner->openConnection(config, this, address, m_port);
    if (result > 0) {
        m_instance.store(result);
        m_address = address;
    }
    return result;
}

void CEipCommon::close()
{
    // The exchange hands the instance number to one caller only, so a second or simultaneous close
    // does not close the same connection twice.
    const int instance = m_instance.exchange(0);
    if (instance != 0)
        SingletonEip::instance()->closeConnection(instance);
    m_connectOpened.store(false);
    setSystemErrorCode(0);
}

// Lists and slots survive, so keys handed out earlier remain usable. The new connection may grant
// smaller sizes; listBuiltAboveGrant finds the lists affected by that.
int CEipCommon::reconnect()
{
    close();
    return init(m_address) != 0 ? -2 : 0;
}

// ---------------------------------------------------------------- lists and slots

int CEipCommon::addReadVar(UDRuntime::TagNode *tag, bool newList, int cycleTime, int *key)
{
    if (!tag)
        return -1;
    CVariable var(true);
    convertTagToVariable(tag, var, false);
    // 0 becomes 100 before lists are compared, so variables added with 0 and with 100 can share a
    // list.
    return splitReadVarPack(var, newList, cycleTime == 0 ? 100 : cycleTime, key);
}

// The caller holds m_readLock. The index operator creates an empty list when the key has none yet,
// so the reference is always valid.
ReadVarList &CEipCommon::currentListLocked()
{
    return m_readLists[m_readKeyCounter];
}

// The caller holds m_readLock already, which is why insertVarList, the locking variant, is
// separate. The new list becomes the current one.
int CEipCommon::insertVarListLocked(const CVariable &var, int cycleTime)
{
    ++m_readKeyCounter;
    // Never the key of the bit-in-word read.
    if (m_readKeyCounter == BitReadKey || m_readKeyCounter <= 0)
        m_readKeyCounter = 1;
    ReadVarList list;
    list.cycleTime = cycleTime;
    list.vars.append(var);
    m_readLists.insert(m_readKeyCounter, list);
    return m_readKeyCounter;
}

int CEipCommon::insertVarList(const CVariable &var, int cycleTime)
{
    QMutexLocker lock(&m_readLock);
    return insertVarListLocked(var, cycleTime);
}

// Returns 1 when the variable opened a new list and 2 when it joined the current one; key receives
// the list's key in both cases.
int CEipCommon::splitReadVarPack(const CVariable &var, bool newList, int cycleTime, int *key)
{
    int request = 0;
    int reply = 0;
    if (!EipProtocolHelper::calcCommonMulitPackageLen(var, &request, &reply))
        qWarning().noquote() << "addReadVar calcPackageLen error, var:" << QString::fromUtf8(var.getTagPath());
    QMutexLocker lock(&m_readLock);
    ReadVarList &current = currentListLocked();
    const int n = current.vars.size();
    // A list is one Multiple Service Packet request: cut where the next item would
    // make it (or its reply) larger than the connection carries.
    const int requestLimit = m_requestLimit.load();
    const int replyLimit = m_replyLimit.load();
    // The added terms grow with the number of items. With 3 items, 450 bytes so far and 40 more,
    // the request needs 450 + 40 + (3 + 5) * 2 = 506 bytes: too much for a limit of 500, but
    // allowed at exactly 506.
    const bool full = current.requestTotal + request + (n + 5) * 2 > requestLimit
            || current.replyTotal + reply + (n + 4) * 2 > replyLimit;
    int result = 2;
    // Only the newest list is ever extended, and a list has one cycle time. Adding variables with
    // cycles 100, 200 and 100 therefore makes three lists, not two.
    if (newList || n == 0 || full || current.cycleTime != cycleTime) {
        qDebug() << "addReadVar createVarList, nCycleTime:" << cycleTime;
        insertVarListLocked(var, cycleTime);
        result = 1;
    } else {
        current.vars.append(var);
    }
    // Fetched again, because insertVarListLocked may have moved the counter to a new list.
    ReadVarList &now = currentListLocked();
    now.requestTotal += request;
    now.replyTotal += reply;
    // Kept with the list so that listBuiltAboveGrant can compare them with the limits of a later
    // connection.
    now.requestLimit = requestLimit;
    now.replyLimit = replyLimit;
    if (key)
        *key = m_readKeyCounter;
    qDebug().noquote() << "addReadVar, var:" << QString::fromUtf8(var.getTagPath())
                       << ", m_nVariableMapKey:" << m_readKeyCounter << ",reqLen:" << now.requestTotal
                       << ", respLen:" << now.replyTotal;
    return result;
}

void CEipCommon::addWriteVar(UDRuntime::TagNode *tag, int, int, int *key)
{
    if (!tag)
        return;
    CVariable var(false);
    convertTagToVariable(tag, var, true);
    QMutexLocker lock(&m_writeLock);
    // Keys run up to MaxWriteKey and start again at 0. A slot still standing under the reused key
    // is replaced, so a key is good only until the counter comes round.
    m_writeKeyCounter = m_writeKeyCounter >= MaxWriteKey ? 0 : m_writeKeyCounter + 1;
    m_writeSlots.remove(m_writeKeyCounter);
    m_writeSlots.insert(m_writeKeyCounter, var);
    if (key)
        *key = m_writeKeyCounter;
}

void CEipCommon::removeWriteVar(int key)
{
    QMutexLocker lock(&m_writeLock);
    m_writeSlots.remove(key);
}

// An emptied list counts as absent for hasReadList, readKeys and the requests. The next variable
// does not refill it: with n == 0 splitReadVarPack opens a list under a new key.
void CEipCommon::removeReadList(int key)
{
    QMutexLocker lock(&m_readLock);
    // The newest list stays while it may still take variables: emptied, not removed.
    if (key == m_readKeyCounter) {
        m_readLists[key] = ReadVarList();
        return;
    }
    m_readLists.remove(key);
}

bool CEipCommon::hasReadList(int key) const
{
    QMutexLocker lock(&m_readLock);
    const auto it = m_readLists.constFind(key);
    return it != m_readLists.constEnd() && !it->vars.isEmpty();
}

// True when the list was filled under larger limits than the present ones, say 1000 against 500,
// so that it may no longer fit into one request.
bool CEipCommon::listBuiltAboveGrant(int key) const
{
    QMutexLocker lock(&m_readLock);
    const auto it = m_readLists.constFind(key);
    return it != m_readLists.constEnd() && !it->vars.isEmpty()
            && (it->requestLimit > m_requestLimit.load() || it->replyLimit > m_replyLimit.load());
}

int CEipCommon::readListSize(int key) const
{
    QMutexLocker lock(&m_readLock);
    return m_readLists.value(key).vars.size();
}

QList<int> CEipCommon::readKeys() const
{
    QMutexLocker lock(&m_readLock);
    QList<int> keys;
    for (auto it = m_readLists.constBegin(); it != m_readLists.constEnd(); ++it) {
        if (!it->vars.isEmpty())
            keys.append(it.key());
    }
    return keys;
}

// ---------------------------------------------------------------- requests

int CEipCommon::requestData(int operation, QList<CVariable> &list, int key)
{
    // Operation 0 reads and 1 writes. A closed connection or another operation gives 0, the same
    // as a failed request, and leaves the list as it was.
    if (!isConnectOpened())
        return 0;
    if (operation == 1)
        return writeRequestData(list, key);
    if (operation == 0)
        return readRequestData(list, key);
    return 0;
}

// Sends a copy after dropping the lock, since class3Response needs the lock to store the reply. A
// single variable goes out as a plain read, several as one multiple request.
int CEipCommon::class3ReadRequest(int key)
{
    QList<CVariable> vars;
    {
        QMutexLocker lock(&m_readLock);
        auto it = m_readLists.find(key);
        if (it == m_readLists.end() || it->vars.isEmpty())
            return 0;
        // Refreshed only by a reply to this request.
        for (CVariable &v : it->vars)
            v.setRefreshStatus(false);
        vars = it->vars;
    }
    if (vars.size() == 1)
        return requestOnePackage(vars.first(), 0);
    return requestMultiPackage(vars);
}

// Turns the engine's status into 1 for accepted and 0 for refused; 1 does not mean that a reply
// has come.
int CEipCommon::requestOnePackage(const CVariable &var, int operation)
{
    if (operation > 1)
        return 0;
    const int result = operation == 1 ? EipProtocolHelper::writeRequest(instanceNumber(), var)
                                      : EipProtocolHelper::readRequest(instanceNumber(), var);
    return result == EtIPOk ? 1 : 0;
}

int CEipCommon::requestMultiPackage(const QList<CVariable> &list)
{
    if (list.isEmpty())
        return 0;
    return EipProtocolHelper::multiReadRequest(instanceNumber(), list) ? 1 : 0;
}

int CEipCommon::readRequestData(QList<CVariable> &list, int key)
{
    {
        QMutexLocker lock(&m_readLock);
        const auto it = m_readLists.constFind(key);
        if (it == m_readLists.constEnd() || it->vars.isEmpty())
            return 0;
        // Set before anything is sent, because class3Response finds the list to fill by this key.
        // There is one such key, so reads on this object must not overlap.
        m_readKeyInFlight = key;
    }
    SingletonEip *scanner = SingletonEip::instance();
    // The first try is not counted as a resend: a count of 2 allows three attempts.
    for (int attempt = 0; attempt <= m_resendCount; ++attempt) {
        sleep(m_commDelay);
        // Cleared before the request goes out, so that an old response is not taken for the new
        // one and a quick reply is not erased.
        scanner->resetResponse(instanceNumber());
        if (class3ReadRequest(key)) {
            if (scanner->waitResponse(instanceNumber(), m_timeout) == 0) {
                QMutexLocker lock(&m_readLock);
                // The reply was parsed into the stored list, so the result is copied from there.
                // The 1 returned says that a reply came; the error code of each variable still has
                // to be checked.
                list = m_readLists.value(key).vars;
                return 1;
            }
        } else {
            sleep(kRefusedPauseMs);
        }
    }
    // After the last failed attempt the caller still gets the variables, each marked with error
    // code 1.
    setReadListVarErr(list, key);
    return 0;
}

int CEipCommon::writeRequestData(QList<CVariable> &list, int key)
{
    CVariable var(false);
    {
        QMutexLocker lock(&m_writeLock);
        m_writeKeyInFlight = key;
        const auto it = m_writeSlots.find(key);
        if (it == m_writeSlots.end())
            return 0;
        it->setRefreshStatus(false);
        var = *it;
    }
    SingletonEip *scanner = SingletonEip::instance();
    bool done = false;
    for (int attempt = 0; attempt <= m_resendCount && !done; ++attempt) {
        sleep(m_commDelay);
        scanner->resetResponse(instanceNumber());
        if (requestOnePackage(var, 1))
            done = scanner->waitResponse(instanceNumber(), m_timeout) == 0;
        else
            sleep(kRefusedPauseMs);
    }
    QMutexLocker lock(&m_writeLock);
    // Looked up again because the lock was free during the exchange and removeWriteVar may have
    // taken the slot away.
    const auto it = m_writeSlots.find(key);
    if (it == m_writeSlots.end())
        return 0;
    if (done) {
        // A successful write moves the slot into the caller's list. A failed one leaves it stored
        // with error code 1, so the same key can be sent again.
        list.append(*it);
        m_writeSlots.erase(it);
        return 1;
    }
    it->setErrorCode(1);
    return 0;
}

// Changes some bits of a word by reading it, merging the new bits and writing the whole word back.
// The slot under writeKey must already exist from addWriteVar; its data is replaced by the merged
// word.
bool CEipCommon::writeBitInWord(QList<CVariable> &list, UDRuntime::TagNode *tag, int writeKey, int bitNumber,
                                int bitCount)
{
    if (!tag || !isConnectOpened() || bitNumber < 0 || bitCount <= 0)
        return false;
    CVariable word(true);
    convertTagToVariable(tag, word, false);
    {
        QMutexLocker lock(&m_readLock);
        ReadVarList one;
        one.vars.append(word);
        // insertVarListLocked never hands out BitReadKey, so this temporary list cannot displace a
        // regular one.
        m_readLists.insert(BitReadKey, one);
        m_readKeyInFlight = BitReadKey;
    }
    QList<CVariable> scratch;
    const int read = readRequestData(scratch, BitReadKey);
    {
        QMutexLocker lock(&m_readLock);
        m_readLists.remove(BitReadKey);
    }
    // Without the word as it stands, the write would clear its other bits.
    if (!read || scratch.isEmpty() || !scratch.first().isRefreshed() || scratch.first().getErrorCode() != 0)
        return false;
    QByteArray value = scratch.first().getData();
    // The bits must lie inside the word that was read: in 2 bytes, bit 14 with count 2 fits, while
    // bit 15 with count 2 would need 17 bits and is refused.
    if (bitNumber + bitCount > value.size() * 8)
        return false;
    const QByteArray image = tag->writeDataCopy();
    if (image.isEmpty())
        return false;
    UDRuntime::BlockFrameDevice::updateBitMem(value.data(), image.constData(), bitNumber, bitCount);
    {
        QMutexLocker lock(&m_writeLock);
        const auto it = m_writeSlots.find(writeKey);
        if (it == m_writeSlots.end())
            return false;
        it->setData(value.constData(), value.size(), false);
    }
    // True below means that the write was attempted; success shows in the slot being appended to
    // list.
    writeRequestData(list, writeKey);
    return true;
}

int CEipCommon::setReadListVarErr(QList<CVariable> &list, int key)
{
    QMutexLocker lock(&m_readLock);
    auto it = m_readLists.find(key);
    if (it == m_readLists.end())
        return 0;
    for (CVariable &v : it->vars)
        v.setErrorCode(1);
    list = it->vars;
    return 0;
}

// ---------------------------------------------------------------- replies

ReadVarList *CEipCommon::listInFlightLocked()
{
    // Null when the list was removed while its reply was under way. The pointer may be used only
    // while the caller holds m_readLock.
    const auto it = m_readLists.find(m_readKeyInFlight);
    return it == m_readLists.end() ? nullptr : &it.value();
}

void CEipCommon::releaseResponse()
{
    SingletonEip::instance()->releaseResponseHeld(instanceNumber());
}

void CEipCommon::class3Response()
{
    EtIPClass3Request request;
    if (EtIPGetClass3Request(instanceNumber(), &request) != EtIPOk)
        return;
    const int instance = instanceNumber();
    // The service code of the request selects the parser and, with it, the lock and the storage
    // the reply belongs to.
    switch (request.service) {
    case kMultipleService: {
        QMutexLocker lock(&m_readLock);
        if (ReadVarList *list = listInFlightLocked())
            EipProtocolHelper::parseMultiReadResponse(instance, list->vars);
        break;
    }
    case kReadTag: {
        QMutexLocker lock(&m_readLock);
        ReadVarList *list = listInFlightLocked();
        if (list && !list->vars.isEmpty())
            EipProtocolHelper::parseReadResponse(instance, list->vars.first());
        break;
    }
    case kWriteTag: {
        QMutexLocker lock(&m_writeLock);
        CVariable &slot = m_writeSlots[m_writeKeyInFlight];
        EipProtocolHelper::parseWriteResponse(instance, slot);
        break;
    }
    case kMemRead: {
        QMutexLocker lock(&m_readLock);
        if (ReadVarList *list = listInFlightLocked())
            EipProtocolHelper::parseMultiTagMemReadResponse(instance, list->vars);
        break;
    }
    case kTagMonitor:
        // Monitor replies are handled apart and return before the release below.
        monitorReply();
        return;
    default:
        return;
    }
    // Released only after the parsed values are stored and the lock is dropped, as the waiting
    // request reads them right after its wait.
    releaseResponse();
}

int CEipCommon::class3ResponseError(CVariable &var, const EtIPDataTableResponse &reply)
{
    return EipProtocolHelper::parseResponseStatus(reply, var) ? 0 : -1;
}

// Applies one status to the whole list. Refreshed is set even for an error, because it says that
// an answer came, not that the value is good.
int CEipCommon::class3ResponseError(QList<CVariable> &list, quint8 status)
{
    for (CVariable &v : list) {
        v.setRefreshStatus(true);
        v.setErrorCode(status);
    }
    return 0;
}

int CEipCommon::parserClass3Response(CVariable &var, const char *bytes, int length)
{
    if (!bytes || length < 0)
        return -1;
    if (length < 2)
        return 0;
    const int type = quint8(bytes[0]);
    int start = 2;
    // By default the data starts at byte 2 and its size follows from type and element count.
    int size = CVariable::getDataTypeLength(type) * var.getElementNum();
    // These types carry their own length in bytes 2 and 3, low byte first: 05 00 means 5 bytes,
    // starting at byte 4.
    if (type == 0xD0 || type == 0xD5 || type == 0xD9) {
        if (length < 4)
            return 0;
        size = quint8(bytes[2]) | quint8(bytes[3]) << 8;
        start = 4;
    }
    // Never reads past the reply: with a stated size of 5 but 7 bytes in total, only the 3 bytes
    // after the header are taken.
    var.setData(bytes + start, qMin(size, length - start), false);
    return 0;
}

// ---------------------------------------------------------------- helpers

qint64 CEipCommon::getTime()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void CEipCommon::sleep(int ms)
{
    // Without this test a negative delay would turn into a huge unsigned one.
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

int CEipCommon::convertTagToVariable(const UDRuntime::TagNode *tag, CVariable &var, bool withData)
{
    if (!tag)
        return -1;
    var.setTagName(tag->addressText);
    var.setTagPath(tag->addressText);
    var.setDataType(tag->auxText);
    // Only write variables carry data. addWriteVar thus takes the tag's value when the slot is
    // made, not when the request is sent.
    if (withData) {
        const QByteArray data = tag->writeDataCopy();
        var.setData(data.constData(), data.size(), true);
    }
    var.setElementNum(tag->count);
    return 0;
}

} // namespace ethernetip
