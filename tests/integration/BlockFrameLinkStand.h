#ifndef BLOCKFRAMELINKSTAND_H
#define BLOCKFRAMELINKSTAND_H

#include "BlockFrameDevice.h"
#include "CommConnection.h"
#include "CommDriver.h"
#include "PeerProcess.h"
#include "PtyPair.h"
#include "TagNode.h"
#include "TestDeviceManager.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <memory>
#include <vector>

class PanelRootDir;

constexpr int GroupKey = 3;
constexpr int CycleMs = 40;
constexpr int WaitMs = 8000;
constexpr int ConnectionId = 1;
enum ConnectionState { StateError = 2, StateConnected = 3 };

QByteArray hex(const char *text);
QString errorText(const UDRuntime::Error &e);

// What tells one block-frame driver's stand from another's.
struct BlockFrameLinkSetup
{
    bool serial = false;                // on /dev/ttyS1 (a pseudo-terminal) rather than loopback TCP/UDP
    QStringList peerArguments;          // the double's script and arguments; "%1" stands for the line or port
    QString peerProgram;                // the double's program; empty: /usr/bin/python3 runs the script
    std::unique_ptr<UDRuntime::BlockFrameDevice> device;
    QVariantMap deviceProperties;       // set after the timings every stand uses (so may replace them)
    int netDevType = 2;
    QByteArray protocol;                // the link's driver name
};

// A double of the controller and one polling thread with one connection to it.
class BlockFrameLinkStand
{
public:
    explicit BlockFrameLinkStand(BlockFrameLinkSetup setup);
    ~BlockFrameLinkStand();

    // The double started and the link made; null (with a warning) when the double does not start.
    static std::unique_ptr<BlockFrameLinkStand> open(const PanelRootDir &root, BlockFrameLinkSetup setup);

    bool startDouble(const PanelRootDir &root, int port = 0);
    void stopDouble() { m_double.reset(); }
    void makeLink();

    // A tag that is only written stays out of the cyclic group.
    UDRuntime::TagNode *addTag(int id, int area, int address, TagDataType type, int bitOffset = -1,
                               bool cyclic = true);
    bool start();

    QString ask(const QString &line) { return m_double ? m_double->request(line) : QString(); }
    bool write(UDRuntime::TagNode *tag, const QByteArray &data);
    CommConnection &connection() { return m_connection; }
    TestDeviceManager &manager() { return m_manager; }
    int port() const { return m_port; }
    QString errorString() const { return m_error; }

    // The checks the drivers' link tests share, on a started stand whose tag
    // `t` holds 0x1234. After `fault` is asked of the double, the connection
    // and the tag report the errors given (none: nothing), the value is kept,
    // and where nothing went wrong `change` (0x5678 into the tag's word) still
    // arrives.
    void expectFault(UDRuntime::TagNode *t, const QString &fault, const UDRuntime::Error &connectionError,
                     const UDRuntime::Error &tagError, const QString &change);
    // The double goes away: the loss is reported once and the value kept; a
    // double back on the same port (given `change`) brings the link and the
    // values back.
    void expectLossReportedOnce(UDRuntime::TagNode *t, const PanelRootDir &root, const QString &change);

private:
    BlockFrameLinkSetup m_setup;
    PtyPair m_pty;
    std::unique_ptr<PeerProcess> m_double;
    int m_port = 0;
    QString m_error;
    std::vector<std::unique_ptr<UDRuntime::TagNode>> m_tags;
    QVector<UDRuntime::TagNode *> m_cyclic;
    TestDeviceManager m_manager;
    std::unique_ptr<UDRuntime::PhysicalDevice> m_transport;
    std::unique_ptr<UDRuntime::BlockFrameDevice> m_device;
    CommDriver m_driver;
    CommConnection m_connection;
};

#endif
