#ifndef CX400TAGSACCESS_H
#define CX400TAGSACCESS_H

#include "CommunicationDevice.h"
#include "VelTagAccess.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QVector>

#include <memory>

class AccessPhysical;

namespace UDRuntime {
class AbstractCmd;
}

// The protocol device for tags on the maker's controllers, by name, through the
// tag-access library: a container's tags become a name array (the tags' names with
// their index applied, in the device's coding format), the library cuts it into tag
// lists, each read at once; writes go by name. Name arrays and their lists are kept
// for a cyclic container until a link fault; a name the controller refused for an
// indexed tag is not defined again until then. The frame carries the array's id.
class CX400TagsAccess : public UDRuntime::CommunicationDevice
{
public:
    explicit CX400TagsAccess(int id);
    ~CX400TagsAccess() override;

    bool tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType op, AddrTypeInfo &info) const override;
    bool makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool flag) override;
    bool handleCmd(UDRuntime::CMDContainer &container) override;
    int deviceType() const override { return 2; }
    void cmdPrepared(UDRuntime::CMDContainer &, bool) override {}
    bool setPhysicalDevice(UDRuntime::PhysicalDevice *device) override;
    int getProtocolType() const override { return 2; }

    // The library's result as a device error: 0 none, the link faults kind 1, others kind 2.
    static UDRuntime::Error mapError(int code);
    // The tag's address with its index applied: the number in the last brackets that a
    // member follows ("Recipe[2].Val", offset 3: "Recipe[5].Val").
    static QString indexedName(const UDRuntime::TagNode *tag);
    int listCount() const;
    int arrayCount() const { return m_arrays.size(); }
    const QList<QByteArray> &noAccessNames() const { return m_noAccess; }

private:
    struct NameArray
    {
        QVector<QByteArray> names;
        QVector<const UDRuntime::TagNode *> tags;
        int blockSize = 0;
    };

    int arrayFor(UDRuntime::CMDContainer &container, bool cache);
    int buildArray(const UDRuntime::CMDContainer &container);
    QByteArray encoded(const UDRuntime::TagNode *tag) const;
    void freeArray(int id);
    UDRuntime::Error readContainer(UDRuntime::CMDContainer &container);
    UDRuntime::Error defineLists(UDRuntime::CMDContainer &container, const NameArray &array, QList<VelListHandle> *lists,
                                 bool *updated);
    UDRuntime::Error writeContainer(UDRuntime::CMDContainer &container);
    UDRuntime::Error writeBit(UDRuntime::CMDContainer &container);
    void updateAll(UDRuntime::CMDContainer &container, const UDRuntime::Error &error, CmdOPType op);
    void resetCaches();
    VelHandle handle() const;
    static const char *const *pointersOf(const QVector<QByteArray> &names, int first, QVector<const char *> *store);

    std::unique_ptr<AccessPhysical> m_physical;
    QHash<int, NameArray> m_arrays;
    QHash<const UDRuntime::AbstractCmd *, QMap<int, int>> m_nameCache;   // frame -> index value -> array
    QHash<int, QList<VelListHandle>> m_listCache;                         // array -> its lists
    QList<QByteArray> m_noAccess;
    QString m_codingFormat = QStringLiteral("GB2312");
    int m_nextArray = 1;
};

#endif // CX400TAGSACCESS_H
