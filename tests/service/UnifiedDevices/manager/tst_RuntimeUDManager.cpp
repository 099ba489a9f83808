/*
 * Drives the manager built by createRuntimeUDManager() through plug-in loading, refusal of taken
 * keys, status callbacks and the reuse of pooled frames and containers. Tests that need a manager
 * get it from make(), which stores it in m_manager and names m_recorder as the callback data, so
 * whatever the manager reports ends up in that list. cleanup() destroys the manager after each
 * test and empties the list. The environment variable PANEL_TEST_BIN must name the folder holding
 * the built plug-ins, and initTestCase() stops the run when it does not.
 */
#include "RuntimeUDManager.h"

#include "CommunicationDevice.h"
#include "CommunicationDeviceFactory.h"
#include "PanelRootDir.h"
#include "RuntimeUDRegistry.h"
#include "TagNode.h"
#include "UnifiedDevicesInterface.h"

#include <QDir>
#include <QJsonObject>
#include <QFileInfo>
#include <QPluginLoader>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// Needed because the data-driven test passes CmdOPType through QVariant, and it must stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CmdOPType)

namespace {

// Collects copies of what the manager reports. The info pointer is only used during the call, and
// the mutex lets callbacks arrive from several threads; the tests themselves read the list without
// taking it.
struct Recorder
{
    QMutex lock;
    QList<TagUpdateInfo> infos;

    static void callback(void *data, const TagUpdateInfo *info)
    {
        auto *self = static_cast<Recorder *>(data);
        QMutexLocker locker(&self->lock);
        self->infos.append(*info);
    }
};

// A frame a device made itself, of a type the pools do not know.
class OwnFrame : public UDRuntime::AbstractCmd
{
public:
    int cmdType() const override { return 7; }
};

class NamedObject : public UD::AbstractObject
{
public:
    explicit NamedObject(const QByteArray &key) : UD::AbstractObject(key, key) {}
};

// These are full keys for findObject(). The registry's deviceFactory() wants only the part after
// the dot, such as "MODBUS TCP/IP".
const char kModbus[] = "CommunicationDeviceFactory.MODBUS";
const char kModbusTcp[] = "CommunicationDeviceFactory.MODBUS TCP/IP";
const char kClashOwn[] = "CommunicationDeviceFactory.Clash Own Driver";

// A plain registry that remembers the order of registrations.
class OrderRegistry : public UD::UnifiedDevices
{
public:
    bool registerObject(UD::AbstractObject *object) override
    {
        // The key is noted before the base class decides, so a refused registration would show up
        // in the list as well.
        keys.append(object->fullKey());
        return UD::UnifiedDevices::registerObject(object);
    }
    QList<QByteArray> keys;
};

QString binFolder()
{
    // An unset variable gives an empty string, which initTestCase() rejects before any test uses
    // the path.
    return QString::fromLocal8Bit(qgetenv("PANEL_TEST_BIN"));
}

// The device plug-ins of a program folder: every plug-in there loads besides the protocol one.
int devicePluginsIn(const QString &folder)
{
    int n = 0;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.so")}, QDir::Files);
    // The metadata is readable without loading the library, so counting does not run plug-in code.
    // Each comparison adds 0 or 1, and a library without a matching IID adds nothing.
    for (const QFileInfo &file : files)
        n += QPluginLoader(file.absoluteFilePath()).metaData().value(QStringLiteral("IID")).toString()
             == QLatin1String("Velantra.KR5500.UnifiedDevices");
    return n;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing log fails the caller's contains()
    // check instead of needing a check of its own.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_RuntimeUDManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void pluginRecordAndOrder();
    void loadsFactoriesInDriverOrder();
    void driverFactoryMakesDevices();
    void takenKeyIsRefusedAndLogged();
    void clashingPluginLoadedSecondIsRefused();
    void protocolPluginLoadedSecondIsRefused();
    void unloadingUnregisters();
    void tagUpdatedKinds_data();
    void tagUpdatedKinds();
    void connectionStatusGoesOut();
    void unknownConnection();
    void linkFrameComesBackEmptied();
    void ownFrameIsNeverHandedOut();
    void containerComesBackReset();
    void poolsFromManyThreads();

private:
    // The returned pointer stays owned by m_manager and is dead once cleanup() has run.
    RuntimeUDManager *make(const QString &pluginFolder = binFolder());

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<RuntimeUDManager> m_manager;
    // The manager keeps this address as its callback data, so the recorder has to outlive it.
    // Being declared last it would be destroyed first; cleanup() resolves that by dropping the
    // manager after each test.
    Recorder m_recorder;
};

void tst_RuntimeUDManager::initTestCase()
{
    // The root directory comes before any manager, because the "/logs" path given to make() is
    // looked up again below this root when a test reads the log.
    m_root.reset(new PanelRootDir);
    QVERIFY(m_root->isValid());
    QVERIFY(m_root->makeDir(QStringLiteral("/logs")));
    QVERIFY(!binFolder().isEmpty());
    QVERIFY(QFile::exists(binFolder() + QStringLiteral("/libVelantraUDRuntime.so")));
}

void tst_RuntimeUDManager::cleanup()
{
    // The manager goes first, so anything it might report while shutting down is still cleared
    // from the recorder below. Afterwards ud() must again give some registry, not null, while the
    // runtime's own current() must be null.
    m_manager.reset();
    QVERIFY(UD::UnifiedDevices::ud() != nullptr);
    QVERIFY(UDRuntime::UnifiedDevices::current() == nullptr);
    m_recorder.infos.clear();
}

RuntimeUDManager *tst_RuntimeUDManager::make(const QString &pluginFolder)
{
    // The new manager is fully built before reset() deletes the old one, so two calls in one test
    // would have both alive for a moment. No test here calls it more than once.
    m_manager.reset(createRuntimeUDManager(QStringLiteral("/logs"), &Recorder::callback, &m_recorder, pluginFolder));
    return m_manager.get();
}

void tst_RuntimeUDManager::pluginRecordAndOrder()
{
    QPluginLoader loader(binFolder() + QStringLiteral("/libVelantraUDRuntime.so"));
    QVERIFY2(loader.load(), qPrintable(loader.errorString()));
    auto *plugin = qobject_cast<UnifiedDevicesInterface *>(loader.instance());
    QVERIFY(plugin);
    QCOMPARE(loader.metaData().value(QStringLiteral("IID")).toString(), QStringLiteral("Velantra.KR5500.UnifiedDevices"));

    // The fill pattern exposes stray writes. The record takes 204 bytes, so a size of 203 must
    // give -1 and leave all 2048 bytes alone, not write a truncated record.
    QByteArray buffer(2048, '\x5A');
    QCOMPARE(plugin->getInterfaceInfo(buffer.data(), 203), -1);
    QCOMPARE(buffer, QByteArray(2048, '\x5A'));
    QCOMPARE(plugin->getInterfaceInfo(buffer.data(), buffer.size()), 204);
    QCOMPARE(buffer.left(12).toHex(' '), QByteArray("01 00 00 00 01 00 00 00 00 00 01 00"));
    // Building the array from a plain pointer stops at the first zero byte, so this also checks
    // that the vendor text is terminated.
    QCOMPARE(QByteArray(buffer.constData() + 12), QByteArray("Velantra"));
    // The vendor text has 64 bytes from offset 12, which puts the description at 76. With 128
    // bytes of its own it ends at 76 + 128 = 204, so a length below 128 proves the terminator lies
    // inside the record, and byte 204 must still hold the pattern.
    const QByteArray description(buffer.constData() + 76);
    QVERIFY(!description.isEmpty() && description.size() < 128);
    QCOMPARE(buffer.at(204), '\x5A');

    // A plain registry stands in for the manager here, since it can record the order in which
    // load() registers.
    OrderRegistry registry;
    QCOMPARE(plugin->load(&registry), 1);
    const QList<QByteArray> expected = { kModbus, "CommunicationDeviceFactory.MODBUS RTU Base1", kModbusTcp,
                                         "CommunicationDeviceFactory.MODBUS TCP/IP Base1" };
    // The whole table is tst_DriverTable's: here the Modbus drivers keep their order.
    QList<QByteArray> modbusKeys;
    // The filter keeps order and duplicates, so a Modbus key registered twice or out of turn makes
    // the comparison fail.
    for (const QByteArray &key : qAsConst(registry.keys)) {
        if (expected.contains(key))
            modbusKeys << key;
    }
    QCOMPARE(modbusKeys, expected);
    // The factories have to leave the registry while the library is still mapped; once
    // loader.unload() succeeds, their code is gone and the plugin pointer is dangling.
    plugin->unload(&registry);
    for (const QByteArray &key : expected)
        QVERIFY(registry.findObject(key.constData()) == nullptr);
    QVERIFY(loader.unload());
}

void tst_RuntimeUDManager::loadsFactoriesInDriverOrder()
{
    RuntimeUDManager *manager = make();
    // While a manager exists it is the process-wide registry that ud() returns.
    QCOMPARE(UD::UnifiedDevices::ud(), manager);
    // No plug-in in the folder may fail quietly: the expected count comes from the metadata on
    // disk, not from the manager.
    QCOMPARE(manager->loadedPluginCount(), devicePluginsIn(binFolder()));
    const char *const keys[] = { kModbus, "CommunicationDeviceFactory.MODBUS RTU Base1", kModbusTcp,
                                 "CommunicationDeviceFactory.MODBUS TCP/IP Base1" };
    for (const char *key : keys) {
        UD::AbstractObject *object = manager->findObject(key);
        QVERIFY2(object != nullptr, key);
        QCOMPARE(object->fullKey(), QByteArray(key));
        // Indexed by driver name in the device registry as well.
        QCOMPARE(manager->registry()->deviceFactory(object->shortName()), object);
    }
    // Transport factories are held under two names as well: "COM1" in the device registry and
    // "PhysicalDeviceFactory.Velantra.COM1" in the object registry.
    for (const char *port : { "COM1", "COM2", "COM3", "Ethernet" }) {
        QVERIFY2(manager->registry()->physicalFactory(port) != nullptr, port);
        QVERIFY(manager->findObject(QByteArray("PhysicalDeviceFactory.Velantra.") + port) != nullptr);
    }
}

void tst_RuntimeUDManager::driverFactoryMakesDevices()
{
    RuntimeUDManager *manager = make();
    // findObject() returns the general base type. The cast yields null both for a missing key and
    // for an object of another kind, so the check below covers either case.
    auto *factory = dynamic_cast<UDRuntime::CommunicationDeviceFactory *>(manager->findObject(kModbusTcp));
    QVERIFY(factory);
    // The caller owns the created device. Both devices here are destroyed when the test function
    // returns, before cleanup() takes down the manager and its plug-ins. The number passed in
    // comes back as deviceId().
    std::unique_ptr<UDRuntime::CommunicationDevice> device(factory->create(7));
    QVERIFY(device);
    QCOMPARE(device->deviceType(), 2);
    QCOMPARE(device->protocolId(), 4);
    QCOMPARE(device->deviceId(), 7);
    factory = dynamic_cast<UDRuntime::CommunicationDeviceFactory *>(manager->findObject(kModbus));
    QVERIFY(factory);
    std::unique_ptr<UDRuntime::CommunicationDevice> serial(factory->create(2));
    QCOMPARE(serial->deviceType(), 1);
    QCOMPARE(serial->protocolId(), 1);
}

void tst_RuntimeUDManager::takenKeyIsRefusedAndLogged()
{
    RuntimeUDManager *manager = make();
    // The manager already holds a COM1 factory under this key. The twin can live on the stack
    // because its registration is refused and no pointer to it should remain.
    NamedObject twin("PhysicalDeviceFactory.Velantra.COM1");
    QVERIFY(!manager->registerObject(&twin));
    QVERIFY(manager->findObject("PhysicalDeviceFactory.Velantra.COM1") != &twin);
    // The original stays, also after the twin is unregistered.
    manager->unregisterObject(&twin, false);
    QVERIFY(manager->registry()->physicalFactory("COM1") != nullptr);
    // The refusal has to name the contested key in the log. On failure the whole log text becomes
    // the test message.
    const QByteArray log = readFile(m_root->filePath(QStringLiteral("/logs/UnifiedDevices.log")));
    QVERIFY2(log.contains("registerObject() at UnifiedDevices/RuntimeUDManager:81 "
                          "object PhysicalDeviceFactory.Velantra.COM1 is exists"),
             log.constData());
}

void tst_RuntimeUDManager::clashingPluginLoadedSecondIsRefused()
{
    RuntimeUDManager *manager = make();
    // This pointer is kept for comparison: the refused plug-in must leave the very same factory in
    // place, not merely some factory with that name.
    UD::AbstractObject *tcp = manager->findObject(kModbusTcp);
    QVERIFY(tcp);
    // The plug-in's first registration succeeds and only its second is refused, so its load()
    // takes the first one back and returns 0. That is why "Clash Own Driver" has to be missing
    // from both look-ups afterwards, and why the plug-in count must not move.
    QVERIFY(!manager->loadOnePlugin(QStringLiteral(CLASHING_PLUGIN)));
    QCOMPARE(manager->findObject(kModbusTcp), tcp);
    QCOMPARE(manager->registry()->deviceFactory("MODBUS TCP/IP"), tcp);
    QVERIFY(manager->findObject(kClashOwn) == nullptr);
    QVERIFY(manager->registry()->deviceFactory("Clash Own Driver") == nullptr);
    QCOMPARE(manager->loadedPluginCount(), devicePluginsIn(binFolder()));
}

void tst_RuntimeUDManager::protocolPluginLoadedSecondIsRefused()
{
    // A program folder where another plug-in already carries "MODBUS TCP/IP":
    // the protocol plug-in, loaded last, must leave nothing of its own behind.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Copying both libraries into a folder of their own limits the manager to exactly these two.
    QVERIFY(QFile::copy(QStringLiteral(CLASHING_PLUGIN), folder.filePath(QStringLiteral("libClashingPlugin.so"))));
    QVERIFY(QFile::copy(binFolder() + QStringLiteral("/libVelantraUDRuntime.so"),
                        folder.filePath(QStringLiteral("libVelantraUDRuntime.so"))));
    RuntimeUDManager *manager = make(folder.path());
    // Only the plug-in that loaded in full is counted; the refused one does not raise the number.
    QCOMPARE(manager->loadedPluginCount(), 1);
    QVERIFY(manager->findObject(kClashOwn) != nullptr);
    UD::AbstractObject *tcp = manager->findObject(kModbusTcp);
    QVERIFY(tcp);
    QCOMPARE(manager->registry()->deviceFactory("MODBUS TCP/IP"), tcp);
    // "MODBUS" and "MODBUS RTU Base1" are registered ahead of the contested "MODBUS TCP/IP", so
    // both had already been accepted when the refusal came and must have been withdrawn again.
    QVERIFY(manager->findObject(kModbus) == nullptr);
    QVERIFY(manager->registry()->deviceFactory("MODBUS") == nullptr);
    QVERIFY(manager->findObject("CommunicationDeviceFactory.MODBUS RTU Base1") == nullptr);
    // The manager has to let go of the libraries before the local folder deletes them. cleanup()
    // would be too late, as it runs after this function's locals are destroyed.
    m_manager.reset();
}

void tst_RuntimeUDManager::unloadingUnregisters()
{
    RuntimeUDManager *manager = make();
    QVERIFY(manager->findObject(kModbus) != nullptr);
    // Factories from the plug-ins are invalid after this call, so each one is looked up afresh and
    // no earlier pointer is used.
    manager->unloadPlugins();
    QCOMPARE(manager->loadedPluginCount(), 0);
    QVERIFY(manager->findObject(kModbus) == nullptr);
    QVERIFY(manager->findObject(kModbusTcp) == nullptr);
    QVERIFY(manager->registry()->deviceFactory("MODBUS") == nullptr);
    QVERIFY(manager->registry()->deviceFactory("MODBUS TCP/IP Base1") == nullptr);
    // The built-in transport factories are the manager's, not the plug-in's.
    QVERIFY(manager->registry()->physicalFactory("Ethernet") != nullptr);
}

void tst_RuntimeUDManager::tagUpdatedKinds_data()
{
    // Both kinds of one-time read are reported as kind 1, so a receiver cannot tell them apart;
    // cyclic reads are 0 and writes are 2.
    QTest::addColumn<CmdOPType>("op");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");

    // The read error carries 0x10003, the write error 0x10002.
    QTest::newRow("cyclic read") << CmdOP_Read << 0 << 0x10003;
    QTest::newRow("once read") << CmdOP_OnceRead << 1 << 0x10003;
    QTest::newRow("once update read") << CmdOP_OnceUpdateRead << 1 << 0x10003;
    QTest::newRow("write") << CmdOP_Write << 2 << 0x10002;
}

void tst_RuntimeUDManager::tagUpdatedKinds()
{
    QFETCH(CmdOPType, op);
    QFETCH(int, kind);
    QFETCH(int, code);

    RuntimeUDManager *manager = make();
    UDRuntime::TagNode node;
    node.id = 42;
    // The node carries a different code in each error, which shows which one was picked:
    // CmdOP_Write must deliver 0x10002 although a read error is present too.
    node.readError = UDRuntime::Error(1, 0x10003);
    node.writeError = UDRuntime::Error(1, 0x10002);
    manager->tagUpdated(op, &node);
    // The entry is expected as soon as the call returns, so the callback must run directly and not
    // be queued.
    QCOMPARE(m_recorder.infos.size(), 1);
    const TagUpdateInfo info = m_recorder.infos.first();
    QCOMPARE(info.kind, kind);
    QCOMPARE(info.id, 42);
    QCOMPARE(info.errorKind, 1);
    QCOMPARE(info.errorCode, code);
}

void tst_RuntimeUDManager::connectionStatusGoesOut()
{
    RuntimeUDManager *manager = make();
    const UDRuntime::Error error(1, 0x10004);
    // Connection status goes out as kind 3, next to the tag kinds 0 to 2, and here the id is that
    // of a connection and not of a tag.
    manager->notifyService(TagUpdateInfo::ConnectionStatus, 5, &error);
    QCOMPARE(m_recorder.infos.size(), 1);
    QCOMPARE(m_recorder.infos.first().kind, 3);
    QCOMPARE(m_recorder.infos.first().id, 5);
    QCOMPARE(m_recorder.infos.first().errorCode, 0x10004);
}

void tst_RuntimeUDManager::unknownConnection()
{
    RuntimeUDManager *manager = make();
    // No connection 99 exists, so the query must answer no and the error update must pass without
    // effect.
    QVERIFY(!manager->isDeviceRunning(99));
    manager->updateDeviceError(99, UDRuntime::Error(1, 0x10003), nullptr);
    // releaseContainer() clears the pointer it is given, so it needs a variable and not a bare
    // nullptr. A null container must not push the in-use count below zero.
    UDRuntime::CMDContainer *none = nullptr;
    manager->releaseContainer(none);
    QCOMPARE(manager->containersInUse(), 0);
}

void tst_RuntimeUDManager::linkFrameComesBackEmptied()
{
    RuntimeUDManager *manager = make();
    UDRuntime::CMDContainer *owner = manager->newContainer();
    auto *link = dynamic_cast<ZLinkCmd *>(manager->newCmd(1));
    QVERIFY(link);
    QCOMPARE(link->cmdType(), 1);
    // Everything checked after the release is first given a value other than its default,
    // otherwise a missing reset would go unnoticed.
    link->sequence = 9;
    link->longHeader = true;
    link->setSendData("abcdef", 6);
    link->setAckLen(12);
    link->setContainer(owner);
    manager->releaseCmd(link);
    UDRuntime::AbstractCmd *again = manager->newCmd(1);
    // Getting the same object back matters: a newly made frame would pass the checks below without
    // any reset having happened. It also makes reading through link valid again.
    QCOMPARE(again, static_cast<UDRuntime::AbstractCmd *>(link));
    QCOMPARE(again->sendDataSize(), 0);
    QCOMPARE(again->ackLen(), 0);
    QVERIFY(again->cmdContainer() == nullptr);
    QCOMPARE(link->sequence, qint16(-1));
    QVERIFY(!link->longHeader);
    // A plain frame comes from the other pool.
    UDRuntime::AbstractCmd *plain = manager->newCmd(0);
    QCOMPARE(plain->cmdType(), 0);
    QVERIFY(plain != again);
    manager->releaseCmd(plain);
    manager->releaseCmd(again);
    // The link frame only pointed at this container and was never added with addCmd(), so frame
    // and container are released separately.
    manager->releaseContainer(owner);
    QCOMPARE(manager->framesInUse(), 0);
}

void tst_RuntimeUDManager::ownFrameIsNeverHandedOut()
{
    // Declared outside the block so that it outlives the manager. If the manager kept the frame
    // and deleted it on destruction, it would be deleting a stack object.
    OwnFrame own;
    {
        RuntimeUDManager *manager = make();
        UDRuntime::AbstractCmd *first = manager->newCmd(0);
        // Type 7 belongs to neither pool, so the release must not file the frame under plain or
        // link frames; one request of each type afterwards checks both.
        manager->releaseCmd(&own);
        UDRuntime::AbstractCmd *next = manager->newCmd(0);
        QVERIFY(next != &own);
        UDRuntime::AbstractCmd *link = manager->newCmd(1);
        QVERIFY(link != &own);
        manager->releaseCmd(first);
        manager->releaseCmd(next);
        manager->releaseCmd(link);
        m_manager.reset();
    }
}

void tst_RuntimeUDManager::containerComesBackReset()
{
    RuntimeUDManager *manager = make();
    UDRuntime::CMDContainer *c = manager->newContainer();
    UDRuntime::TagNode tag;
    c->start = 40;
    c->area = 36;
    c->count = 3;
    c->bit = 2;
    c->setPriority(2);
    c->setPageFlag(true);
    c->setMustWrite(true);
    c->addTag(&tag);
    c->setBuff("xyz", 3);
    UDRuntime::AbstractCmd *frame = manager->newCmd(0);
    // The frame points to its container, and addCmd() below puts it on the container's list. That
    // list is what lets releaseContainer() give the frame back too, as the zero frame count shows.
    frame->setContainer(c);
    c->addCmd(frame);
    // releaseContainer() sets its argument to null, so a second pointer is passed and c stays
    // available for the identity check below.
    UDRuntime::CMDContainer *released = c;
    manager->releaseContainer(released);
    QVERIFY(released == nullptr);
    QCOMPARE(manager->framesInUse(), 0);

    UDRuntime::CMDContainer *again = manager->newContainer();
    QCOMPARE(again, c);
    QCOMPARE(again->tagsCount(), 0);
    QCOMPARE(again->cmdCount(), 0);
    QCOMPARE(again->buffSize(), 0);
    QCOMPARE(again->start, 0u);
    // The reset values are not all zero: no bit is -1, and the normal priority is 1.
    QCOMPARE(again->bit, qint8(-1));
    QCOMPARE(again->priority(), quint8(1));
    QVERIFY(!again->isPageFlag());
    QVERIFY(!again->isMustWrite());
    QVERIFY(again->connection() == nullptr);
    manager->releaseContainer(again);
    QCOMPARE(manager->containersInUse(), 0);
}

void tst_RuntimeUDManager::poolsFromManyThreads()
{
    RuntimeUDManager *manager = make();
    constexpr int threads = 8;
    constexpr int rounds = 3000;
    // Workers only count what they find wrong, and the test macros run on the main thread after
    // the joins.
    std::atomic<int> dirty{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([manager, &dirty, t] {
            UDRuntime::TagNode tag;
            for (int i = 0; i < rounds; ++i) {
                UDRuntime::CMDContainer *c = manager->newContainer();
                // Checked before this round changes anything, so a hit means that an earlier
                // user's state survived the release or that two threads share one container.
                if (c->tagsCount() != 0 || c->cmdCount() != 0 || c->priority() != 1 || c->isPageFlag())
                    ++dirty;
                c->addTag(&tag);
                c->setPriority(2);
                c->setPageFlag(true);
                // Rounds use one to three frames of alternating type, which mixes both pools. With
                // i = 1 and t = 1 there are 1 + 2 % 3 = 3 frames, of types 1, 0 and 1.
                for (int f = 0; f < 1 + (i + t) % 3; ++f) {
                    UDRuntime::AbstractCmd *cmd = manager->newCmd((i + f) % 2);
                    if (cmd->sendDataSize() != 0 || cmd->ackLen() != 0 || cmd->cmdContainer() != nullptr)
                        ++dirty;
                    cmd->setSendData("frame", 5);
                    cmd->setAckLen(9);
                    cmd->setContainer(c);
                    c->addCmd(cmd);
                }
                // This also returns the frames added above, so the loop never calls releaseCmd().
                manager->releaseContainer(c);
            }
        });
    }
    // All threads are joined before the first check, because a failing check returns at once, and
    // destroying a thread that is still joinable ends the process.
    for (std::thread &worker : workers)
        worker.join();
    QCOMPARE(dirty.load(), 0);
    QCOMPARE(manager->containersInUse(), 0);
    QCOMPARE(manager->framesInUse(), 0);
}

// Runs without a GUI application object, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_RuntimeUDManager)
#include "tst_RuntimeUDManager.moc"
