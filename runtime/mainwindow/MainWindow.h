#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "DisplayScaling.h"
#include "ShownFontFamily.h"
#include "GuiCallCell.h"
#include "OperationRecordItem.h"
#include "PolledItems.h"
#include "PrinterStatus.h"
#include "ProjectSettings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QReadWriteLock>
#include <QScriptValue>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <QScriptValue>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class SaverView;
class GuiCallRoad;
class ScriptCallGate;
class AlarmLogObj;
class AlarmManager;
class AlarmView;
class TrendView;
class AnalogObj;
class DataLogObj;
class DiscreteObj;
class EmbedScreenView;
class FingerprintDriverThread;
class InputContext;
class JobObj;
class KeyObj;
class MQTTManager;
class MQTTThread;
class OperationRecordThread;
class QDateTime;
class QGraphicsItem;
class QKeyEvent;
class QParallelAnimationGroup;
class QScriptEngine;
class QTimeLine;
class QGraphicsScene;
class QLabel;
class QSignalMapper;
class QTranslator;
class PacketCapture;
class PrintDriverThread;
class RemoteDBManager;
class RemoteDBThread;
class SendEmailThread;
class RuntimeCatalogue;
class RuntimeIniWriter;
class RecipeView;
class ReportView;
class ScreenDialog;
class ScreenScene;
class ScreenView;
class ScriptLibrary;
class ScriptThread;
class TagBindings;
class TagObj;
class TimerThread;
class VelScriptEngine;

// The runtime program's one top-level widget and the owner of everything
// that lives for the whole run: the project's resources and databases, the
// script engines and their threads, the relay objects, the managers, the
// periodic timers, the screen view and the popup dialog. The constructor
// turns a project folder into a running panel; the destructor takes it down
// in a fixed order.
//
// Screens are loaded on first use (loadScreens, ScreenLoader) and stay
// loaded; every screen change goes through showScreen.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kScriptEngines = 4;
    static constexpr int kRegisterStartScreen = 9104;
    static constexpr int kRegisterCurrentScreen = 9103;
    static constexpr int kRegisterVersion = 9162;
    static constexpr int kRegisterLanguage = 9178;
    static constexpr int kRegisterPreReadDone = 9248;
    static constexpr int kTextRegisters = 12;
    static constexpr int kScreenHistorySize = 10;
    static constexpr int kNoScreensStoredAlarm = 100010;

    MainWindow(const QString &projectPath, const QString &projectName, int startScreenId, bool adaptiveResolution,
               bool softKeyboard, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainWindow() override;

    // Relay lookups: the relay stored under the id, or null.
    JobObj *jobRelay(int id) const { return m_jobRelays.value(id); }
    KeyObj *keyRelay(int id) const { return m_keyRelays.value(id); }
    TagObj *tagRelay(int id) const { return m_tagRelays.value(id); }
    AnalogObj *analogRelay(int id) const { return m_analogRelays.value(id); }
    DiscreteObj *discreteRelay(int id) const { return m_discreteRelays.value(id); }
    DataLogObj *dataLogRelay(int id) const { return m_dataLogRelays.value(id); }
    AlarmLogObj *alarmLogRelay(int id) const { return m_alarmLogRelays.value(id); }

    QString projectPath() const { return m_projectPath; }
    QString projectName() const { return m_projectName; }
    QSize screenSize() const { return m_screenSize; }
    int rotation() const { return m_rotation; }
    int startScreenId() const { return m_startScreenId; }
    int currentScreenId() const { return m_currentScreenId; }
    QString startLanguage() const { return m_startLanguage; }
    const QList<int> &screenIds() const { return m_project.screenIds; }
    const QList<int> &popupScreenIds() const { return m_project.popupScreenIds; }
    const QList<int> &boundScreenIds() const { return m_project.boundScreenIds; }
    bool isScreenLoaded(int screenId) const { return m_loadedScenes.contains(screenId); }
    ScreenScene *loadedScene(int screenId) const { return m_loadedScenes.value(screenId); }
    QGraphicsItem *itemById(int objectId) const { return m_itemsById.value(objectId); }
    AlarmView *alarmViewOf(int itemId) const;
    TrendView *trendViewOf(int itemId) const;
    // The recipe view hosted by the item of that id; null for any other item.
    RecipeView *recipeViewOf(int itemId) const;
    const QHash<int, QList<QGraphicsItem *>> &templateItems() const { return m_templateItems; }
    QList<EmbedScreenView *> embeddedViews(int screenId) const { return m_embeddedViews.value(screenId); }
    QList<QSignalMapper *> signalMappers(QObject *sender) const { return m_signalMappers.value(sender); }
    ReportView *reportView(int reportId) const;
    const PolledItems &polledItems() const { return m_polled; }
    QList<QWidget *> customWidgets() const { return m_customWidgets; }
    SendEmailThread *mailThread() const { return m_mailThread; }
    RemoteDBManager *remoteDBManager() const { return m_remoteDBManager; }
    PacketCapture *packetCapture() const { return m_packetCapture; }
    const QStringList &boundTagIdProperties() const { return m_boundTagIdProperties; }
    const QStringList &stateTagIdProperties() const { return m_stateTagIdProperties; }
    const QList<int> &screenHistory() const { return m_screenHistory; }
    bool hasScreenButtons() const { return m_hasScreenButtons; }
    QWidget *mainContainer() const { return m_mainContainer; }
    ScreenView *mainView() const { return m_mainView; }
    // The window of the saver screen; null until a saver screen was shown.
    SaverView *saverView() const { return m_saverView; }
    // The two picture labels of screen-change animations, and the picture of the left screen.
    QLabel *oldScreenLabel() const { return m_oldScreenLabel; }
    QLabel *newScreenLabel() const { return m_newScreenLabel; }
    const QPixmap &oldScreenPixmap() const { return m_oldScreenPixmap; }
    ScreenDialog *popupDialog() const { return m_popupDialog; }
    // The own dialog of a non-modal popup, null before its first show.
    ScreenDialog *ownPopupDialog(int screenId) const { return m_popupDialogs.value(screenId); }
    // The dialog a popup scene is shown in: the shared one for a modal scene,
    // its own (made on first use) for a non-modal one.
    ScreenDialog *popupDialog(ScreenScene *scene, int screenId);
    // Places a popup dialog relative to the main container (offsets clamped
    // to the free room, negative ones to 0) and shows it when hidden; a modal
    // dialog returns only when it closes.
    void placeAndShowPopup(ScreenDialog *dialog, bool centreX, bool centreY, double x, double y);
    ScriptThread *scriptThread(int index) const;
    bool timersRunning() const;
    // True when the project had nothing to show: the program ends with
    // DamagedProject::kExitCode instead of running.
    bool projectDamaged() const { return m_projectDamaged; }

    // Loads the screen (":/<id>.sr") when the project has it; a screen is
    // loaded once, by its callers' test.
    void loadScreens(int screenId);
    // The item or widget of a class id: built-in ids through the item
    // factory, other ids through the custom-widget plug-ins; null for 57.
    QObject *createItem(QGraphicsScene *scene, int classId, int templateId);
    // Fills the lists of tag-id properties that bind (once).
    void initTagIdPropertyLists();
    // Puts a loaded scene into a view: the one routine of every screen change.
    void showScreen(ScreenView *view, ScreenScene *scene, int screenId, bool emitEarly, bool pushHistory,
                    bool notifyScenes);
    bool isAlarmPopupEmpty(int screenId) const;
    // Passes over a scene's items (GUI thread).
    void applyAuthorizedVisibility(QGraphicsScene *scene);
    void flashScene(QGraphicsScene *scene);
    void setScreenItemsActive(QGraphicsScene *scene, bool active);
    void switchScreenItemsActive(int leftScreenId, int shownScreenId);
    // Whether the main view's screen may give way to `screenId`: each view on
    // it is asked (one with unsaved work asks its operator).
    bool mayLeaveShownScreen(int screenId);
    // The scenes the one-second tick blinks: the main screen, its embedded
    // screens and the visible popups.
    QList<QGraphicsScene *> scenesInView() const;
    // The number of a system-function argument ("12", or "12%1" for a tag reference).
    static int argumentNumber(const QString &text);

    // Removes the oldest files of the folder so that `keep` remain
    // (sub-folders stay).
    static void keepNewestFiles(const QString &folder, int keep);
    // Off the GUI thread: runs `call` there and waits for it (bounded, and
    // no longer once the teardown began; m_guiRoad); true then, and the
    // caller returns.
    // On the GUI thread: false, and the caller does the work itself.
    bool runOnGuiThread(const std::function<void()> &call);
    // How a script's item access reaches the GUI thread, passing its
    // thread's gate (the call type of ScriptItemClass).
    std::function<GuiCallCell::Outcome(const std::shared_ptr<GuiCallCell> &)> scriptGuiCall();
    // The 100 ms tick's look at the time jobs (none without a scheduler).
    void checkJobs();
    // The script engine that runs a script name (the project's table; 0
    // for names it lacks).
    int scriptEngineIndex(const QString &name) const;
    static constexpr int kGuiCallWaitMs = 10000;

    bool createDBConnection(const QString &file);
    bool createAlarmTableDBConnection(const QString &file);
    void closeDBConnection(const QString &connectionName);
    void closeDefaultDBConnection();

signals:
    void startup();
    void screenSaverActivated();
    void screenSaverDeactivated();
    void screenChanged();
    void screenChanged(int screenId, bool popup);
    void popupAboutToShow(int screenId, bool popup);
    void popupAboutToHide(int screenId, bool popup);
    void setBindPagesOfPageId(const int &pageId, const QVector<int> &boundPageIds);
    void screenAnimation(int screenId, bool popup);
    void signal_FingerprintInfo(int userId);

public slots:
    // Panel actions (MainWindowPanel.cpp): the supervisor's panel, quitting,
    // rebooting, powering off, a delay, the serial ports' slave mode.
    void OpenControlPanel();
    void CalibrateTouchScreen();
    void Delay(const QString &argument);
    void ChangeModbusMode(const QString &argument);
    void Shutdown();
    void Reboot();

public slots:
    // The road of tag values and alarms from the tag service.
    void slot_tagValueChanged(int tagId, int state, const QVariant value, const QByteArray baRawdata);
    void slot_tagErrorType(int tagId, int error);
    void slot_systemAlarmActivated(int id, const QString &connectionName, const QString &content);
    void slot_alarmStateChanged(int id, int state);
    void slot_arrayTagValueChanged(int tagId, const QVariant value, bool isUpdateFromPLC);
    void slot_dataLogDBCreated();
    void slot_clearDataLogFinished(int logId);
    void slot_overflow(bool alarm, int logId);
    void slot_jobScheduledEvent(int jobId);
    void slot_activate(bool analog, int id);
    void slot_deactivate(bool analog, int id);
    void slot_acknowledge(bool analog, int id);

    // Supervisor channel.
    void slot_receivedPanelAutoStartMessage(const QString &name, const QByteArray &payload);
    void slot_panelAutostartConnected();

    void execScript(const QString &text);
    void SetLanguage(const QString &arguments);
    void SetStyle(const QString &arguments);
    void ShowPopup(const QString &arguments);
    void HidePopup(const QString &arguments);
    void HideAllPopups();
    void JS_ShowPopup(int screenId, int x, int y);
    void JS_HidePopup(int screenId);
    void JS_HideAllPopups();
    // Script look-ups, run in the calling script engine's thread.
    QScriptValue JS_ScreenItem(int itemId);
    QScriptValue JS_Screens(int screenId);
    // User functions (MainWindowUsers.cpp). A user text argument is a tag
    // reference when it ends in "%1" (always in projects of 0.8.8.11 and older).
    void Logon(const QString &arguments);
    void Logoff(const QString &arguments = QString());
    void ShowLogonDialog(const QString &arguments = QString());
    void ChangePassword(const QString &arguments);
    void RemoveUser(const QString &arguments);
    void RestoreDefaultPassword(const QString &arguments);
    void RestoreFactorySettings(const QString &arguments = QString());
    void GetAuthorization(const QString &arguments);
    void GetGroupNumber(const QString &arguments);
    void GetPassword(const QString &arguments);
    void GetUserName(const QString &arguments);
    void ClearOperationRecord(const QString &arguments = QString());
    void slot_addFingerprint(int userId);
    void slot_deleteFingerprint(int userId);
    void slot_updateFingerprintInfo();
    void slot_fingerprintLogon(int userId);
    void slot_printerStatusChanged(PRINTER_STATUS status);
    // A serial print job failed or was refused: why, in a message box
    // titled "Print" (a PrintDriver::Failure or PrintDriverThread::Failure).
    void slot_serialPrintFailed(int failure, const QString &port, const QString &detail);
    void slot_operationRecord(const OperationRecordItem &record);

    // Screen switching.
    // Alarm-buffer functions (the argument is unused; none while no alarm manager exists).
    void ClearAlarmBuffer(const QString &argument = QString());
    void ClearActionedAlarmBuffer(const QString &argument = QString());
    void ClearResetedAlarmBuffer(const QString &argument = QString());
    void ClickResetedAlarmBuffer(const QString &argument = QString());
    // Alarm-view functions: the first argument is the view's item id (an id
    // that names no alarm view does nothing); ShowAlarmView's second is 0
    // hide, 1 show, anything else toggle.
    void AlarmViewAcknowledgeAlarm(const QString &arguments);
    void AlarmViewShowOperatorNotes(const QString &arguments);
    void ShowAlarmView(const QString &arguments);
    void PrintAlarm(const QString &arguments);
    // Printing (MainWindowPrint.cpp): the current screen as a PNG file
    // (storage 0 the panel, 1 SD card, 2 USB disk); a region of the screen
    // ("x,y,width,height,label x,label y[,status tag%1]") or a text (lines
    // separated by ";;", a delay tag and a status tag) on the serial printer.
    void PrintScreen(const QString &arguments);
    void PrintBitMap(const QString &arguments);
    void JS_PrintText(QScriptValue args, int delayTimeTagId, int statusTagId);
    // Trend-view functions (MainWindowTrends.cpp): the first argument is the
    // view's item id; QueryTrendByTime also takes the start and end tags.
    void TrendViewStartStop(const QString &arguments);
    void TrendViewScrollForward(const QString &arguments);
    void TrendViewScrollBack(const QString &arguments);
    void TrendViewBackToBeginning(const QString &arguments);
    void TrendViewRulerForward(const QString &arguments);
    void TrendViewRulerBackward(const QString &arguments);
    void TrendViewSetRulerMode(const QString &arguments);
    void TrendViewQueryTrendByTime(const QString &arguments);
    // Log exports and file functions (MainWindowExports.cpp). The storage
    // code comes first (0 local, 1 SD card, 2 USB disk; see ExportTarget);
    // an optional status tag gets 2, then 4 or 12 from the export thread,
    // or 12 at once when the call is refused.
    void ExportDataLogs(const QString &arguments);
    void ExportAlarmLogs(const QString &arguments, bool isControlExport);
    void ExportAlarmLogs(const QString &arguments) { ExportAlarmLogs(arguments, false); }
    void ExportOperationRecord(const QString &arguments);
    void ExportDataLogsForRows(const QString &arguments);
    void ExportDataLogsByTime(const QString &arguments);
    void ExportAlarmLogsSplitDate(const QString &arguments);
    void ExportOperationRecordSplitDate(const QString &arguments);
    void ExportDataLogsSplitDate(const QString &arguments);
    // Reports (MainWindowReports.cpp): the history query of a report view
    // (status 12 for an empty condition, unreadable times or a start after
    // the end) and the export of the rows it finds.
    void QueryHistoryReport(const QString &arguments);
    void ExportDataLogsByQueryParameter(const QString &arguments);
    void MaintainFileCount(const QString &arguments);
    void ExportTcpDataLog(const QString &arguments);
    void UmountDisk(const QString &arguments);
    void JS_ExportDataLogsSplitDate(int storage, QScriptValue dir, int utf8, QScriptValue status,
                                    QScriptValue exportDays, QScriptValue retentionDays);
    // A file or a folder (and the folders above it on a medium) gets the
    // panel's local time.
    static void stampLocalTime(const QString &path, bool isFile);
    // Log functions (MainWindowLogs.cpp). The log kind word "Data log"
    // (exactly) selects a data log, any other text an alarm log.
    void StartLogging(const QString &arguments);
    void StopLogging(const QString &arguments);
    void ClearLog(const QString &arguments);
    void CopyDataLog(const QString &arguments);
    void LogTag(const QString &arguments);
    void LogTagGroup(const QString &arguments);
    void OpenAllLogs(const QString &arguments = QString());
    void CloseAllLogs(const QString &arguments = QString());
    // The data-log view whose item id is given prints its range.
    void PrintLog(const QString &arguments);
    void JS_LogTag(int tagId);
    void JS_LogTagGroup(QScriptValue groupId);
    void JS_ClearLog(QScriptValue logId);
    void JS_CopyDataLog(int sourceLogId, int targetLogId, QScriptValue startTime, QScriptValue endTime,
                        int replaceTagId);
    void ActivateScreen(const QString &screenId, bool showPopup);
    void ActivateScreen(const QString &screenId) { ActivateScreen(screenId, true); }
    void ActivateScreenBase(const QString &screenId, bool showPopup);
    void ActivateScreenBase(const QString &screenId) { ActivateScreenBase(screenId, true); }
    void ActivateScreenByNumber(const QString &tagId);
    void ActivateScreenByNumberBase(const QString &tagId);
    void ActivatePreviousScreen();
    void ActivatePreviousScreenBase();
    void slot_popUpCustomUserDialog();
    void JS_ActivateScreen(int screenId);
    void JS_ActivateScreenByNumber(int tagId);
    void JS_ActivatePreviousScreen();
    void JS_CloseScreenSaver();
    void CloseScreenSaver();
    void slot_alarmViewAutoShow(int screenId);
    void slot_alarmViewAutoHide(int screenId);

    // ---- system functions, scripts and jobs (MainWindowSystemFunctions.cpp) ----
    // Event entries of the tag functions: each queues "Direct_<name>:<text>"
    // to the system-call thread and returns at once.
    void InvertBit(const QString &text);
    void InvertBitInTag(const QString &text);
    void ResetBit(const QString &text);
    void ResetBitInTag(const QString &text);
    void SetBit(const QString &text);
    void SetBitInTag(const QString &text);
    void SetValue(const QString &text);
    void DecreaseValue(const QString &text);
    void IncreaseValue(const QString &text);
    void InverseLinearScaling(const QString &text);
    void LinearScaling(const QString &text);
    void Random(const QString &text);
    void InvertMultHLBytes(const QString &text);
    void CalculationSystemCall(const QString &text);
    // The work itself, on the calling thread.
    void Direct_InvertBit(const QString &text);
    void Direct_InvertBitInTag(const QString &text);
    void Direct_ResetBit(const QString &text);
    void Direct_ResetBitInTag(const QString &text);
    void Direct_SetBit(const QString &text);
    void Direct_SetBitInTag(const QString &text);
    void Direct_SetValue(const QString &text);
    void Direct_DecreaseValue(const QString &text);
    void Direct_IncreaseValue(const QString &text);
    void Direct_InverseLinearScaling(const QString &text);
    void Direct_LinearScaling(const QString &text);
    void Direct_Random(const QString &text);
    int Direct_ReadArray(const QString &text);
    int Direct_WriteArray(const QString &text);
    void Direct_InvertMultHLBytes(const QString &text);
    void UpdateTag(const QString &text);
    void UpdateTagDateTime(const QString &text);
    void GetTimeStamp(const QString &text);
    // Script entries: typed parameters, run on the calling script thread.
    void JS_InvertBit(int tagId);
    void JS_InvertBitInTag(int tagId, int bit);
    void JS_ResetBit(int tagId);
    void JS_ResetBitInTag(int tagId, int bit);
    void JS_SetBit(int tagId);
    void JS_SetBitInTag(int tagId, int bit);
    void JS_SetValue(int tagId, QScriptValue txt);
    void JS_SetValue(int tagId, int offSet, QScriptValue txt);
    void JS_IncreaseValue(int tagId, QScriptValue txt, int autoReset);
    void JS_DecreaseValue(int tagId, QScriptValue txt, int autoReset);
    void JS_LinearScaling(int tagYId, QScriptValue a, int tagXId, QScriptValue b);
    void JS_InverseLinearScaling(int tagXId, int tagYId, QScriptValue a, QScriptValue b);
    void JS_Random(int tagId);
    QScriptValue JS_ReadArray(int tagSource, int index, int count, int tagTarget);
    QScriptValue JS_WriteArray(int tagSource, int tagTarget, int index, int count);
    void JS_InvertMultHLBytes(int sourceTagId, int targetTagId, QScriptValue count, QScriptValue swapMode);
    QScriptValue JS_IsWriteCompleted(int tagId);
    int JS_FreeOut(int connectionId, QScriptValue txt);
    QScriptValue JS_FreeIn(int connectionId, int rLen);
    QScriptValue JS_FreeIn(int connectionId) { return JS_FreeIn(connectionId, 0); }
    // Script timers and waits: only from a script (its thread's engine).
    void JS_Delay(int ms);
    int JS_SetInterval(QScriptValue expression, int delay);
    void JS_ClearInterval(int timerId);
    int JS_SetTimeout(QScriptValue expression, int delay);
    void JS_ClearTimeout(int timerId);
    int JS_SetSingleTimer(QScriptValue expression, int delay);
    // Script utilities.
    QScriptValue JS_SmartTags(int tagId, bool blocking);
    QScriptValue JS_SmartTags(int tagId) { return JS_SmartTags(tagId, false); }
    QScriptValue JS_SmartTags(int tagId, int offSet, bool blocking) { return JS_SmartTags(tagId + offSet, blocking); }
    QScriptValue JS_SmartTags(int tagId, int offSet) { return JS_SmartTags(tagId + offSet, false); }
    void JS_AddCRC16(QScriptValue array);
    void JS_AddCheckSum(QScriptValue array);
    QScriptValue JS_SwapByte(QScriptValue txt);
    QScriptValue JS_SwapWord(QScriptValue txt);
    QScriptValue JS_LowByte(QScriptValue txt);
    QScriptValue JS_HighByte(QScriptValue txt);
    QScriptValue JS_LowWord(QScriptValue txt);
    QScriptValue JS_HighWord(QScriptValue txt);
    QScriptValue JS_GetAllDataRecord(int recipeId);
    bool JS_Logon(int userGroupId, int setTime);
    bool JS_Logon(int userGroupId) { return JS_Logon(userGroupId, 5); }
    QScriptValue JS_GetGroupNumber();
    // Recipes and data records (MainWindowRecipes.cpp): each runs the recipe
    // manager on the GUI thread.
    void SetRecipeTags(const QString &argument);
    // Queued to the system-call thread like the tag functions; its transfer
    // then runs on the GUI thread, posted: a question it asks holds no queue.
    void SetDataRecordToPLC(const QString &argument);
    void Direct_SetDataRecordToPLC(const QString &argument);
    void SetDataRecordTagsToPLC(const QString &argument);
    void GetDataRecordTagsFromPLC(const QString &argument);
    void SaveDataRecord(const QString &argument);
    void SaveDataRecordAlpha(const QString &argument);
    void NewDataRecord(const QString &argument);
    void LoadDataRecord(const QString &argument);
    void LoadDataRecordAlpha(const QString &argument);
    void GetDataRecordFromPLC(const QString &argument);
    void GetDataRecordName(const QString &argument);
    void DeleteDataRecord(const QString &argument);
    void SelectSingleDataRecords(const QString &argument);
    void SetSingleDataRecordStatus(const QString &argument);
    void ExportDataRecords(const QString &argument);
    void ExportSingleDataRecords(const QString &argument);
    void ImportDataRecords(const QString &argument);
    void ImportSingleDataRecords(const QString &argument);
    QScriptValue JS_SetDataRecord(int recipeId, QScriptValue recordName);
    bool JS_WriteDataRecordItem(int recipeId, QScriptValue recordName, QScriptValue itemName, int tagId);
    bool JS_ReadDataRecordItem(int recipeId, QScriptValue recordName, QScriptValue itemName, int tagId);
    bool JS_DelDataRecord(int recipeId, QScriptValue recordName);
    bool JS_SetMultiTagValue(QScriptValue tagLst, bool blocking);
    bool JS_SetMultiTagValue(QScriptValue tagLst) { return JS_SetMultiTagValue(tagLst, false); }
    // Recipe views (MainWindowRecipeView.cpp): the view whose item id comes
    // first runs the command of its button.
    void RecipeViewShowOperatorNotes(const QString &arguments);
    void RecipeViewNewDataRecord(const QString &arguments);
    void RecipeViewSaveDataRecord(const QString &arguments);
    void RecipeViewSaveAsDataRecord(const QString &arguments);
    void RecipeViewDeleteDataRecord(const QString &arguments);
    void RecipeViewGetDataRecordFromPLC(const QString &arguments);
    void RecipeViewSetDataRecordToPLC(const QString &arguments);
    void RecipeViewSynchronizeDataRecordWithTags(const QString &arguments);
    void PrintRecipe(const QString &arguments);
    // ---- connections (MainWindowConnections.cpp) ----
    // A field ending in "%1" reads the tag it names; status tags get 4 or 12.
    void SetCOMParameters(const QString &arguments);
    void ChangeConnection(const QString &arguments);
    void ChangeConnectionIpAddress(const QString &arguments);
    void GetConnectionIpAddress(const QString &arguments);
    void SetConnectionMode(const QString &arguments);
    void SetConnectionEnabledMode(const QString &arguments);
    void SetHMIStationID(const QString &arguments);
    void ModbusServerSlaveMonitor(const QString &arguments);
    void SetSoftwareInputEnabled(const QString &arguments);
    void JS_ChangeConnection(QScriptValue name, QScriptValue station);
    void JS_ChangeConnectionIpAddress(QScriptValue name, QScriptValue address);
    void JS_SetHMIStationID(QScriptValue name, QScriptValue station);
    void JS_SetConnectionEnabledMode(QScriptValue name, QScriptValue enable);
    void JS_SetConnectionMode(QScriptValue name, QScriptValue mode);
    int JS_GetConnectionModeState(QScriptValue name);
    // ---- panel settings (MainWindowSettings.cpp) ----
    // Clock functions take tag ids; values outside the calendar do nothing.
    void SetHMIDateTime(const QString &arguments);
    void SetHMIDate(const QString &arguments);
    void SetHMITime(const QString &arguments);
    void SetHMITimeZone(const QString &arguments);
    void SetBacklight(const QString &arguments);
    void SetBacklightMode(const QString &arguments);
    void SetVolume(const QString &arguments);
    void SetNetMode(const QString &arguments);
    void SetScreenSaverTime(const QString &arguments);
    void SetBacklightTime(const QString &arguments);
    void SetGlobalSoundControl(const QString &arguments);
    // The status tag gets 12 for a malformed address at once, else 4 or 12
    // as the address was applied.
    void SetIPAddress(const QString &arguments);
    void SetNet2IPAddress(const QString &arguments);
    void SetUsbConnectData(const QString &arguments);
    // ---- remote links (MainWindowRemoteLinks.cpp) ----
    // "group" or "group,flag" (flag 0: only the marked entries); a field
    // that is no number does nothing, as does a missing MQTT thread.
    void PublishTag(const QString &arguments);
    // "group,entry": marks the entry for the group's next partial publication.
    void AddPublishTag(const QString &arguments);
    // From a script: posted to the GUI thread as PublishTag ("id,1" or "id,0").
    void JS_PublishTag(int publisherId, bool isPublisherAlltags);
    void JS_PublishTag(int publisherId) { JS_PublishTag(publisherId, true); }
    // From a script: queued to the MQTT thread, never run in the script's.
    void JS_AddPublishTag(int publisherId, int publishTagId);
    // The whole text is a task id, handed to the remote-database thread;
    // a text that is no number does nothing.
    void WriteTagValuetoRemoteDB(const QString &arguments);
    void ReadTagValuefromRemoteDB(const QString &arguments);
    // Starts the mail thread at the first call (also for a text that is no
    // number), then queues the mail id the text gives.
    void SendMail(const QString &arguments);
    // Captures the traffic of `port` for `timeout` minutes into
    // "<project>/tcpData.cap"; status tag 2, then 4, or 12 when refused.
    void JS_GetTCPData(int port, int timeout, int tagId);
    void JS_GetTCPData(int port, int timeout) { JS_GetTCPData(port, timeout, -1); }
    // Allows the next capture, once the running one has ended.
    void slot_setGetTcpDataFlag();
    // Panel actions (MainWindowPanel.cpp).
    void Beep();
    void Sync();
    void RebootIot();
    void slot_quit();
    void slot_menuQuit();
    // ---- end of system functions ----

private slots:
    void slot_startup();
    void slot_userChanged();
    void slot_sceneChangedAnimation(int screenId, bool popup);
    void slot_timeout100();
    void slot_timeout250();
    void slot_timeout1000();
    void slot_timeout10s();
    void slot_handleScriptErrorMessage(const QString &message);
    void slot_popupFinished(int result);
    void slot_sceneChangedAnimationing(const QVariant &value);
    void slot_animationFrameChanged(int frame);
    void slot_sceneChangedFinished();
    void slot_aboutToQuit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    virtual void languageChange();

private:
    friend class ScreenLoader;
    // The serial printer for a job: its failures reach this window.
    PrintDriverThread *serialPrinter();
    // A job refused before the printer saw it, said once the caller returned.
    void refuseSerialPrint(int failure);
    // Log exports (MainWindowExports.cpp).
    void startLogExport(const QString &arguments, int kind, bool forRows, bool isControlExport);
    void startSplitDateExport(int kind, int storage, const QString &name, const QString &codec, int statusTagId,
                              int exportDays, int retentionDays);
    // The supervisor's alarm export ("exportAlarmRecord"): a folder on a
    // mounted medium and a codec; a refusal answers "exportAlarmResult" false.
    void exportAlarmRecord(const QByteArray &payload);
    // One step of every running text on a shown screen (the 250 ms tick).
    void tickRunningTexts();

    // Switching: the activation core and the steps of showScreen.
    enum class ScreenSource { Id, TagValue, LogonScreen };
    void activateScreen(int screenId, ScreenSource source, bool showPopup);
    void writeCurrentScreenRegister();
    void moveTemplateItemsInto(ScreenScene *scene);
    void focusFirstItem(ScreenScene *scene);
    // Further steps: the embedded screens, the history views read anew, the scenes' languages.
    void activateEmbeddedScreens(int screenId);
    void refreshAlarmViews(ScreenScene *scene);
    // The relays of a screen's tags whose connection is known down are marked
    // offline as it comes up: a tag never read reports nothing when its read fails.
    void markLinkDownTags(int screenId);
    void retranslateScenes();
    // Popups.
    bool popupCoordinate(const QStringList &parts, int index, double *value, bool *centre) const;
    void showPopupOf(int screenId, ScreenScene *scene, bool newlyLoaded, bool showPopup);
    // Ticks: one step per kind of polled item.
    void tickTimerItems(const QDateTime &now);
    void tickDateTimeFields(const QDateTime &now);
    void tickFlowBlocks(const QDateTime &now);
    void tickGifItems(const QDateTime &now);
    void tickScrollingStringFields();
    void tickPictureIOFields();
    // Steps the alarm bars of shown screens.
    void tickAlarmBars();
    void tickOperationRecordViews();
    void tickReports();
    // The report views' texts in the current language (MainWindowReports.cpp).
    void retranslateReports();
    void flashScenesInView();
    // Event filter steps.
    bool triggerHotKey(QObject *watched, QKeyEvent *event);
    void notifyPopupShown(QObject *watched, bool shown);
    bool swallowsEvent(QObject *watched, QEvent *event) const;
    void beepForClick(QObject *watched, QEvent *event) const;
    // Screen-change animation.
    void startPushAnimation(int kind);
    void startGrowAnimation();
    void startSpinAnimation();
    void init();
    bool readProjectSettings();
    // The project's always-active tags, and on IoT panels the IoT tags.
    QList<int> alwaysActiveTagIds() const;
    void applySettingsBlock();
    void applyAdaptiveResolution();
    void startScriptThreads();
    // The languages' fonts in families the panel has, scaled with the display.
    void scaleLanguageFonts();
    void createRelays();
    void createManagers();
    void connectScheduler();
    QObject *relayOf(int kind, int objectId) const;
    void readKeyData();
    void readLogMd5();
    void readTextGraphData();

    void createScriptEngines();
    void createTimers();
    void readBoardSettings();
    void createFingerprintReader();
    void createViews();
    void startProject();
    void connectRunningProject();
    void waitForPreRead();
    void waitForStatusRegisters();
    int registerWord(int address) const;
    void writeRegisters(int address, const QByteArray &bytes, int count);
    void writeWord(int address, int value);
    // The supervisor's messages (MainWindowSupervisor.cpp).
    int saverScreenId() const;
    // 0 quit, 1 power off, 2 reboot, 3 reboot the IoT module; asks first.
    void quitWithConfirmation(int mode);
    // Panel settings: saver and backlight minutes (clamped, kept, sent),
    // network addresses, the scenes shown repainted after a style change.
    void setWaitTime(const QString &arguments, const QString &key, const char *message);
    void setNetworkAddress(const QString &arguments, bool secondPort);
    void repaintShownScenes();
    // The language name of a SetLanguage argument; empty when none applies.
    QString languageOf(const QString &arguments) const;
    // The end of the program (0 quit, 1 power off, 2 reboot), not asked.
    void quitProgram(int mode);
    // Enabled connections are read at start: IoT boards restart the
    // runtime, the others reboot, without asking.
    void rebootWithoutConfirmation();
    void showSaverScreen(int saverId);
    void leaveSaverScreen(int saverId);
    void readerData(const QByteArray &payload);
    void readerLogon(const QString &data);
    void sendIotValues();
    // The supervisor's messages for the IoT module; false for any other.
    bool handleIotMessage(const QString &name);
    bool adaptiveScaling() const;
    QString knownLanguageOrFirst(const QString &language) const;
    QString firstLanguage() const;
    void installFallbackCatalogue(const QString &language);

    void stopThreads();
    void deleteRelays();
    void deleteScenes();
    static void releaseSharedObjects();

    QString m_projectPath;
    QString m_projectName;
    QString m_resourcePath;
    int m_startScreenId;
    bool m_scaleToDisplay;
    bool m_softKeyboard;
    bool m_resourceRegistered = false;
    bool m_projectDamaged = false;
    QSize m_screenSize { 800, 480 };
    QSize m_projectScreenSize { 800, 480 };
    int m_rotation = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    QString m_startLanguage;
    QString m_startStyle;
    ProjectSettings m_project;

    QHash<int, JobObj *> m_jobRelays;
    QHash<int, KeyObj *> m_keyRelays;
    QHash<int, TagObj *> m_tagRelays;
    QHash<int, AnalogObj *> m_analogRelays;
    QHash<int, DiscreteObj *> m_discreteRelays;
    QHash<int, DataLogObj *> m_dataLogRelays;
    QHash<int, AlarmLogObj *> m_alarmLogRelays;

    std::array<VelScriptEngine *, kScriptEngines> m_engines {};
    std::array<ScriptThread *, kScriptEngines> m_scriptThreads {};
    // The script threads' calls into the tag service: closed and drained by
    // the teardown before the service goes.
    std::shared_ptr<ScriptCallGate> m_scriptCalls;
    TimerThread *m_timer100 = nullptr;
    TimerThread *m_timer250 = nullptr;
    TimerThread *m_timer1000 = nullptr;
    TimerThread *m_timer20000 = nullptr;

    AlarmManager *m_alarmManager = nullptr;
    OperationRecordThread *m_operationRecordThread = nullptr;
    MQTTManager *m_mqttManager = nullptr;
    MQTTThread *m_mqttThread = nullptr;
    RemoteDBManager *m_remoteDBManager = nullptr;
    RemoteDBThread *m_remoteDBThread = nullptr;
    SendEmailThread *m_mailThread = nullptr;
    PacketCapture *m_packetCapture = nullptr;
    FingerprintDriverThread *m_fingerprintThread = nullptr;
    InputContext *m_inputContext = nullptr;

    QMap<int, int> m_usbReaderTags;       // reader device 1..3 -> tag receiving its data
    QList<bool> m_readerLogonFlags;       // readers 1..3

    QWidget *m_mainContainer = nullptr;
    ScreenView *m_mainView = nullptr;
    QLabel *m_oldScreenLabel = nullptr;
    QLabel *m_newScreenLabel = nullptr;
    ScreenDialog *m_popupDialog = nullptr;
    QHash<int, ScreenDialog *> m_popupDialogs;              // own dialogs of non-modal popups
    QHash<int, QPointer<ScreenScene>> m_popupDialogScenes;  // the scene last given to each
    // Guards the screen tables and the script wrappers: the loader writes in
    // the GUI thread while script threads look items up.
    mutable QReadWriteLock m_screenTablesLock;
    QHash<QPair<int, QScriptEngine *>, QScriptValue> m_scriptItemWrappers;
    QHash<QPair<int, QScriptEngine *>, QScriptValue> m_scriptScreenWrappers;
    int m_animationKind = 0;
    QHash<int, QParallelAnimationGroup *> m_animationGroups;
    QTimeLine *m_spinTimeLine = nullptr;
    QList<QWidget *> m_customWidgets;
    QMap<int, ScreenScene *> m_loadedScenes;
    QHash<int, bool> m_loadedScreenFlags;
    QHash<int, QGraphicsItem *> m_itemsById;
    QHash<int, QList<QGraphicsItem *>> m_templateItems;
    QHash<int, QList<EmbedScreenView *>> m_embeddedViews;
    QHash<QObject *, QList<QSignalMapper *>> m_signalMappers;
    QHash<int, QPointer<ReportView>> m_reportViews;
    // The last history query of a report: its number, SQL text and titles.
    int m_reportQueryNumber = 0;
    QString m_reportHistorySql;
    QString m_reportHistoryHeader;
    PolledItems m_polled;
    QStringList m_boundTagIdProperties;
    QStringList m_stateTagIdProperties;
    std::unique_ptr<TagBindings> m_tagBindings;
    DisplayScaling m_displayScaling;
    ShownFontFamily m_shownFontFamily;
    bool m_hasScreenButtons = false;
    QList<int> m_screenHistory;
    QPixmap m_oldScreenPixmap;
    QTranslator *m_translator = nullptr;
    // The project's first language, asked last: a text another language
    // leaves out shows as the project wrote it, never blank.
    QTranslator *m_fallbackTranslator = nullptr;
    // The runtime's own texts, below the project's catalogue.
    RuntimeCatalogue *m_runtimeCatalogue = nullptr;
    QString m_currentLanguage;
    // The chosen start language is saved off the GUI thread: the save waits for the disk.
    std::unique_ptr<RuntimeIniWriter> m_iniWriter;
    QString m_currentStyleFile;           // "<name>.css" or "original.css"
    int m_currentScreenId = -1;
    int m_screenBeforeSaver = -1;
    SaverView *m_saverView = nullptr;     // made at the first saver screen, kept
    int m_alarmPopupScreenId = -1;
    std::unique_ptr<ScriptLibrary> m_scriptLibrary;
    // Carries other threads' calls into the GUI thread; closed when the
    // teardown begins: no script waits on the GUI thread after it.
    const std::unique_ptr<GuiCallRoad> m_guiRoad;
};

#endif
