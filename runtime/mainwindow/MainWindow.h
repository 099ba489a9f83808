#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "DisplayScaling.h"
#include "OperationRecordItem.h"
#include "PolledItems.h"
#include "PrinterStatus.h"
#include "ProjectSettings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <array>
#include <memory>

class AlarmLogObj;
class AlarmManager;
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
class QGraphicsItem;
class QGraphicsScene;
class QLabel;
class QSignalMapper;
class QTranslator;
class RemoteDBManager;
class RemoteDBThread;
class ReportView;
class ScreenDialog;
class ScreenScene;
class ScreenView;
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
    const QHash<int, QList<QGraphicsItem *>> &templateItems() const { return m_templateItems; }
    QList<EmbedScreenView *> embeddedViews(int screenId) const { return m_embeddedViews.value(screenId); }
    QList<QSignalMapper *> signalMappers(QObject *sender) const { return m_signalMappers.value(sender); }
    ReportView *reportView(int reportId) const { return m_reportViews.value(reportId); }
    const PolledItems &polledItems() const { return m_polled; }
    QList<QWidget *> customWidgets() const { return m_customWidgets; }
    const QStringList &boundTagIdProperties() const { return m_boundTagIdProperties; }
    const QStringList &stateTagIdProperties() const { return m_stateTagIdProperties; }
    const QList<int> &screenHistory() const { return m_screenHistory; }
    bool hasScreenButtons() const { return m_hasScreenButtons; }
    QWidget *mainContainer() const { return m_mainContainer; }
    ScreenView *mainView() const { return m_mainView; }
    ScreenDialog *popupDialog() const { return m_popupDialog; }
    ScriptThread *scriptThread(int index) const;
    bool timersRunning() const;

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
    // The number of a system-function argument ("12", or "12%1" for a tag reference).
    static int argumentNumber(const QString &text);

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
    void Logon(const QString &arguments);
    void slot_printerStatusChanged(PRINTER_STATUS status);
    void slot_operationRecord(const OperationRecordItem &record);

    // Screen switching.
    // Alarm-buffer functions (the argument is unused; none while no alarm manager exists).
    void ClearAlarmBuffer(const QString &argument = QString());
    void ClearActionedAlarmBuffer(const QString &argument = QString());
    void ClearResetedAlarmBuffer(const QString &argument = QString());
    void ClickResetedAlarmBuffer(const QString &argument = QString());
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
    void slot_aboutToQuit();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class ScreenLoader;

    // Switching: the activation core and the steps of showScreen.
    enum class ScreenSource { Id, TagValue, LogonScreen };
    void activateScreen(int screenId, ScreenSource source, bool showPopup);
    void writeCurrentScreenRegister();
    void moveTemplateItemsInto(ScreenScene *scene);
    void focusFirstItem(ScreenScene *scene);
    // Hooks of steps not built yet: item activation and rights (scene
    // passes), embedded screens, alarm-view refreshes.
    void switchScreenItemsActive(int leftScreenId, int shownScreenId);
    void applyAuthorizedVisibility(ScreenScene *scene);
    void activateEmbeddedScreens(int screenId);
    void refreshAlarmViews(ScreenScene *scene);
    // Steps the alarm bars of shown screens (the 250 ms tick).
    void tickAlarmBars();
    void retranslateScenes();
    void init();
    bool readProjectSettings();
    void applySettingsBlock();
    void applyAdaptiveResolution();
    void startScriptThreads();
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
    bool adaptiveScaling() const;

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
    FingerprintDriverThread *m_fingerprintThread = nullptr;
    InputContext *m_inputContext = nullptr;

    QMap<int, int> m_usbReaderTags;       // reader device 1..3 -> tag receiving its data
    QList<bool> m_readerLogonFlags;       // readers 1..3

    QWidget *m_mainContainer = nullptr;
    ScreenView *m_mainView = nullptr;
    QLabel *m_oldScreenLabel = nullptr;
    QLabel *m_newScreenLabel = nullptr;
    ScreenDialog *m_popupDialog = nullptr;
    QList<QWidget *> m_customWidgets;
    QMap<int, ScreenScene *> m_loadedScenes;
    QHash<int, bool> m_loadedScreenFlags;
    QHash<int, QGraphicsItem *> m_itemsById;
    QHash<int, QList<QGraphicsItem *>> m_templateItems;
    QHash<int, QList<EmbedScreenView *>> m_embeddedViews;
    QHash<QObject *, QList<QSignalMapper *>> m_signalMappers;
    QHash<int, ReportView *> m_reportViews;
    PolledItems m_polled;
    QStringList m_boundTagIdProperties;
    QStringList m_stateTagIdProperties;
    std::unique_ptr<TagBindings> m_tagBindings;
    DisplayScaling m_displayScaling;
    bool m_hasScreenButtons = false;
    QList<int> m_screenHistory;
    QPixmap m_oldScreenPixmap;
    QTranslator *m_translator = nullptr;
    QString m_currentLanguage;
    int m_currentScreenId = -1;
    int m_screenBeforeSaver = -1;
    int m_alarmPopupScreenId = -1;
};

#endif
