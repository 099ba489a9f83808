#include "MainWindow.h"

#include "AlarmLogObj.h"
#include "AlarmManager.h"
#include "AlarmView.h"
#include "AnalogObj.h"
#include "BitButton.h"
#include "CommInterFace.h"
#include "ButtonItem.h"
#include "CalendarLineEdit.h"
#include "DataExportThread.h"
#include "DamagedProject.h"
#include "DataLogObj.h"
#include "DiscreteObj.h"
#include "FingerprintDriverThread.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "IOTFunCode.h"
#include "IOTProtocol.h"
#include "UdpServer.h"
#include "InputContext.h"
#include "JobObj.h"
#include "KeyObj.h"
#include "LedClock.h"
#include "LineEditItem.h"
#include "MQTTManager.h"
#include "MQTTThread.h"
#include "OperationRecordThread.h"
#include "PacketCapture.h"
#include "PanelDebug.h"
#include "PluginManager.h"
#include "PrintDriverThread.h"
#include "PrinterServer.h"
#include "ProgressBarItem.h"
#include "PushButtonItem.h"
#include "RegAddr.h"
#include "RemoteDBManager.h"
#include "RemoteDBThread.h"
#include "SendEmailThread.h"
#include "ResourceFileValidator.h"
#include "ReportManage.h"
#include "RuntimeIni.h"
#include "RuntimeIniWriter.h"
#include "ScreenDialog.h"
#include "ScreenFit.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "GuiCallRoad.h"
#include "ScriptCallGate.h"
#include "ScriptLibrary.h"
#include "ScriptThread.h"
#include "SymbolicIOField.h"
#include "TableItem.h"
#include "TagBindings.h"
#include "TagObj.h"
#include "TcpClient.h"
#include "TextField.h"
#include "ThreadDisposal.h"
#include "TimerThread.h"
#include "UserModel.h"
#include "FileSync.h"
#include "UtilsHelper.h"
#include "VelApplication.h"
#include "VelScriptEngine.h"
#include "WordButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGraphicsItem>
#include <QLabel>
#include <QPixmapCache>
#include <QResource>
#include <QScriptEngine>
#include <QSqlDatabase>
#include <QSqlError>
#include <QWriteLocker>

#include <atomic>
#include <memory>

namespace {

constexpr int kPixmapCacheKb = 5120;
constexpr int kThreadWaitMs = 10000;
constexpr int kPreReadRounds = 2002;
constexpr int kPreReadStepMs = 20;
constexpr int kStatusStartWaitMs = 2000;
constexpr int kRegisterStatusStartMark = 9150;   // the system version text of the status thread's first pass
constexpr char kAlarmTableConnection[] = "connection-servoalarmtable";

// Stops a thread the way the teardown does: quit, wait a bounded time, and
// delete it only once it ended. A thread still running is kept (deleting it
// would abort the program) and goes once it ends; the caller keeps what that
// thread still uses. Returns true when the thread ended.
bool quitAndDispose(QThread *thread)
{
    if (!thread)
        return true;
    thread->quit();
    thread->wait(kThreadWaitMs);
    return ThreadDisposal::dispose(thread);
}

template <typename Thread>
bool quitAndDelete(Thread *&thread)
{
    const bool ended = quitAndDispose(thread);
    thread = nullptr;
    return ended;
}

// An object living in a thread that was kept: deleted in that thread as it ends.
void deleteAtEndOf(QThread *thread, QObject *object)
{
    // The thread may end between the connection and the check below: its
    // own call and ours must not both delete.
    const auto claimed = std::make_shared<std::atomic<bool>>(false);
    const auto deleteOnce = [object, claimed] {
        if (!claimed->exchange(true))
            delete object;
    };
    QObject::connect(thread, &QThread::finished, object, deleteOnce, Qt::DirectConnection);
    // Finished before the connection: isFinished() is true already while Qt
    // still ends the thread (after finished()), so its end is waited for.
    if (thread->isFinished() && thread->wait(kThreadWaitMs))
        deleteOnce();
}

} // namespace

MainWindow::MainWindow(const QString &projectPath, const QString &projectName, int startScreenId,
                       bool adaptiveResolution, bool softKeyboard, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::FramelessWindowHint)
    , m_projectPath(projectPath)
    , m_projectName(projectName)
    , m_resourcePath(projectPath + QStringLiteral("/runtime.bin"))
    , m_startScreenId(startScreenId)
    , m_scaleToDisplay(adaptiveResolution)
    , m_softKeyboard(softKeyboard)
    , m_iniWriter(std::make_unique<RuntimeIniWriter>(projectPath))
    , m_guiRoad(std::make_unique<GuiCallRoad>())
{
    VelApplication::setSoftKeyboardEnabled(softKeyboard);
    HMIMetaInfo::setMainWidget(this);
    // Dialogs, pickers and lists stay on the panel's screen.
    ScreenFit::install(this);
    setWindowTitle(QStringLiteral("PanelRuntime"));
    initTagIdPropertyLists();

    TcpClient *channel = TcpClient::instance();
    connect(channel, &TcpClient::received, this, &MainWindow::slot_receivedPanelAutoStartMessage);
    connect(channel, &TcpClient::connected, this, &MainWindow::slot_panelAutostartConnected);
    connect(channel, &TcpClient::connected, this, &MainWindow::slot_startup);

    HMIMetaInfo::setPreReadFinished(false);
    QPixmapCache::setCacheLimit(kPixmapCacheKb);
    QString refusal;
    m_resourceRegistered = ResourceFileValidator::registerChecked(m_resourcePath, QString(), &refusal);
    if (!m_resourceRegistered)
        PANEL_WARNING << "cannot register the project resource" << m_resourcePath << refusal;
    readLogMd5();
    createScriptEngines();
    createDBConnection(m_projectPath + QStringLiteral("/runtime.db"));
    createAlarmTableDBConnection(m_projectPath + QStringLiteral("/alarmtable.db"));
    createTimers();
    // The project's own fonts first: the families its screens and languages
    // name are then known when they are read.
    const QDir fonts(m_projectPath + QStringLiteral("/fonts"));
    for (const QString &file : fonts.entryList({ QStringLiteral("*.ttf") }, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    m_shownFontFamily = ShownFontFamily::fromApplication();
    init();
    m_displayScaling = DisplayScaling(adaptiveScaling(), m_scaleX, m_scaleY);

    UtilsHelper::Init();
    UtilsHelper::StopBeeper();
    readBoardSettings();
    createFingerprintReader();
    createViews();
    TcpClient::instance()->sendMessage(QStringLiteral("hide_dlgLoader"), QByteArray());
    readTextGraphData();

    if (m_project.screenIds.isEmpty()) {
        // Nothing of the project can be shown: the tag service, which starts
        // polling when it is created, stops again.
        HMIService::stop();
        m_projectDamaged = true;
        PANEL_WARNING << "project" << m_projectPath << "has no screen to show";
        DamagedProject::notify(this);
        return;
    }
    startProject();
}

void MainWindow::createScriptEngines()
{
    m_scriptLibrary.reset(new ScriptLibrary);
    m_scriptCalls = std::make_shared<ScriptCallGate>();
    for (int i = 0; i < kScriptEngines; ++i) {
        auto *engine = new VelScriptEngine;
        m_scriptThreads[size_t(i)] = new ScriptThread(engine, i, this);
        m_scriptThreads[size_t(i)]->setCallGate(m_scriptCalls);
        engine->globalObject().setProperty(QStringLiteral("Panelruntime"), engine->newQObject(this, QScriptEngine::QtOwnership,
                                          QScriptEngine::ExcludeSuperClassContents | QScriptEngine::ExcludeChildObjects));
        if (i == 0)
            VelScriptEngine::setMainEngine(engine);
        engine->moveToThread(m_scriptThreads[size_t(i)]);
        m_engines[size_t(i)] = engine;
    }
}

void MainWindow::createTimers()
{
    m_timer100 = new TimerThread(100, true, this);
    m_timer250 = new TimerThread(250, true, this);
    m_timer1000 = new TimerThread(1000, true, this);
    m_timer20000 = new TimerThread(20000, true, this);
}

void MainWindow::readBoardSettings()
{
    const auto ini = RuntimeIni::open(m_projectPath);
    UtilsHelper::SetBacklight(ini->value(QStringLiteral("BlackLight"), 90).toInt());
    UtilsHelper::SetVolume(ini->value(QStringLiteral("Volume"), 90).toInt());
    if (!ini->value(QStringLiteral("PrintSettings/SetUsbConnectOpen"), false).toBool())
        return;
    for (int n = 1; n <= 3; ++n) {
        if (ini->value(QStringLiteral("PrintSettings/Device%1State").arg(n), false).toBool())
            m_usbReaderTags.insert(n, ini->value(QStringLiteral("PrintSettings/Device%1TagId").arg(n), QStringLiteral("0")).toInt());
    }
    for (int n = 1; n <= 3; ++n)
        m_readerLogonFlags.append(ini->value(QStringLiteral("PrintSettings/OpenLogon%1").arg(n), false).toBool());
}

void MainWindow::createFingerprintReader()
{
    const auto ini = RuntimeIni::open(m_projectPath);
    if (!ini->value(QStringLiteral("PrintSettings/FingerprintConnectOpen"), false).toBool())
        return;
    const int device = ini->value(QStringLiteral("PrintSettings/Fingerprintdevice"), QStringLiteral("0")).toInt();
    // Without a parent: the object moves into the thread it runs.
    m_fingerprintThread = new FingerprintDriverThread(device);
    connect(m_fingerprintThread, &FingerprintDriverThread::FingerprintDriverLogon, this,
            &MainWindow::slot_fingerprintLogon);
    connect(m_fingerprintThread, &FingerprintDriverThread::FingerprintRegister, this,
            &MainWindow::signal_FingerprintInfo);
    m_fingerprintThread->startDriver();
}

void MainWindow::createViews()
{
    m_mainContainer = new QWidget(this);
    m_mainView = new ScreenView(m_mainContainer);
    m_oldScreenLabel = new QLabel(m_mainContainer);
    m_newScreenLabel = new QLabel(m_mainContainer);
    m_oldScreenLabel->hide();
    m_newScreenLabel->hide();
    m_popupDialog = new ScreenDialog(HMIMetaInfo::mainWidget());
    m_popupDialog->setModal(true);   // the one dialog of every modal popup
    m_popupDialog->hide();
}

void MainWindow::startProject()
{
    if (!m_startStyle.isEmpty())
        SetStyle(m_startStyle);
    const int firstId = m_project.screenIds.first();
    if (m_startScreenId == -1)
        m_startScreenId = firstId;
    if (m_startScreenId != firstId)
        loadScreens(firstId);
    if (!isScreenLoaded(m_startScreenId))
        loadScreens(m_startScreenId);
    writeWord(kRegisterStartScreen, m_startScreenId);
    for (int id : m_project.popupScreenIds) {
        if (!isScreenLoaded(id))
            loadScreens(id);
    }
    showScreen(m_mainView, m_loadedScenes.value(m_startScreenId), m_startScreenId, true, true, true);
    resize(m_screenSize);
    m_mainContainer->resize(m_screenSize);
    m_mainView->resize(m_screenSize);

    // Null when the keyboard plug-in is not loaded (QT_IM_MODULE names another or none).
    m_inputContext = InputContext::instance();
    if (m_inputContext) {
        m_inputContext->setMainWidget(m_mainView);
        const int deviceType = HMIMetaInfo::deviceType();
        if (deviceType == 4 || deviceType == 16)
            m_inputContext->setSmallStyle();
    }
    qApp->installEventFilter(this);
    if (HMIMetaInfo::isSetUserLogonScreen() && HMIMetaInfo::UserLogonScreenId() != -1)
        userModel()->setCustomLogonDialog(true);
    connectRunningProject();

    m_timer20000->startThread();
    m_timer1000->startThread();
    m_timer250->startThread();
    m_timer100->startThread();
    if (HMIService *service = HMIService::getHMIService()) {
        service->startRuntimeServer();
        waitForStatusRegisters();
        if (CommInterFace *face = service->commInterFace())
            face->startAllConnections();
    }
    waitForPreRead();
}

void MainWindow::connectRunningProject()
{
    connect(userModel(), &UserModel::userChanged, this, &MainWindow::slot_userChanged, Qt::QueuedConnection);
    connect(userModel(), &UserModel::signal_popUpCustomDialog, this, &MainWindow::slot_popUpCustomUserDialog,
            Qt::QueuedConnection);
    connect(this, &MainWindow::screenAnimation, this, &MainWindow::slot_sceneChangedAnimation);
    connect(m_timer100, &TimerThread::timeout, this, &MainWindow::slot_timeout100, Qt::QueuedConnection);
    connect(m_timer250, &TimerThread::timeout, this, &MainWindow::slot_timeout250, Qt::QueuedConnection);
    connect(m_timer1000, &TimerThread::timeout, this, &MainWindow::slot_timeout1000, Qt::QueuedConnection);
    connect(m_timer20000, &TimerThread::timeout, this, &MainWindow::slot_timeout10s, Qt::QueuedConnection);
    for (VelScriptEngine *engine : m_engines)
        connect(engine, &VelScriptEngine::handleErrorMessage, this, &MainWindow::slot_handleScriptErrorMessage,
                Qt::QueuedConnection);
    connect(m_popupDialog, &QDialog::finished, this, &MainWindow::slot_popupFinished);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::slot_aboutToQuit);
    if (HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType())) {
        connect(IOTProtocol::instance(), &IOTProtocol::signal_filterCmd, IOTFunCode::instance(),
                &IOTFunCode::slot_HandlerCmd);
        // The module's settings travel with the project; a project without
        // them leaves the board's own in place.
        if (UtilsHelper::installFromProject(UtilsHelper::boardPath(QStringLiteral("/home/velantra/default/iot.ini")),
                                            UtilsHelper::boardPath(QStringLiteral("/etc/iot.ini"))))
            FileSync::syncFile(UtilsHelper::boardPath(QStringLiteral("/etc/iot.ini")));
        QFile ntp(UtilsHelper::boardPath(QStringLiteral("/tmp/NTP")));
        ntp.open(QIODevice::WriteOnly | QIODevice::Append);
    }
}

// The runtime server's status thread fills the system registers once when it
// starts, among them 9162, which the runtime itself fills with the project
// version once the supervisor is connected: the thread's pass comes first.
void MainWindow::waitForStatusRegisters()
{
    QElapsedTimer waited;
    waited.start();
    while (registerWord(kRegisterStatusStartMark) == 0 && waited.elapsed() < kStatusStartWaitMs)
        UtilsHelper::sleep(2);
}

int MainWindow::registerWord(int address) const
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return 0;
    RegAddr addr;
    addr.address = address;
    qint16 word = 0;
    service->readInternalRegisters(addr, &word, int(sizeof word));
    return word;
}

void MainWindow::waitForPreRead()
{
    if (!HMIService::getHMIService())
        return;
    for (int round = 0; round < kPreReadRounds; ++round) {
        if (HMIMetaInfo::preReadType() != 1 || HMIMetaInfo::preReadStartPageReady())
            return;
        if (registerWord(kRegisterPreReadDone) == 1)
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, kPreReadStepMs);
        UtilsHelper::sleep(kPreReadStepMs);
    }
    PANEL_WARNING << "the start page's pre-read did not finish";
}

void MainWindow::writeRegisters(int address, const QByteArray &bytes, int count)
{
    HMIService *service = HMIService::getHMIService();
    if (!service)
        return;
    RegAddr addr;
    addr.area = 1;
    addr.address = address;
    addr.bit = -1;
    addr.count = count;
    service->writeInternalRegisters(addr, bytes.constData(), bytes.size(), true);
}

void MainWindow::writeWord(int address, int value)
{
    // The low 16 bits, in the memory's own (the processor's) byte order.
    const qint16 word = qint16(value);
    writeRegisters(address, QByteArray(reinterpret_cast<const char *>(&word), sizeof word), 1);
}

ScriptThread *MainWindow::scriptThread(int index) const
{
    return index >= 0 && index < kScriptEngines ? m_scriptThreads[size_t(index)] : nullptr;
}

bool MainWindow::timersRunning() const
{
    for (const TimerThread *timer : { m_timer100, m_timer250, m_timer1000, m_timer20000 }) {
        if (timer && timer->isTimerActive())
            return true;
    }
    return false;
}

// ---- screens ----------------------------------------------------------------------

// ---- databases ----------------------------------------------------------------

bool MainWindow::createDBConnection(const QString &file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(file);
    if (db.open())
        return true;
    PANEL_DEBUG << "cannot open" << file << db.lastError().text();
    return false;
}

bool MainWindow::createAlarmTableDBConnection(const QString &file)
{
    if (!QFile::exists(file))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kAlarmTableConnection));
    db.setDatabaseName(file);
    if (db.open())
        return true;
    PANEL_DEBUG << "cannot open" << file << db.lastError().text();
    return false;
}

void MainWindow::closeDBConnection(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

void MainWindow::closeDefaultDBConnection()
{
    closeDBConnection(QLatin1String(QSqlDatabase::defaultConnection));
}

// ---- teardown -------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

MainWindow::~MainWindow()
{
    // Scripts waiting for a GUI call return now, so their threads can stop;
    // a script calling into the window or the service from now on ends there.
    m_guiRoad->close();
    if (m_scriptCalls)
        m_scriptCalls->close();
    qApp->removeEventFilter(this);
    // Nothing the runtime started outlives it: the capture ends here, with
    // the window it reports to still whole.
    delete m_packetCapture;
    m_packetCapture = nullptr;
    // A serial print job stops within its bound (a long delay is not waited
    // out), while the service it writes its status to still stands.
    PrintDriverThread::releaseInstance();
    if (HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType())) {
        IOTFunCode::SetClean();
        // The link's receiving thread ends first: it hands frames to the codec.
        UdpServer::SetClear_s();
        IOTProtocol::SetClean_s();
    }
    // Script threads read connections and devices: they end before the
    // service deletes them.
    HMIService::markStopping();
    // A script thread kept past its stop may be inside a service call still.
    if (m_scriptCalls && !m_scriptCalls->drain(kThreadWaitMs))
        PANEL_WARNING << "a script still runs a tag service call after" << kThreadWaitMs << "ms";
    // The system-call thread runs this window's system functions: it ends
    // before the window's threads and the service go.
    if (HMIService *service = HMIService::getHMIService())
        service->stopSystemCallThread();
    stopThreads();
    HMIService::stop();
    while (!m_customWidgets.isEmpty())
        delete m_customWidgets.takeFirst();
    if (HMIService *service = HMIService::getHMIService()) {
        service->endLoggingThread();
        service->writeRetainTagData();
    }
    UserModel::releaseInstance();
    UtilsHelper::StopBeeper();
    closeDefaultDBConnection();
    closeDBConnection(QLatin1String(kAlarmTableConnection));
    HMIService::setClean();
    for (VelScriptEngine *&engine : m_engines) {
        delete engine;
        engine = nullptr;
    }
    delete m_mqttManager;
    m_mqttManager = nullptr;
    delete m_remoteDBManager;
    m_remoteDBManager = nullptr;
    if (m_resourceRegistered)
        QResource::unregisterResource(m_resourcePath);
    delete m_mainContainer;
    m_mainContainer = nullptr;
    deleteRelays();
    deleteScenes();
    for (TimerThread *timer : { m_timer100, m_timer250, m_timer1000, m_timer20000 })
        quitAndDispose(timer);
    LedClock::release();
    if (m_fingerprintThread) {
        m_fingerprintThread->stopDriver();
        delete m_fingerprintThread;
    }
    UtilsHelper::sync();
    QFontDatabase::removeAllApplicationFonts();
    releaseSharedObjects();
}

void MainWindow::stopThreads()
{
    for (size_t i = 0; i < m_scriptThreads.size(); ++i) {
        ScriptThread *thread = m_scriptThreads[i];
        if (thread && thread->isRunning())
            thread->stop();
        if (!quitAndDelete(m_scriptThreads[i]) && m_engines[i]) {
            // The engine still runs a script in the kept thread: it goes with
            // the thread, unless the script ended since the wait.
            if (thread->deleteEngineAtEnd() || !thread->wait(kThreadWaitMs))
                m_engines[i] = nullptr;
        }
    }
    // A send in progress is aborted within a second of stop().
    if (m_mailThread)
        m_mailThread->stop();
    quitAndDelete(m_mailThread);
    QThread *mqtt = m_mqttThread;
    if (!quitAndDelete(m_mqttThread) && m_mqttManager) {
        deleteAtEndOf(mqtt, m_mqttManager);
        m_mqttManager = nullptr;
    }
    QThread *remoteDB = m_remoteDBThread;
    if (!quitAndDelete(m_remoteDBThread) && m_remoteDBManager) {
        deleteAtEndOf(remoteDB, m_remoteDBManager);
        m_remoteDBManager = nullptr;
    }
    // The reports' thread reads tags through the service and fills the
    // reports' cells: it ends before either goes.
    ReportManage::deleteUpdateThread();
}

void MainWindow::deleteRelays()
{
    qDeleteAll(m_jobRelays);
    qDeleteAll(m_keyRelays);
    qDeleteAll(m_tagRelays);
    qDeleteAll(m_analogRelays);
    qDeleteAll(m_discreteRelays);
    qDeleteAll(m_dataLogRelays);
    qDeleteAll(m_alarmLogRelays);
    m_jobRelays.clear();
    m_keyRelays.clear();
    m_tagRelays.clear();
    m_analogRelays.clear();
    m_discreteRelays.clear();
    m_dataLogRelays.clear();
    m_alarmLogRelays.clear();
}

void MainWindow::deleteScenes()
{
    const QWriteLocker tables(&m_screenTablesLock);
    m_scriptItemWrappers.clear();
    m_scriptScreenWrappers.clear();
    m_itemsById.clear();
    // Groups own their members: every other item first, the groups last.
    QList<QGraphicsItem *> groups;
    for (const QList<QGraphicsItem *> &items : qAsConst(m_templateItems)) {
        for (QGraphicsItem *item : items) {
            if (item->type() == QGraphicsItemGroup::Type)
                groups.append(item);
            else
                delete item;
        }
    }
    qDeleteAll(groups);
    m_templateItems.clear();
    qDeleteAll(m_loadedScenes);
    m_loadedScenes.clear();
}

void MainWindow::releaseSharedObjects()
{
    ProgressBarItem::releaseSharedProgressBar();
    PushButtonItem::releaseSharedObjects();
    ButtonItem::releaseSharedObjects();
    SymbolicIOField::releaseSharedObjects();
    TextField::releaseSharedObjects();
    LineEditItem::releaseSharedObjects();
    TableItem::releaseStyleWidget();
    AlarmView::releaseStyleWidgets();
    TcpClient::setClean();
    CalendarLineEdit::releaseSharedObjects();
    QPixmapCache::clear();
    WordButton::releaseSharedObjects();
    BitButton::releaseSharedObjects();
    ScreenScene::clearItemTextKeys();
    PluginManager::destroy();
    UtilsHelper::Uninit();
    HMIMetaInfo::setClean();
    PrinterServer::releaseInstance();
    DataExportThread::releaseInstance();
    PrintDriverThread::releaseInstance();
}
