#ifndef HMISERVICE_H
#define HMISERVICE_H

#include "HMIFunctionType.h"
#include "ManageTagSets.h"
#include "OldConnectCfg.h"
#include "ReadInfo.h"
#include "RegAddr.h"
#include "TagDataType.h"
#include "TagLinkState.h"
#include "TagTable.h"
#include "WriteInfo.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <memory>

class AlarmEvaluator;
class AnalogAlarm;
class CommInterFace;
class DataLogThread;
class DiscreteAlarm;
class HMIServiceValueSource;
class LoggingFront;
class QSqlDatabase;
class TagLimits;
struct AlarmLogInfo;
struct ST_GROUPINFO;
namespace UDRuntime { class TagNode; }

// The one object through which the runtime program reaches the tag values,
// limits, alarms, logging, connections and the panel's register memory.
// Abstract: PanelRuntimeService is its only implementation, made by
// createHMIService and reached through getHMIService().
//
// Threads: the object lives on the GUI thread. Value changes from the
// polling threads reach it as queued calls, so its tables are only touched
// there; the few operations other threads may call (values, limits, reads and
// writes) only read tables that init() filled, or take the state lock.
class HMIService : public QObject
{
    Q_OBJECT

public:
    ~HMIService() override;

    // Singleton and life cycle.
    static void createHMIService(bool attach, const QString &projectPath, QObject *mainWindow,
                                 QObject *alarmManager, const QList<int> &alwaysActiveTagIds,
                                 const QHash<int, QList<int>> &screenTags);
    static HMIService *getHMIService();
    static void stop();
    // The first step of a stop: readers waiting on tags leave at once, so the
    // threads that use the service can end before its connections go.
    static void markStopping();
    static void setClean();

    // Virtual operations, in slot order.
    virtual void init() = 0;
    virtual int setComPortOffline(int port, int offline) = 0;
    virtual QVariant tagValueByName(const QString &name) = 0;
    virtual int readTagBytes(int tagId, int offset, int count, QByteArray *out) = 0;
    virtual int writeTagBytes(int tagId, int offset, int count, QByteArray *data) = 0;
    virtual int readArray(int srcTag, int srcOffset, int count, int dstTag) = 0;
    virtual int writeArray(int srcTag, int dstTag, int dstOffset, int count) = 0;
    virtual int invertMultHLBytes(int srcTag, int dstTag, int count, const QString &order) = 0;
    virtual int refreshTag(int tagId, const ReadInfo &info) = 0;
    virtual int refreshTags(const QList<int> &tagIds, const ReadInfo &info) = 0;
    virtual void setHMIStationID(int connectionId, int station) = 0;
    virtual int requestTagRead(int tagId, const ReadInfo &info) = 0;
    virtual int isWriteCompleted(int tagId) = 0;
    virtual int waitTagWritten(int tagId) = 0;
    virtual int cancelUpdateReads(const QList<int> &tagIds) = 0;
    virtual int arrayTagDoubles(int tagId, QList<double> *values) = 0;
    virtual int arrayTagValue(int tagId, QList<QVariant> &values) = 0;
    virtual void startSystemCallThread() = 0;
    virtual void addSystemCall(const QStringList &calls) = 0;
    virtual void stopSystemCallThread() = 0;
    virtual int readInternalRegisters(RegAddr &addr, void *buf, int bytes) = 0;
    virtual int writeInternalRegisters(RegAddr &addr, const void *buf, int bytes, bool system) = 0;
    virtual QByteArray readRWRetainData() = 0;
    virtual void writeRetainTagData() = 0;
    virtual void startRuntimeServer() = 0;
    virtual void iot_get_connections(QByteArray *out) = 0;
    virtual bool iot_det_all_ip(int ip) = 0;
    virtual void setRuntimeServerData(quint16 *data) = 0;
    virtual void runtimeServerRequest(const QString &name, const QByteArray &data) = 0;
    virtual void runtimeServerNotify(const QString &name, const QVariant &argument) = 0;
    virtual void stop_or_start_all_connection(unsigned char action, bool flag) = 0;
    virtual int writeTagValue(int tagId, const QVariant &value, const WriteInfo &info) = 0;
    virtual int writeTagValues(const QList<int> &tagIds, const QList<QVariant> &values, const WriteInfo &info) = 0;
    virtual bool isModbusSlaveOnPort(int port) = 0;
    virtual int setTagValue(int tagId, const QVariant &value, int a, int b, bool c, bool d, int mode, bool);
    virtual int tagProtocolId(int tagId);
    virtual int setTagBit(int tagId, int bit, bool value) = 0;
    virtual int requestTagByName(const QString &name);
    virtual QList<int> connectionsOfPort(int port) = 0;
    virtual int connectionPort(int id) = 0;
    virtual int connectionIdByName(const QString &name) = 0;
    virtual UD::OldConnectCfg connectionInfo(int id) = 0;
    virtual int connectionDriverType(int id) = 0;
    virtual int setArrayTagValue(int tagId, const QList<QVariant> &values, int count, bool forceOnline,
                                 bool deviceOnly) = 0;
    virtual void rewriteTagValue(int tagId) = 0;
    virtual void requestTagReadForced(int tagId, int priority) = 0;
    virtual void reapplyTagValue(int tagId) = 0;
    virtual void readRecipeTags(const QList<int> &tagIds, bool splitArrays, bool wait) = 0;
    virtual int recipeTagsReady(int recipeId, int) = 0;
    virtual bool isRecipeConnected(int recipeId) = 0;
    virtual bool isRecipeWriteFinished(int recipeId) = 0;
    virtual bool isRecipeReadFinished(int recipeId) = 0;
    virtual int recipeReadState(int recipeId) = 0;
    virtual bool isArrayTagFinishReading(int tagId) = 0;
    virtual bool isArrayTagFinishWritting(int tagId) = 0;
    virtual void activatePageTags(int pageId) = 0;
    virtual void reactivatePageTags(int pageId) = 0;
    virtual void deactivatePageTags(int pageId) = 0;
    virtual void releasePageTags(int pageId) = 0;
    virtual int tagIdByName(const QString &name) = 0;
    virtual int reIntmodbusConfig(int port, const UD::OldConnectCfg &cfg);
    virtual UDRuntime::TagNode *tagNode(int tagId) = 0;
    virtual void loadTagTable(int retainEmpty, const QByteArray &retained) = 0;

    // Reads a device tag now and waits for the answer, bounded by the
    // connection's time-out and resends. 1 when the read was done, 0 when the
    // tag is unknown or the read was refused or not answered in time.
    virtual int readTagSync(int tagId);
    int readTagNow(int tagId) { return readTagSync(tagId); }

    // Tag values.
    QVariant tagValue(int tagId);
    TagDataType tagDataType(int tagId);
    int tagLength(int tagId);
    int tagArrayNum(int tagId);
    qlonglong bitTypeCast(int tagId, qlonglong v);
    bool isTagConnected(int tagId);
    // True while the connection of a device tag has failed or is switched
    // off: a write to the tag cannot reach its controller. A tag never read
    // yet counts as up until its connection has failed.
    bool isTagLinkDown(int tagId);
    // The state beside the tag's value: Offline once its link was lost or
    // has failed, NotRead before its first answer, else Live.
    TagLinkState tagLinkState(int tagId);
    // The engineering range of a scaled tag (low below high); false for a
    // tag without a usable scaling.
    bool tagEngineeringRange(int tagId, double *low, double *high) const;
    bool setTagOnline(int tagId, bool online);
    QString tagNodeName(int tagId);
    bool updateTagNodeValue(UDRuntime::TagNode *node, const QVariant &value, bool isUpdateFromPLC);
    QVariant fromTagValue(const QString &text, bool useStoredValues, QString *values, bool requestAlways);
    QVariant fromDataRecordTagValue(const QString &text, const QString &recordName);
    QMap<QString, int> getRecipeTextMap(QString recordName);
    void setRecipeTextMap(const QString &recordName, const QMap<QString, int> &map);
    void tagGetIOTTag(QByteArray *out);
    bool isOutArrayLimit(int tagId, int offset);
    CommInterFace *commInterFace();

    // Limits.
    int tagLimit(int tagId, double *upper, double *lower);
    int tagLimitEx(int tagId, double *upper, double *lower, int *offline);
    int getLowerLimitTagId(int tagId);
    int getUpperLimitTagId(int tagId);
    bool testLimit(int tagId, const QVariant &value);
    void limitDisposal(UDRuntime::TagNode *node, const QVariant &previousValue, bool always, bool ownOnly);

    // Alarms.
    void initAlarm();
    void alarmDisposal(UDRuntime::TagNode *node, const QVariant &previousValue);
    const AnalogAlarm *analogAlarmInfo(int id);
    const DiscreteAlarm *discreteAlarmInfo(int id);
    void get_analogAlarmInfo(int id, QByteArray *out);
    void get_discreteAlarmInfo(int id, QByteArray *out);
    void alarmLog(const AlarmLogInfo &row);
    bool isAlarmLogging();
    // The logging thread (null before logging started); tests and the alarm
    // history hand it jobs.
    DataLogThread *logThread() const;
    void clearAlarmDataLog(int alarmLogId);
    // Deletes the rows of an alarm log and restarts its ring (the logging
    // thread's job; returns when it ran or timed out).
    void clearAlarmLogRows(int alarmLogId);

    // Logging front.
    void initHisdata();
    void dataLog(UDRuntime::TagNode *node, const QVariant &value);
    void LogTagInfo(int tagId);
    void startDataLogging(int logId, bool on);
    void startAlarmLogging(int logId, bool on);
    void startLoggingSystem();
    void stopLoggingSystem();
    void endLoggingThread();
    void clearLog(int logId, bool dataLog);
    void copyDataLog(int fromLogId, int toLogId, QString from, QString to, int tagId);
    void stopDataLogWriteToDisk(HMIFunctionType location);
    DataLogThread *getDataExportThread();
    void initGroup();
    void groupLog(ST_GROUPINFO *group);
    void LogGroupInfo(int groupId);
    QSqlDatabase getGroupLogDatabase(int groupId);
    void clearGroupItem();
    QMap<int, int> getcycleLogTagInfoMap();

    // Manage-tag sets.
    void addPieManageTag(int tagId);
    void addTrendManageTag(int tagId);
    void addXyManageTag(int tagId);
    void addRecipeManageTag(int tagId);
    void addRecipeTextTag(int tagId);
    bool isPieManageTag(int tagId);
    bool isTrendManageTag(int tagId);
    bool isXyManageTag(int tagId);
    bool isRecipeManageTag(int tagId);
    bool isRecipeTextTag(int tagId);

    // Settings and state.
    QString getErrorMsgByErrCode(unsigned code);
    void setComParameters(int connectionId, unsigned baud, unsigned char dataBits, unsigned char stopBits,
                          unsigned char parity);
    int connectComNumber(int connectionId);
    // Serial parameters for every connection of a port (index 0 is COM1),
    // the panel's serial slave there included. True when the port is one of
    // the project's serial ports and its connections took them.
    bool setPortComParameters(int portIndex, unsigned baud, unsigned char dataBits, unsigned char stopBits,
                              unsigned char parity);
    void initIndex2ScreenIds();
    void setNoUserOperationTimeStatus(bool on);
    bool getNoUserOperationTimeStatus();
    // Reads and clears the flag in one step (the status thread's idle count).
    bool takeNoUserOperationTimeStatus();
    QString projectPath() const { return m_projectPath; }
    int projectDataVersion() const { return m_projectDataVersion; }
    int getCurrentPageId() const
    {
        const int popup = m_currentPopup;
        return popup != -1 ? popup : m_currentScreen.load();
    }
    int getCurrentPageIdWithoutPupop() const { return m_currentScreen; }
    void setRecipeOpStatus(bool running) { m_recipeOpRunning = running; }
    bool getRecipeOpStatus() const { return m_recipeOpRunning; }
    // Asked by script and system-call threads while the GUI thread stops.
    bool isStopped() const { return m_stopped.load(); }
    // The screens whose device tags are addressed through an index tag.
    QList<int> index2ScreenIds(int indexTagId) const { return m_indexScreens.value(indexTagId); }

    // The only emitters of the signals below.
    void handleTagLimit(int tagId, int state, const QVariant &value, const QByteArray &raw);
    void handleArrayTagLimit(int tagId, const QVariant &value, bool isUpdateFromPLC);
    void handleAlarm(int id, int state);
    void handleSystemAlarm(int id, const QString &connectName, const QString &content);

signals:
    void tagValueChanged(int tagId, int state, QVariant value, QByteArray baRawdata);
    void arrayTagValueChanged(int tagId, QVariant value, bool isUpdateFromPLC);
    void alarmStateChanged(int id, int state);
    void systemAlarmActivated(int id, QString connectName, QString content);
    void tagErrorType(int tagId, int errorKind);
    void systemAlarmShowHide(bool state);

public slots:
    virtual void slot_setBindPagesOfPageId(int pageId, QVector<int> vecBindPagesId);
    virtual void slot_activateScreen(int pageId, bool popup) = 0;
    virtual void slot_popupAboutToShow(int pageId, bool popup) = 0;
    virtual void slot_popupAboutToHide(int pageId, bool popup) = 0;
    void slot_logCycle();

protected:
    HMIService(const QString &projectPath, QObject *mainWindow, QObject *alarmManager,
               const QList<int> &alwaysActiveTagIds, const QHash<int, QList<int>> &screenTags);
    // Makes a subclass of the implementation the singleton in place of the
    // one createHMIService makes (tests that watch its calls); the previous
    // singleton is deleted. createHMIService(true, ...) then initialises it.
    static void adoptHMIService(HMIService *service);

    // Device manager objects of the implementation (null before init).
    virtual CommInterFace *deviceInterface() const = 0;
    // Stops every polling thread and tears the connections down.
    virtual void stopConnections() = 0;
    // "COM1".."COM3", "Ethernet", ...; empty for an unknown connection.
    virtual QString connectionPortName(int connectionId) const = 0;

    TagTable &tagTable() { return m_tagTable; }
    const TagTable &tagTable() const { return m_tagTable; }
    const TagLimits &limits() const { return *m_limits; }
    AlarmEvaluator *alarmEvaluator() const { return m_alarms.get(); }
    QObject *mainWindow() const { return m_mainWindow; }
    QObject *alarmManager() const { return m_alarmManager; }
    const QList<int> &alwaysActiveTagIds() const { return m_alwaysActiveTagIds; }
    const QHash<int, QList<int>> &screenTags() const { return m_screenTags; }
    // The node of a loaded tag; null for an unknown id.
    UDRuntime::TagNode *tagNodeOrNull(int tagId);
    void setProjectDataVersion(int version) { m_projectDataVersion = version; }
    void setCurrentScreen(int pageId) { m_currentScreen = pageId; }
    void setCurrentPopup(int pageId) { m_currentPopup = pageId; }
    // Hands the loaded tag table's data logs and cyclic logs to the logging.
    void loadLogTables();
    // Stops logging and drops its tables (before the tag nodes go).
    void deleteLogTables();

private:
    void connectMainWindow();

    QList<int> m_alwaysActiveTagIds;
    TagTable m_tagTable;   // data-log ids, limits, scalings and dependants of the tags
    std::unique_ptr<HMIServiceValueSource> m_source;
    std::unique_ptr<TagLimits> m_limits;
    std::unique_ptr<AlarmEvaluator> m_alarms;
    QHash<int, QList<int>> m_screenTags;
    QHash<int, QList<int>> m_indexScreens;
    QMap<QString, QMap<QString, int>> m_recipeTextMaps;
    ManageTagSets m_manageTags;
    std::unique_ptr<LoggingFront> m_logging;   // data-log thread, group logs, cyclic logs
    QObject *m_alarmManager;
    QObject *m_mainWindow;
    QString m_projectPath;
    std::atomic<bool> m_stopped{false};
    // Set by the GUI thread, read by the polling and script threads.
    std::atomic<int> m_currentScreen{ -1 };
    std::atomic<int> m_currentPopup{ -1 };
    int m_projectDataVersion = 2;
    bool m_recipeOpRunning = false;
    bool m_noUserOperation = true;
    mutable QMutex m_stateLock;   // guards the no-user-operation state and the recipe text maps

    // Threads kept past the teardown (a hung script) may still ask for it.
    static std::atomic<HMIService *> s_instance;
};

#endif
