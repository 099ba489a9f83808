#ifndef EIPCOMMONTAGSACCESS_H
#define EIPCOMMONTAGSACCESS_H

#include "CommunicationDevice.h"
#include "Error.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QVector>

#include <memory>

class CVariable;
class EipCommonPhysicalDev;

namespace ethernetip {
class CEipCommon;
}

// The protocol device for tags on an EtherNet/IP controller, addressed by name: the
// runtime's tag groups become keyed read lists of its engine (one request each, the
// key in the container's one frame), writes become keyed write slots, and the results
// go back into the tag nodes. Its link is its own (EipCommonPhysicalDev).
//
// Read lists live as long as they serve: a one-shot read's list goes once served, a
// cyclic one when its container is switched off (it is made again from the container's
// tags when the container runs once more), and a group planned again with the same tags
// takes the list it had.
//
// Lists are cut to the message sizes the connection was granted. A cyclic group planned
// before a smaller grant (the polling thread plans before it opens the link) is cut
// again as a whole, at its first run after the grant: each new list is read by the
// container holding its first tag (sections), so a group takes as many requests as a
// greedy packing of its tags at that size.
class EipCommonTagsAccess : public UDRuntime::CommunicationDevice
{
public:
    explicit EipCommonTagsAccess(int id);
    ~EipCommonTagsAccess() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    int deviceType() const override { return 2; }
    void cmdPrepared(UDRuntime::CMDContainer &container, bool on) override;
    // The link is fixed at construction.
    bool setPhysicalDevice(UDRuntime::PhysicalDevice *device) override;
    int getProtocolType() const override { return m_protocolType; }

    int openCommunication(const QString &address, int port, int timeout, int resendCount, int commDelay);
    void closeCommunication();
    // Whether the controller connection reported its end (lost, timed out,
    // refused) since it was opened; the link is then opened anew.
    bool linkEnded() const;
    static UDRuntime::Error convertTagsError(const CVariable &var);
    UDRuntime::Error systemError() const;
    int updateReadTags(UDRuntime::CMDContainer &container, const QList<CVariable> &list);
    int updateWriteTags(UDRuntime::CMDContainer &container, const QList<CVariable> &list);

    ethernetip::CEipCommon *engine() const { return m_engine.get(); }

protected:
    // The monitor-id device puts its own engine in place of the base one.
    void replaceEngine(std::unique_ptr<ethernetip::CEipCommon> engine);

private:
    struct ListTags
    {
        quint64 cycle = 0;
        int plan = 0;   // the planning call that made it: its lists are cut again together
        QVector<UDRuntime::TagNode *> tags;
    };
    // One read list serving a container in place of its own list, and the tags it reads.
    struct Section
    {
        int key = 0;
        QVector<UDRuntime::TagNode *> tags;
    };

    UDRuntime::CMDContainer *newKeyed(const UDRuntime::CmdMakeInfo &info, UDRuntime::TagNode *tag, int key,
                                      bool priority);
    static void fillFields(UDRuntime::CMDContainer *c, const UDRuntime::TagNode *tag, const UDRuntime::CmdMakeInfo &info);
    static int keyOf(const UDRuntime::CMDContainer &container);
    static void setKey(UDRuntime::CMDContainer &container, int key);
    void keepOrShare(UDRuntime::CMDContainer *container, int plan);
    bool rebuildList(UDRuntime::CMDContainer &container);
    bool cutAboveGrant(int key) const;
    void recutPlan(int key);
    void dropSectionsLocked(int key);
    // False when a section's request went unanswered.
    bool readSections(UDRuntime::CMDContainer &container, const QVector<Section> &sections);
    template <typename TagAt>
    int updateReadTagsOf(UDRuntime::CMDContainer &container, int count, TagAt tagAt, const QList<CVariable> &list);
    void reportUnanswered(UDRuntime::CMDContainer &container, const UDRuntime::Error &error);

    std::unique_ptr<ethernetip::CEipCommon> m_engine;
    int m_protocolType = 2;
    std::unique_ptr<EipCommonPhysicalDev> m_physical;
    mutable QMutex m_listLock;
    QHash<int, ListTags> m_cyclicLists;   // read key -> the tags its list was made for
    QHash<int, QVector<Section>> m_sections;   // container key -> the lists read for it instead
    int m_planCounter = 0;
};

#endif // EIPCOMMONTAGSACCESS_H
