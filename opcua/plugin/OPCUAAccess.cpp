/*
 * Polls, writes and monitors the tags of one connection through a driver it creates and owns.
 * initTag turns a tag's text into a driver index, makeCmd packs neighbouring tags of equal cycle
 * into containers, and handleCmd works through a container tag by tag, passing each outcome to
 * report. In monitor mode cmdPrepared has the driver subscribe the tags, and handleCmd then leaves
 * their CmdOP_Read to the server. The tags share one work buffer, so a value has to reach its tag
 * before the next one is fetched.
 */
#include "OPCUAAccess.h"

#include "BlockFrameDevice.h"
#include "CMDContainer.h"
#include "OPCUAClientDriver.h"
#include "RuntimeUnifiedDevices.h"
#include "TagNode.h"

#include <cstring>

namespace {

// handleCmd cuts a longer tag down to this size, which keeps its reads within m_work.
constexpr int WorkBufferSize = 10240;

// A client result as a tag's error: 1 to 3 are the link's, the rest the server's or the address's.
UDRuntime::Error errorFor(int result)
{
    if (result == 0)
        return UDRuntime::Error(0, 0);
    // 3 becomes Error(1, 3), while 5, the driver's answer for an address without a node, becomes
    // Error(2, 5).
    return UDRuntime::Error(result >= 1 && result <= 3 ? 1 : 2, result);
}

bool isRead(CmdOPType op)
{
    return op == CmdOP_Read || op == CmdOP_OnceRead || op == CmdOP_OnceUpdateRead;
}

} // namespace

OPCUAAccess::OPCUAAccess(int connectionId) : CommunicationDevice(connectionId), m_work(WorkBufferSize)
{
    // The driver looks its settings up by these exact names when it first opens: a key renamed
    // here must be renamed in loadSettings or loadIdentity too.
    addProperty("Connection Encryption", QStringLiteral("None"));
    addProperty("Data Encryption", QStringLiteral("None"));
    addProperty("IP_Address", QStringLiteral("192.168.1.10"));
    addProperty("Interface", QStringLiteral("Ethernet"));
    addProperty("Interval", 1000);
    addProperty("Monitor Time", 1000);
    addProperty("Port", 4840);
    addProperty("Read Mode", QStringLiteral("initiative"));
    addProperty("Session Name", QString());
    addProperty("User Name", QStringLiteral("user"));
    // No built-in credential: without a password the session is anonymous.
    addProperty("User Password", QString());
    // 1: log on as "User Name" with "User Password" (both given); else anonymous.
    addProperty("VerificationType", 0);
    addProperty("TimeOut", 1000);
    addProperty("DevType", 2);
    // 1: a server certificate not trusted yet is trusted and stored at the
    // first contact (logged with its thumbprint); 0: it is refused.
    addProperty("Trust On First Use", 0);
    m_driver.reset(new OPCUAClientDriver(this));
    m_physicalDevice = m_driver.get();
}

OPCUAAccess::~OPCUAAccess()
{
    // The base's pointer is not an owner and is cleared before the driver it points to goes. The
    // driver is released while this device is still whole, because it reads properties through it.
    m_physicalDevice = nullptr;
    m_driver.reset();
}

// The comparison is exact: any text other than "monitor" means polling.
bool OPCUAAccess::monitorMode() const
{
    return propertyValue("Read Mode").toString() == QLatin1String("monitor");
}

int OPCUAAccess::monitorTime() const
{
    return propertyValue("Monitor Time").toInt();
}

int OPCUAAccess::deviceType() const
{
    return 2;
}

bool OPCUAAccess::setPhysicalDevice(UDRuntime::PhysicalDevice *)
{
    return false;
}

// "[2][5]ns=3;s=Recipe.Values#7" gives area 7 and the index of the text before '#'. The last '#'
// counts, so a node id may contain one if an area follows it; a missing or unreadable number gives
// area 0. Tags that differ only in their area share one index. The driver keeps the tag pointer
// for data changes, so the tag must outlive them.
void OPCUAAccess::initTag(UDRuntime::TagNode *tag)
{
    const int hash = tag->addressText.lastIndexOf(QLatin1Char('#'));
    const QString text = hash < 0 ? tag->addressText : tag->addressText.left(hash);
    bool ok = false;
    const uint area = hash < 0 ? 0 : tag->addressText.mid(hash + 1).toUInt(&ok);
    tag->area = ok ? qint32(area) : 0;
    tag->address = m_driver->addressIndex(text, tag);
    tag->bitOffset = -1;
}

bool OPCUAAccess::tagPhysicalInfo(const UDRuntime::TagNode *tag, CmdOPType, AddrTypeInfo &info) const
{
    info.hmiStart = 0;
    info.protocolStart = 0;
    info.elementCount = 0xFFFF;
    info.unitSize = tag->area;
    return true;
}

bool OPCUAAccess::makeCmd(const UDRuntime::CmdMakeInfo &info, QVector<UDRuntime::CMDContainer *> &out, bool)
{
    UDRuntime::UnifiedDevices *manager = UDRuntime::UnifiedDevices::current();
    if (!manager)
        return false;
    const bool monitor = monitorMode();
    // A negative time would turn into a huge unsigned cycle.
    const quint64 monitorCycle = quint64(qMax(0, monitorTime()));
    UDRuntime::CMDContainer *current = nullptr;
    quint64 previousCycle = 0;
    for (int i = 0; i < info.tagCount; ++i) {
        UDRuntime::TagNode *tag = info.tags[i];
        if (!tag)
            continue;
        // Monitored reads all get the same cycle and so end up in a single container.
        const quint64 cycle = info.operationType == CmdOP_Read && monitor ? monitorCycle : quint64(tag->cycleTime);
        // Only neighbours are compared: cycles 1000, 1000, 500, 1000 make three containers. The
        // test for no container is needed because a first tag with cycle 0 equals the initial
        // previousCycle.
        if (!current || cycle != previousCycle) {
            current = manager->newContainer();
            UDRuntime::AbstractCmd *cmd = current ? manager->newCmd(0) : nullptr;
            if (!cmd) {
                // Not in out yet, so nobody else would give this container back.
                if (current)
                    manager->releaseContainer(current);
                return false;
            }
            current->addCmd(cmd);
            current->start = quint32(tag->address);
            current->area = quint32(tag->area);
            current->unitSize = quint8(tag->dataType);
            // A bit written inside a value is one bit; other blocks count the tag's bytes.
            current->count = info.operationType == CmdOP_WriteBit ? quint16(qMax<qint16>(1, info.writeCount))
                                                                  : quint16(tag->byteSize());
            current->bit = qint8(info.writeBit);
            out.append(current);
            current->setCycleTime(cycle);
            current->init(this, info.operationType);
            previousCycle = cycle;
        }
        if (current->priority() != 2) {
            const bool read = isRead(info.operationType);
            current->setPriority(read ? 1 : 0);
        }
        current->addTag(tag);
    }
    return true;
}

void OPCUAAccess::cmdPrepared(UDRuntime::CMDContainer &container, bool on)
{
    // This condition must match the one in handleCmd that skips the read, or tags would be neither
    // polled nor subscribed.
    if (!monitorMode() || container.operationType() != CmdOP_Read)
        return;
    for (int i = 0; i < container.tagsCount(); ++i)
        m_driver->setMonitored(container.tagAt(i)->address, on);
}

void OPCUAAccess::report(UDRuntime::TagNode *tag, CmdOPType op, int result, const void *data, int length)
{
    UDRuntime::Error error = errorFor(result);
    updateError(error, nullptr);
    // On failure the tag gets no bytes, since the work buffer may still hold another tag's value.
    if (result == 0)
        tag->update(op, &error, true, data, length);
    else
        tag->update(op, &error, false, nullptr, 0);
}

bool OPCUAAccess::handleCmd(UDRuntime::CMDContainer &container)
{
    const bool monitor = monitorMode();
    const CmdOPType op = container.operationType();
    // Tested before the monitor shortcut, so that monitored tags are told of a lost link as well.
    if (m_driver->connectState() == 3) {
        for (int i = 0; i < container.tagsCount() && isRuning(); ++i) {
            UDRuntime::Error error(1, 3);
            updateError(error, nullptr);
            container.tagAt(i)->update(op, &error, false, nullptr, 0);
        }
        return true;
    }
    // The one-time reads are not covered here and still fetch from the server in monitor mode.
    if (op == CmdOP_Read && monitor) {
        // The server pushes the values; the runtime takes them from a
        // connection it knows to be up.
        updateError(UDRuntime::Error(0, 0), nullptr);
        return true;
    }
    char *work = m_work.data();
    for (int i = 0; i < container.tagsCount() && isRuning(); ++i) {
        UDRuntime::TagNode *tag = container.tagAt(i);
        const int size = qMin(tag->byteSize(), WorkBufferSize);
        if (isRead(op)) {
            const int result = m_driver->readValue(tag->address, work, size);
            report(tag, op, result, work, size);
        } else if (op == CmdOP_Write) {
            const QByteArray bytes = tag->getWriteData();
            const int result = m_driver->writeValue(tag->address, bytes.constData(), bytes.size());
            if (result == 0) {
                tag->setWriteData(bytes.constData(), bytes.size());
                std::memcpy(work, bytes.constData(), size_t(qMin(size, bytes.size())));
            }
            report(tag, op, result, work, size);
        } else if (op == CmdOP_WriteBit) {
            // The client writes whole values, so the present one is read first and the new bits
            // are merged into it. After a failed read nothing is written, as the buffer would not
            // hold this tag's value.
            int result = m_driver->readValue(tag->address, work, size);
            if (result == 0) {
                const QByteArray bits = tag->getWriteData();
                // A Boolean tag written as a bit of its value without a bit of its own is bit 0.
                UDRuntime::BlockFrameDevice::updateBitMem(work, bits.constData(), qMax<int>(0, container.bit),
                                                          container.count);
                result = m_driver->writeValue(tag->address, work, size);
            }
            report(tag, op, result, work, size);
        }
    }
    return true;
}
