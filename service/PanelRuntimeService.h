#ifndef PANELRUNTIMESERVICE_H
#define PANELRUNTIMESERVICE_H

#include "HMIService.h"
#include "HMIServiceStatusLink.h"
#include "PanelServiceHooks.h"
#include "TagBlockCopier.h"
#include "PageTags.h"
#include "TagUpdateInfo.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QVector>

#include <memory>

class PanelServiceHooks;
class PRO_RuntimeServer;
class QTimer;
class RuntimeUDManager;
class RuntimeUDRegistry;
class ServiceConnections;
class SystemCallThread;
class InternalTagRefresher;
class RuntimeServer;
class StatusThread;
class TagHandleThread;
class TagReader;
class TagWriter;

// The tag-value service of the runtime: brings a project up (device manager,
// register memory and slaves, connections, tag table, device trees, alarms)
// and answers every virtual operation of HMIService.
//
// Threads: lives on the GUI thread. The device manager's callback runs on the
// polling threads and only queues the result to this object.
class PanelRuntimeService : public HMIService
{
    Q_OBJECT

public:
    // The supply is taken as back this long after the power-down sequence
    // (10 s; tests shorten it): logging resumes, alarm 100027.
    static void setSupplyBackMs(int ms);
    PanelRuntimeService(const QString &projectPath, QObject *mainWindow, QObject *alarmManager,
                        const QList<int> &alwaysActiveTagIds, const QHash<int, QList<int>> &screenTags);
    ~PanelRuntimeService() override;

    void init() override;
    int setComPortOffline(int port, int offline) override;
    QVariant tagValueByName(const QString &name) override;
    int readTagBytes(int tagId, int offset, int count, QByteArray *out) override;
    int writeTagBytes(int tagId, int offset, int count, QByteArray *data) override;
    int readArray(int srcTag, int srcOffset, int count, int dstTag) override;
    int writeArray(int srcTag, int dstTag, int dstOffset, int count) override;
    int invertMultHLBytes(int srcTag, int dstTag, int count, const QString &order) override;
    int refreshTag(int tagId, const ReadInfo &info) override;
    int refreshTags(const QList<int> &tagIds, const ReadInfo &info) override;
    void setHMIStationID(int connectionId, int station) override;
    int requestTagRead(int tagId, const ReadInfo &info) override;
    int isWriteCompleted(int tagId) override;
    int waitTagWritten(int tagId) override;
    int cancelUpdateReads(const QList<int> &tagIds) override;
    int arrayTagDoubles(int tagId, QList<double> *values) override;
    int arrayTagValue(int tagId, QList<QVariant> &values) override;
    void startSystemCallThread() override;
    void addSystemCall(const QStringList &calls) override;
    void stopSystemCallThread() override;
    int readInternalRegisters(RegAddr &addr, void *buf, int bytes) override;
    int writeInternalRegisters(RegAddr &addr, const void *buf, int bytes, bool system) override;
    QByteArray readRWRetainData() override;
    void writeRetainTagData() override;
    void startRuntimeServer() override;
    void iot_get_connections(QByteArray *out) override;
    bool iot_det_all_ip(int ip) override;
    void setRuntimeServerData(quint16 *data) override;
    void runtimeServerRequest(const QString &name, const QByteArray &data) override;
    void runtimeServerNotify(const QString &name, const QVariant &argument) override;
    void stop_or_start_all_connection(unsigned char action, bool flag) override;
    int writeTagValue(int tagId, const QVariant &value, const WriteInfo &info) override;
    int writeTagValues(const QList<int> &tagIds, const QList<QVariant> &values, const WriteInfo &info) override;
    bool isModbusSlaveOnPort(int port) override;
    int setTagBit(int tagId, int bit, bool value) override;
    int requestTagByName(const QString &name) override;
    QList<int> connectionsOfPort(int port) override;
    int connectionPort(int id) override;
    int connectionIdByName(const QString &name) override;
    UD::OldConnectCfg connectionInfo(int id) override;
    int connectionDriverType(int id) override;
    int setArrayTagValue(int tagId, const QList<QVariant> &values, int count, bool forceOnline,
                         bool deviceOnly) override;
    void rewriteTagValue(int tagId) override;
    void requestTagReadForced(int tagId, int priority) override;
    void reapplyTagValue(int tagId) override;
    void readRecipeTags(const QList<int> &tagIds, bool splitArrays, bool wait) override;
    int recipeTagsReady(int recipeId, int) override;
    bool isRecipeConnected(int recipeId) override;
    bool isRecipeWriteFinished(int recipeId) override;
    bool isRecipeReadFinished(int recipeId) override;
    int recipeReadState(int recipeId) override;
    bool isArrayTagFinishReading(int tagId) override;
    bool isArrayTagFinishWritting(int tagId) override;
    void activatePageTags(int pageId) override;
    void reactivatePageTags(int pageId) override;
    void deactivatePageTags(int pageId) override;
    void releasePageTags(int pageId) override;
    int tagIdByName(const QString &name) override;
    int reIntmodbusConfig(int port, const UD::OldConnectCfg &cfg) override;
    UDRuntime::TagNode *tagNode(int tagId) override;
    void loadTagTable(int retainEmpty, const QByteArray &retained) override;

    // One-shot read of device tags, grouped per connection.
    virtual int readTags(const QList<int> &tagIds, const ReadInfo &info);

    // The device manager's callback: runs on the thread that produced the
    // result and only queues it to the service's thread.
    static void commCallBack(void *callbackData, const TagUpdateInfo *info);

    // Objects of the running project (null before init).
    RuntimeUDManager *deviceManager() const { return m_manager.get(); }
    RuntimeUDRegistry *registry() const;
    PRO_RuntimeServer *registerServer() const { return m_registerServer.get(); }

public slots:
    void slot_setBindPagesOfPageId(int pageId, QVector<int> vecBindPagesId) override;
    void slot_activateScreen(int pageId, bool popup) override;
    void slot_popupAboutToShow(int pageId, bool popup) override;
    void slot_popupAboutToHide(int pageId, bool popup) override;
    void slot_tagReadSuccess(int tagId);
    void slot_tagReadErrorToItem(int errorKind, int tagId);

protected:
    CommInterFace *deviceInterface() const override;
    void stopConnections() override;
    QString connectionPortName(int connectionId) const override;

private:
    friend class PanelServiceHooks;

    void initConnection();
    void startTagHandling();
    // Each ends its thread within its time limit; false when the thread is
    // kept running (ThreadDisposal), and with it what it uses.
    bool stopTagHandling();
    bool stopStatusThread();
    bool stopConnections(QDeadlineTimer deadline);
    void activateAlwaysActiveTags();
    void raiseDisabledConnectionAlarms();
    void raiseSystemAlarmQueued(int id, const QString &connectName, const QString &content);
    void startPowerDownLink();
    // Called by the board's watcher thread when the supply fails.
    static int powerDownHandler();
    // Every drop restarts the one wait for the supply: a second drop within
    // it is not taken as back by the first one's end.
    void startSupplyWait();
    void supplyRestored();

    std::unique_ptr<PanelServiceHooks> m_hooks;
    std::unique_ptr<TagWriter> m_writer;
    TagReader *m_reader;                                 // owned as a child
    std::unique_ptr<TagBlockCopier> m_blockCopier{ new TagBlockCopier(*m_hooks, *m_writer, *m_reader) };
    std::unique_ptr<ServiceConnections> m_connections;   // older-format records and queries
    std::unique_ptr<RuntimeUDManager> m_manager;
    std::unique_ptr<PRO_RuntimeServer> m_registerServer;
    std::unique_ptr<InternalTagRefresher> m_refresher;
    std::unique_ptr<TagHandleThread> m_tagHandle;
    HMIServiceStatusLink m_statusLink;
    std::unique_ptr<StatusThread> m_status;   // started by startRuntimeServer
    std::unique_ptr<RuntimeServer> m_runtimeServer;   // started by startRuntimeServer
    SystemCallThread *m_systemCallThread = nullptr;
    QTimer *m_logTimer = nullptr;       // owned as a child
    QTimer *m_supplyTimer = nullptr;    // owned as a child; made at the first drop
    bool m_longTagRecord = false;
    bool m_powerDownLink = false;   // the retained area goes through the board's link
    QMutex m_serviceLock;
    QMutex m_retainLock;            // the save timer and the power-down handler both save
    // Page groups, pre-reads and recipe queries; declared last: it works through the members above.
    PageTags m_pages{*this, *m_hooks, *m_reader, m_registerServer, m_refresher, screenTags(), alwaysActiveTagIds()};
};

#endif
