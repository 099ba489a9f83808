#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "PrinterStatus.h"
#include "ProjectSettings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <array>

class AlarmLogObj;
class AlarmManager;
class AnalogObj;
class DataLogObj;
class DiscreteObj;
class FingerprintDriverThread;
class InputContext;
class JobObj;
class KeyObj;
class MQTTManager;
class MQTTThread;
class OperationRecordThread;
class QGraphicsItem;
class QLabel;
class RemoteDBManager;
class RemoteDBThread;
class ScreenDialog;
class ScreenScene;
class ScreenView;
class ScriptThread;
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
// The screens themselves are not built yet: a screen is an empty scene of
// the screen size (loadScreens), shown by showScreen.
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
    ScreenView *mainView() const { return m_mainView; }
    ScriptThread *scriptThread(int index) const;
    bool timersRunning() const;

    void loadScreens(int screenId);
    void showScreen(ScreenView *view, ScreenScene *scene, int screenId, bool emitEarly, bool pushHistory,
                    bool notifyScenes);
    bool isAlarmPopupEmpty(int screenId) const;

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

private slots:
    void slot_startup();
    void slot_alarmViewAutoShow(int screenId);
    void slot_userChanged();
    void slot_popUpCustomUserDialog();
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

private:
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
    QHash<int, QList<QGraphicsItem *>> m_templateItems;
    int m_currentScreenId = -1;
    int m_screenBeforeSaver = -1;
    int m_alarmPopupScreenId = -1;
};

#endif
