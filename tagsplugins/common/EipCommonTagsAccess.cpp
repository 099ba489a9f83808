/*
 * Plans tags into read lists and write slots of the engine, and later serves the containers that
 * carry their keys. makeCmd stores a 4-byte engine key in each container's first command, and
 * handleCmd uses that key to send the request and hand the results to the tags by position. Cyclic
 * lists are remembered with their plan, so that they can be shared when the same tags are planned
 * again and cut anew when the connection grants smaller messages. That record and the sections of
 * recut lists are shared between planning and polling under m_listLock.
 */
#include "EipCommonTagsAccess.h"

#include "AbstractCmd.h"
#include "Address.h"
#include "CEipCommon.h"
#include "CMDContainer.h"
#include "EipCommonPhysicalDev.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <QtEndian>

#include <algorithm>

#include <cstring>

using UDRuntime::CMDContainer;
using UDRuntime::Error;
using UDRuntime::TagNode;

namespace {

// The code the engine's isWriteOk tests for as well; linkEnded takes any other code except 0 as
// the end of the connection.
constexpr int kConnectedCode = 212;

bool isRead(CmdOPType op)
{
    return op == CmdOP_Read || op == CmdOP_OnceRead || op == CmdOP_OnceUpdateRead;
}

bool isOnce(CmdOPType op)
{
    return op == CmdOP_OnceRead || op == CmdOP_OnceUpdateRead;
}

} // namespace

EipCommonTagsAccess::EipCommonTagsAccess(int id)
    : UDRuntime::CommunicationDevice(id)
    , m_engine(std::make_unique<ethernetip::CEipCommon>())
    , m_physical(std::make_unique<EipCommonPhysicalDev>(this))
{
    setShortName("OmronTagsAccess");
    setFullKey("CommunicationDevice.Velanta.OmronTagsAccess");
    addProperty("URLAddress", QStringLiteral("192.168.1.100"));
    addProperty("Port", 44818);
    addProperty("TimeOut", 1000);
    addProperty("Interval", 1000);
    addProperty("ReadMode", 0);
    addProperty("MonitorTime", 1000);
    addProperty("commDelay", 0);
    addProperty("resendCounts", 2);
    addProperty("timeOut", 1000);
    // The base version is called by name because the override in this class refuses every device.
    CommunicationDevice::setPhysicalDevice(m_physical.get());
}

EipCommonTagsAccess::~EipCommonTagsAccess()
{
    // The engine goes first: its close ends the connection at the controller.
    m_engine.reset();
    // Cleared before the link is destroyed, so that the pointer is not left dangling.
    m_physicalDevice = nullptr;
    m_physical.reset();
}

void EipCommonTagsAccess::replaceEngine(std::unique_ptr<ethernetip::CEipCommon> engine)
{
    // The old engine is destroyed with its lists and slots. Keys already stored in containers
    // belong to it, so an engine has to be replaced before tags are planned.
    m_engine = std::move(engine);
}

bool EipCommonTagsAccess::setPhysicalDevice(UDRuntime::PhysicalDevice *)
{
    return false;
}

bool EipCommonTagsAccess::tagPhysicalInfo(const TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = 0xFFFF;
    // Boolean tags are written as whole values, never as a bit inside a word.
    info.unitSize = tag && tag->dataType == TagType_Bit ? 0 : UD::Address::dataTypeSize(tag ? tag->dataType : TagType_None);
    return true;
}

int EipCommonTagsAccess::openCommunication(const QString &address, int port, int timeout, int resendCount,
                                           int commDelay)
{
    // The parameters first, so that the first open goes to the configured port.
    m_engine->setParameter(address, port, timeout, resendCount, commDelay);
    return m_engine->init(address);
}

void EipCommonTagsAccess::closeCommunication()
{
    m_engine->close();
}

bool EipCommonTagsAccess::linkEnded() const
{
    const int code = m_engine->getSystemErrorCode();
    return code != 0 && code != kConnectedCode;
}

Error EipCommonTagsAccess::convertTagsError(const CVariable &var)
{
    // Kind 2 marks an error of a single tag, while systemError uses kind 1 for the connection as a
    // whole.
    return var.getErrorCode() != 0 ? Error(2, var.getErrorCode()) : Error();
}

Error EipCommonTagsAccess::systemError() const
{
    const int code = m_engine->getSystemErrorCode();
    // Code 217, for instance, becomes Error(1, 217), while 212 and codes outside 213 to 254 give
    // no error.
    return code >= 213 && code <= 254 ? Error(1, code) : Error();
}

// ---------------------------------------------------------------- planning

void EipCommonTagsAccess::fillFields(CMDContainer *c, const TagNode *tag, const UDRuntime::CmdMakeInfo &info)
{
    c->start = quint32(tag->address);
    c->area = quint32(tag->area);
    c->unitSize = quint8(tag->dataType);
    // The count is in bytes: three elements of a 4-byte type give 12.
    c->count = quint16(UD::Address::dataTypeSize(tag->dataType) * tag->count);
    c->bit = qint8(info.writeBit);
}

// Reads the key back from the first command's send data. Anything but exactly 4 bytes gives -1,
// which handleCmd takes as a container it does not serve.
int EipCommonTagsAccess::keyOf(const CMDContainer &container)
{
    const UDRuntime::AbstractCmd *cmd = container.cmdCount() > 0 ? container.cmdAt(0) : nullptr;
    if (!cmd || cmd->sendDataSize() != 4)
        return -1;
    int key = 0;
    std::memcpy(&key, cmd->sendData(), 4);
    return key;
}

void EipCommonTagsAccess::setKey(CMDContainer &container, int key)
{
    if (container.cmdCount() > 0)
        container.cmdAt(0)->setSendData(&key, 4);
}

CMDContainer *EipCommonTagsAccess::newKeyed(const UDRuntime::CmdMakeInfo &info, TagNode *tag, int key, bool priority)
{
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    CMDContainer *c = manager ? manager->newContainer() : nullptr;
    UDRuntime::AbstractCmd *cmd = c ? manager->newCmd(0) : nullptr;
    if (!cmd) {
        // Without a command the container is of no use, so it goes back to the manager that made
        // it.
        if (c)
            manager->releaseContainer(c);
        return nullptr;
    }
    if (key >= 0)
        cmd->setSendData(&key, 4);
    c->addCmd(cmd);
    c->setPriority(priority ? 1 : 0);
    fillFields(c, tag, info);
    c->init(this, info.operationType);
    // Set a second time so that the priority holds whatever init has done to it.
    c->setPriority(priority ? 1 : 0);
    c->addTag(tag);
    return c;
}

// The engine decides where one list ends and the next begins, and the containers follow it. If
// five tags are read and the engine starts a new list at the fourth, the result is two containers
// with three and two tags. Containers already in out stay there when a later tag makes the call
// return false.
bool EipCommonTagsAccess::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<CMDContainer *> &out, bool)
{
    const CmdOPType op = info.operationType;
    const bool priority = isRead(op);
    const int readMode = propertyValue("ReadMode").toInt();
    const int monitorTime = propertyValue("MonitorTime").toInt();
    bool newList = true;
    CMDContainer *current = nullptr;
    QVector<CMDContainer *> cyclic;
    for (int i = 0; i < info.tagCount; ++i) {
        TagNode *tag = info.tags ? info.tags[i] : nullptr;
        if (!tag)
            continue;
        const int ownCycle = int(qint32(tag->cycleTime));
        const int cycle = op == CmdOP_Read && readMode == 1 ? monitorTime : ownCycle;
        if (tag->indexed) {
            // The index machinery's own container: it carries no key and is never served.
            CMDContainer *index = newKeyed(info, tag, -1, priority);
            if (!index)
                return false;
            index->setCycleTime(quint64(qint64(cycle)));
            out.append(index);
        }
        // Writes are not joined: each tag gets its own slot, key and container.
        if (op == CmdOP_Write || op == CmdOP_WriteBit) {
            int key = 0;
            m_engine->addWriteVar(tag, 0, 0, &key);
            CMDContainer *c = newKeyed(info, tag, key, priority);
            if (!c)
                return false;
            out.append(c);
            continue;
        }
        int key = 0;
        const int joined = m_engine->addReadVar(tag, newList, ownCycle, &key);
        if (joined == 1) {
            CMDContainer *c = newKeyed(info, tag, key, priority);
            if (!c)
                return false;
            c->setCycleTime(quint64(qint64(ownCycle)));
            out.append(c);
            current = c;
            // Only the first read tag forces a new list; after that the engine starts another when
            // it has to, and answers 1 again.
            newList = false;
            if (op == CmdOP_Read)
                cyclic.append(c);
        } else if (joined == 2) {
            if (current) {
                fillFields(current, tag, info);
                current->addTag(tag);
            }
        } else {
            return false;
        }
    }
    if (cyclic.isEmpty())
        return true;
    int plan = 0;
    {
        // All cyclic lists of one call share a plan number, which recutPlan uses to find them
        // together. The lock is released before keepOrShare takes it for itself.
        QMutexLocker lock(&m_listLock);
        plan = ++m_planCounter;
    }
    for (CMDContainer *c : qAsConst(cyclic))
        keepOrShare(c, plan);
    return true;
}

// Looks for an earlier list with the same cycle and the same tags in the same order. If key 7
// already reads A and B and this plan made key 9 for them, list 9 is removed and the container is
// given key 7. Without a match the new list is recorded under its own key.
void EipCommonTagsAccess::keepOrShare(CMDContainer *container, int plan)
{
    const int key = keyOf(*container);
    ListTags made;
    made.cycle = container->cycleTime();
    made.plan = plan;
    for (int i = 0; i < container->tagsCount(); ++i)
        made.tags.append(container->tagAt(i));
    QMutexLocker lock(&m_listLock);
    for (auto it = m_cyclicLists.begin(); it != m_cyclicLists.end(); ++it) {
        if (it.key() != key && it->cycle == made.cycle && it->tags == made.tags && m_engine->hasReadList(it.key())) {
            // The same tags planned again (a page shown once more): the list they had serves.
            // It is cut again with this plan, whose containers run: the old plan's may be gone.
            m_engine->removeReadList(key);
            setKey(*container, it.key());
            it->plan = plan;
            return;
        }
    }
    m_cyclicLists.insert(key, made);
}

// Makes engine lists again for a container whose list is gone, for example after cmdPrepared
// switched it off. Each answer of 1 opens a section and each answer of 2 adds the tag to the last
// one. If a tag fits nowhere, the lists made so far are removed, so that a failed attempt leaves
// none behind.
bool EipCommonTagsAccess::rebuildList(CMDContainer &container)
{
    QVector<Section> sections;
    for (int i = 0; i < container.tagsCount(); ++i) {
        TagNode *tag = container.tagAt(i);
        int made = 0;
        const int joined = m_engine->addReadVar(tag, i == 0, int(qint32(tag->cycleTime)), &made);
        if (joined == 1) {
            sections.append(Section{made, {tag}});
        } else if (joined == 2 && !sections.isEmpty()) {
            sections.last().tags.append(tag);
        } else {
            for (const Section &s : qAsConst(sections))
                m_engine->removeReadList(s.key);
            if (joined == 2)
                m_engine->removeReadList(made);
            return false;
        }
    }
    if (sections.isEmpty())
        return false;
    // A single section becomes the container's list under its new key. With several, the container
    // keeps its old key, which then names the entry in m_sections instead of an engine list.
    const int key = sections.size() == 1 ? sections.first().key : keyOf(container);
    setKey(container, key);
    QMutexLocker lock(&m_listLock);
    // More tags than one message of the granted size carries: read in several lists.
    if (sections.size() > 1)
        m_sections.insert(key, sections);
    // Cyclic lists are recorded again so that recutPlan and cmdPrepared find them. The fresh plan
    // number makes this container a group of its own, so a recut caused by it leaves other
    // containers alone.
    if (container.operationType() == CmdOP_Read) {
        ListTags made;
        made.cycle = container.cycleTime();
        made.plan = ++m_planCounter;
        for (int i = 0; i < container.tagsCount(); ++i)
            made.tags.append(container.tagAt(i));
        m_cyclicLists.insert(key, made);
    }
    return true;
}

bool EipCommonTagsAccess::cutAboveGrant(int key) const
{
    // The key may name an engine list or a set of sections, so both are checked.
    if (m_engine->listBuiltAboveGrant(key))
        return true;
    QMutexLocker lock(&m_listLock);
    for (const Section &s : m_sections.value(key)) {
        if (m_engine->listBuiltAboveGrant(s.key))
            return true;
    }
    return false;
}

// The caller must hold m_listLock. The engine lists go first, because their keys are known only
// from the entry that is then erased.
void EipCommonTagsAccess::dropSectionsLocked(int key)
{
    const auto it = m_sections.find(key);
    if (it == m_sections.end())
        return;
    for (const Section &s : qAsConst(*it))
        m_engine->removeReadList(s.key);
    m_sections.erase(it);
}

// Cuts all lists of a plan again as one run of tags, so that a list may cross from one container
// into the next. Take key 5 with A, B, C and key 6 with D, E, where two tags now fit: the lists
// are A-B, C-D and E. Key 5 gets the first two as sections, since the container whose tag starts a
// list owns it, and key 6 gets only E.
void EipCommonTagsAccess::recutPlan(int key)
{
    QMutexLocker lock(&m_listLock);
    const auto own = m_cyclicLists.constFind(key);
    if (own == m_cyclicLists.constEnd())
        return;
    const int plan = own->plan;
    QList<int> keys;
    for (auto it = m_cyclicLists.constBegin(); it != m_cyclicLists.constEnd(); ++it) {
        if (it->plan == plan)
            keys.append(it.key());
    }
    // Keys grow with each list made: in key order the group's tags stand as planned.
    std::sort(keys.begin(), keys.end());
    for (const int k : qAsConst(keys)) {
        m_engine->removeReadList(k);
        dropSectionsLocked(k);
        // The empty entry matters: handleCmd then sees the container as sectioned even if all its
        // tags joined lists of earlier containers, and does not build a list for it.
        m_sections.insert(k, QVector<Section>());
    }
    int owner = -1;
    for (const int k : qAsConst(keys)) {
        for (TagNode *tag : m_cyclicLists.value(k).tags) {
            int made = 0;
            // Only the very first tag forces a new list; the later ones may join across container
            // borders.
            const int joined = m_engine->addReadVar(tag, owner < 0, int(qint32(tag->cycleTime)), &made);
            if (joined == 1) {
                owner = k;
                m_sections[k].append(Section{made, {tag}});
            } else if (joined == 2 && owner >= 0) {
                m_sections[owner].last().tags.append(tag);
            }
        }
    }
}

void EipCommonTagsAccess::cmdPrepared(CMDContainer &container, bool on)
{
    // Switching on needs no work here, and write and once-read containers keep what they have.
    if (on || container.operationType() != CmdOP_Read)
        return;
    const int key = keyOf(container);
    if (key < 0)
        return;
    // A container switched off keeps no list; it gets one again when it runs.
    QMutexLocker lock(&m_listLock);
    m_cyclicLists.remove(key);
    m_engine->removeReadList(key);
    dropSectionsLocked(key);
}

// ---------------------------------------------------------------- running

bool EipCommonTagsAccess::handleCmd(CMDContainer &container)
{
    // False means only that the container carries no key. A failed exchange still returns true, as
    // its error is passed to the tags and not to the caller.
    int key = keyOf(container);
    if (key < 0)
        return false;
    const CmdOPType op = container.operationType();
    QList<CVariable> list;
    // Checked before each cyclic read, because a reopened connection may have been granted smaller
    // messages than the list was cut for.
    if (op == CmdOP_Read && cutAboveGrant(key))
        recutPlan(key);
    QVector<Section> sections;
    bool sectioned = false;
    if (op == CmdOP_Read) {
        QMutexLocker lock(&m_listLock);
        const auto it = m_sections.constFind(key);
        // The presence of an entry counts, not its content: an empty one means there is nothing to
        // request for this container. The sections are copied so that the lock is not held during
        // the exchange.
        sectioned = it != m_sections.constEnd();
        if (sectioned)
            sections = *it;
    }
    if (sectioned) {
        // Tags of this container that a section of an earlier one reads are read there.
        readSections(container, sections);
    } else if (isRead(op)) {
        if (!m_engine->hasReadList(key)) {
            if (!rebuildList(container))
                return true;
            // rebuildList may have given the container another key, so the old one must not be
            // used from here on.
            key = keyOf(container);
            QMutexLocker lock(&m_listLock);
            sections = m_sections.value(key);
        }
        bool answered = false;
        if (!sections.isEmpty()) {
            answered = readSections(container, sections);
        } else {
            m_engine->requestData(0, list, key);
            updateReadTags(container, list);
            answered = !list.isEmpty();
        }
        if (isOnce(op)) {
            // A once-read has to end with a result for its tags, so silence is reported too: with
            // the connection's own error if there is one, else as no answer.
            if (!answered)
                reportUnanswered(container, systemError().kind == 1 ? systemError() : Error(1, Error::NoAnswer));
            // A once-read's list serves a single time, so it and any sections are removed after
            // use.
            m_engine->removeReadList(key);
            QMutexLocker lock(&m_listLock);
            dropSectionsLocked(key);
        }
    } else if (op == CmdOP_Write) {
        m_engine->requestData(1, list, key);
        // A negative result means the list could not be matched to the tags, so the whole
        // container is reported as failed.
        if (updateWriteTags(container, list) < 0)
            reportUnanswered(container, systemError().kind == 1 ? systemError() : Error(1, Error::NoAnswer));
    } else if (op == CmdOP_WriteBit) {
        m_engine->writeBitInWord(list, container.tagsCount() > 0 ? container.tagAt(0) : nullptr, key,
                                 container.bit, 1);
        if (updateWriteTags(container, list) < 0)
            reportUnanswered(container, systemError().kind == 1 ? systemError() : Error(1, Error::NoAnswer));
        // The slot was made for this one bit write and is given up whatever the outcome.
        m_engine->removeWriteVar(key);
    }
    // A connection that went down is opened again through the link: the polling thread
    // reopens a link that reports closed.
    if (linkEnded())
        m_physical->close();
    return true;
}

void EipCommonTagsAccess::reportUnanswered(CMDContainer &container, const Error &error)
{
    // Cyclic reads are left out: their tags get no update from here.
    if (container.operationType() == CmdOP_Read)
        return;
    // A bit write is reported as a plain write, as updateWriteTags does for its results.
    const CmdOPType op = isRead(container.operationType()) ? container.operationType() : CmdOP_Write;
    for (int i = 0; i < container.tagsCount() && isRuning(); ++i) {
        if (TagNode *tag = container.tagAt(i)) {
            // update takes a pointer it may write through, so each tag gets its own copy of the
            // error.
            Error e = error;
            tag->update(op, &e, container.isForceCycle(), nullptr, 0);
        }
    }
}

// Sends one request per section and goes on after a failed one, so the other sections still
// deliver. The result is true only if every section returned a list; with no sections it is true
// and nothing is sent.
bool EipCommonTagsAccess::readSections(CMDContainer &container, const QVector<Section> &sections)
{
    bool answered = true;
    QList<CVariable> list;
    for (const Section &s : sections) {
        list.clear();
        m_engine->requestData(0, list, s.key);
        // The tags come from the section and may belong to a later container; the running
        // container supplies only the operation and the force flag.
        updateReadTagsOf(container, s.tags.size(), [&s](int i) { return s.tags.at(i); }, list);
        answered = answered && !list.isEmpty();
    }
    return answered;
}

int EipCommonTagsAccess::updateReadTags(CMDContainer &container, const QList<CVariable> &list)
{
    return updateReadTagsOf(container, container.tagsCount(), [&container](int i) { return container.tagAt(i); },
                            list);
}

template <typename TagAt>
int EipCommonTagsAccess::updateReadTagsOf(CMDContainer &container, int count, TagAt tagAt,
                                          const QList<CVariable> &list)
{
    // Code 0 means the engine has no outcome to report, so the tags are left untouched.
    if (m_engine->getSystemErrorCode() == 0)
        return -1;
    updateError(systemError(), nullptr);
    // Values are matched to tags by position alone, so a list of another length is refused as a
    // whole.
    if (list.size() != count)
        return -1;
    const CmdOPType op = container.operationType();
    // The running state is tested at each tag, so that a stop ends the loop early.
    for (int i = 0; i < count && isRuning(); ++i) {
        TagNode *tag = tagAt(i);
        if (!tag)
            continue;
        const CVariable &var = list.at(i);
        if (!var.isRefreshed()) {
            // No reply came: the tag's value stays as it was, not confirmed.
            Error e(1, Error::NoAnswer);
            tag->update(op, &e, container.isForceCycle(), nullptr, 0);
            continue;
        }
        Error e = convertTagsError(var);
        const QByteArray &data = var.getData();
        // A value is passed on only when the reply had no error and carried bytes; otherwise the
        // tag gets the error state with no data.
        if (e.isOk() && !data.isEmpty())
            tag->update(op, &e, container.isForceCycle(), data.constData(), data.size());
        else
            tag->update(op, &e, container.isForceCycle(), nullptr, 0);
    }
    return 0;
}

int EipCommonTagsAccess::updateWriteTags(CMDContainer &container, const QList<CVariable> &list)
{
    if (m_engine->getSystemErrorCode() == 0)
        return -1;
    updateError(systemError(), nullptr);
    // An empty list, left when no request went out, ends here for a container with tags, and
    // handleCmd then reports the write as unanswered.
    if (list.size() != container.tagsCount())
        return -1;
    for (int i = 0; i < container.tagsCount() && isRuning(); ++i) {
        TagNode *tag = container.tagAt(i);
        if (!tag)
            return -2;
        const CVariable &var = list.at(i);
        Error e = convertTagsError(var);
        // The value written: a string as the panel holds it (GBK), a word of a bit write
        // as it went out.
        QByteArray written;
        // A string in the variable was turned into UTF-8 for the controller, so the tag's own
        // write data is taken instead. After an error nothing is passed as written.
        if (e.isOk())
            written = var.getDataType() == CIP_STRING ? tag->writeDataCopy() : var.getData();
        tag->update(CmdOP_Write, &e, container.isForceCycle(), written.isEmpty() ? nullptr : written.constData(),
                    written.size());
    }
    return 0;
}
