/*
 * Brings the runtime up from the project's resources in one fixed sequence. The project file is
 * read into m_project, its settings block fills HMIMetaInfo and the window's members, and these
 * decide screen size, scaling and fonts. Relay objects, one per project object id, are then
 * created as the signal ends that events are wired to. The alarm manager, tag service and other
 * managers follow, with the MQTT and remote database managers moved to threads of their own.
 * Signals are wired last, when both ends exist.
 */
#include "MainWindow.h"

#include "AlarmLogObj.h"
#include "AlarmManager.h"
#include "AnalogObj.h"
#include "DataLogObj.h"
#include "DiscreteObj.h"
#include "EventWiring.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "HotKeyRecord.h"
#include "IOTTagTable.h"
#include "JobObj.h"
#include "KeyObj.h"
#include "MQTTManager.h"
#include "MQTTPublishNotice.h"
#include "MQTTThread.h"
#include "OperationRecordThread.h"
#include "PanelDebug.h"
#include "PieManager.h"
#include "RecipeManager.h"
#include "RemoteDBManager.h"
#include "RemoteDBThread.h"
#include "ReportManage.h"
#include "RuntimeIni.h"
#include "Scheduler.h"
#include "ScreenSizeTable.h"
#include "ScriptThread.h"
#include "TagObj.h"
#include "TextGraphLibrary.h"
#include "TimerThread.h"
#include "TrendManager.h"
#include "UserModel.h"
#include "XyManager.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSize>

namespace {

// Device types whose screens are stretched to the display. adaptiveScaling() compares the current
// type with these; a device outside the list keeps the screen size the table gave it.
constexpr int kAdaptiveDeviceTypes[] = { 5, 9, 13 };

// A resource that cannot be opened gives an empty array, so callers cannot tell a missing file
// from an empty one and hand both on to their parsers.
QByteArray readResource(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Fills one relay table from a list of ids. The parent owns the relays, and the table holds plain
// pointers for lookup. For an id not yet in the table value() gives null, and deleting null does
// nothing.
template <typename Relay>
void createRelays(const QList<int> &ids, QHash<int, Relay *> &relays, QObject *parent)
{
    for (int id : ids) {
        delete relays.value(id);   // a repeated id replaces the entry
        relays.insert(id, new Relay(parent));
    }
}

} // namespace

// The order matters: the settings block needs the project, the screen size needs the device type
// and rotation, and the font scaling needs the factors from applyAdaptiveResolution(). If the
// project file cannot be opened, nothing below is created.
void MainWindow::init()
{
    if (!readProjectSettings())
        return;
    applySettingsBlock();
    if (HMIMetaInfo::hasHotkey(HMIMetaInfo::deviceType()))
        readKeyData();
    // Takes the device type, rotation and project size that applySettingsBlock() has just stored;
    // run earlier, it would see their previous values.
    m_screenSize = ScreenSizeTable::screenSize(HMIMetaInfo::deviceType(), m_rotation, m_projectScreenSize);
    applyAdaptiveResolution();
    startScriptThreads();
    scaleLanguageFonts();
    HMIMetaInfo::setI18ns(m_project.languageCodes.values());
    // Empty when the settings block had no StartLanguage entry; then no catalogue is installed
    // here.
    if (!m_startLanguage.isEmpty())
        SetLanguage(m_startLanguage);
    createRelays();

    // Created before the tag service, which takes the manager as an argument.
    m_alarmManager = new AlarmManager(this);
    m_alarmManager->loadAlarmConfig(m_project.alarmConfig);
    m_alarmManager->createAlarmModels(m_project.alarmViewConfig);
    m_alarmManager->setSystemAlarmEnableMap(m_project.alarmEnable);
    // Before the tag service: the link's tags are read whatever screen shows.
    m_remoteDBManager = new RemoteDBManager;
    HMIService::createHMIService(false, m_projectPath, this, m_alarmManager, alwaysActiveTagIds(),
                                 m_project.screenTagIds);
    m_operationRecordThread = new OperationRecordThread(this);
    m_operationRecordThread->start(QThread::InheritPriority);
    createManagers();
    connectScheduler();
    if (TrendManager *trends = TrendManager::instance())
        connect(m_timer100, &TimerThread::timeout, trends, &TrendManager::slot_update);

    // Relays are looked up through relayOf() by kind and id, so the relay tables must be filled
    // before this call.
    EventWiring::wire(
        m_project.events, [this](int kind, int id) { return relayOf(kind, id); }, this);
    connect(m_alarmManager, &AlarmManager::activate, this, &MainWindow::slot_activate);
    connect(m_alarmManager, &AlarmManager::deactivate, this, &MainWindow::slot_deactivate);
    connect(m_alarmManager, &AlarmManager::acknowledge, this, &MainWindow::slot_acknowledge);
}

// Joins the project's own list with the IoT and remote database tags, leaving out repeats and
// keeping the order: project ids 3, 7 and IoT ids 7, 9 give 3, 7, 9.
QList<int> MainWindow::alwaysActiveTagIds() const
{
    QList<int> ids = m_project.alwaysActiveTagIds;
    // The IoT module reads and subscribes to the IoT tags whatever screen
    // shows: they are polled on every screen, never stale or "#####" while
    // their controller answers.
    if (HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType())) {
        for (int id : IOTTagTable::projectTagIds()) {
            if (!ids.contains(id))
                ids.append(id);
        }
    }
    // The manager must exist by now for its tags to join the list, which is why init() creates it
    // ahead of createManagers().
    if (m_remoteDBManager) {
        for (int id : m_remoteDBManager->readTagIds()) {
            if (!ids.contains(id))
                ids.append(id);
        }
    }
    return ids;
}

// False means the file could not be opened, and init() stops. A damaged file still gives true:
// m_project keeps what was read before the damage, and the start goes on with it.
bool MainWindow::readProjectSettings()
{
    QFile file(QStringLiteral(":/0.sr"));
    if (!file.open(QIODevice::ReadOnly)) {
        PANEL_DEBUG << "cannot read :/0.sr, error" << file.error();
        return false;
    }
    QString where;
    if (!ProjectSettingsFile::read(file.readAll(), &m_project, &where))
        PANEL_WARNING << ":/0.sr is damaged at the" << where << "- starting with what was read before";
    return true;
}

// Entries are applied in the order stored, so a later one overrides an earlier one with the same
// target, as with Version and NewVersion. Unknown keys are passed over. The language tables of
// m_project must be loaded already, because the StartLanguage entry is checked against them.
void MainWindow::applySettingsBlock()
{
    for (const auto &entry : qAsConst(m_project.settings)) {
        const QString &key = entry.first;
        const QVariant &value = entry.second;
        if (key == QLatin1String("Version")) {
            const ShortVersionInfo version = ShortVersionInfo::fromVariant(value);
            // Tools of that version wrote it there by mistake; "NewVersion" holds theirs.
            if (value.userType() != QMetaType::ULongLong || version != VERSION_0_9_0_9)
                HMIMetaInfo::setProjectVersion(version);
        } else if (key == QLatin1String("NewVersion")) {
            HMIMetaInfo::setProjectVersion(ShortVersionInfo::fromVariant(value));
        } else if (key == QLatin1String("DeviceType")) {
            HMIMetaInfo::setDeviceType(value.toInt());
        } else if (key == QLatin1String("IsRotate")) {
            m_rotation = value.toInt();
            HMIMetaInfo::setRotateX(m_rotation);
        } else if (key == QLatin1String("ScreenSize")) {
            // m_projectScreenSize keeps the size from the project even when HMIMetaInfo is given
            // the display's size; init() needs the former to look up the unscaled screen size.
            m_projectScreenSize = value.toSize();
            const QScreen *screen = QGuiApplication::primaryScreen();
            HMIMetaInfo::setScreenSize(m_scaleToDisplay && screen ? screen->geometry().size() : m_projectScreenSize);
        } else if (key == QLatin1String("StartLanguage")) {
            // The entry's own value is not used. The language comes from runtime.ini, where
            // SetLanguage() saves the last choice under the same key.
            m_startLanguage = knownLanguageOrFirst(
                RuntimeIni::open(m_projectPath)->value(QStringLiteral("StartLanguage")).toString());
        } else if (key == QLatin1String("StartStyle")) {
            m_startStyle = value.toString();
        }
    }
}

// runtime.ini is written at run time and may be cut or garbled by a power
// loss: a language the project does not have would leave every text showing
// its key, so the project's first language stands in for it.
QString MainWindow::knownLanguageOrFirst(const QString &language) const
{
    // A language may be given by number or by name. A text such as "2" passes if the table has
    // number 2, and is returned as it stands for languageOf() to turn into a name. Otherwise a
    // font entry, a code entry or a catalogue file is enough.
    bool isNumber = false;
    const int number = language.toInt(&isNumber);
    const bool known = (isNumber && m_project.languageNumbers.contains(number))
        || m_project.languageFonts.contains(language) || m_project.languageCodes.contains(language)
        || (!language.isEmpty() && QFile::exists(QStringLiteral(":/images/%1.qm").arg(language)));
    if (known)
        return language;
    const QString first = firstLanguage();
    PANEL_WARNING << "start language" << language << "not in the project, using" << first;
    return first;
}

// The language the project numbers first: the one its texts are written in.
QString MainWindow::firstLanguage() const
{
    // The table is sorted by number, so first() is the name with the lowest number. Without
    // numbers the first name in key order is taken from the fonts, then from the codes; with no
    // tables the result is empty.
    if (!m_project.languageNumbers.isEmpty())
        return m_project.languageNumbers.first();
    if (!m_project.languageFonts.isEmpty())
        return m_project.languageFonts.firstKey();
    if (!m_project.languageCodes.isEmpty())
        return m_project.languageCodes.firstKey();
    return QString();
}

bool MainWindow::adaptiveScaling() const
{
    if (!m_scaleToDisplay)
        return false;
    const int deviceType = HMIMetaInfo::deviceType();
    for (int type : kAdaptiveDeviceTypes) {
        if (type == deviceType)
            return true;
    }
    return false;
}

// Computes the factors from screen size to display size. A screen of 800x480 on a display of
// 1024x600 gives 1.28 and 1.25. The empty-size check also keeps zero out of the divisions.
void MainWindow::applyAdaptiveResolution()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!adaptiveScaling() || !screen || m_screenSize.isEmpty())
        return;
    const QSize desktop = screen->geometry().size();
    m_scaleX = float(desktop.width()) / float(m_screenSize.width());
    m_scaleY = float(desktop.height()) / float(m_screenSize.height());
    // From here on the screen size is the display's. A second call would therefore compute factors
    // of 1.0 and lose the real ones.
    m_screenSize = desktop;
}

// A thread that already runs is left alone, so an engine listed twice is not started twice.
void MainWindow::startScriptThreads()
{
    for (int engine : qAsConst(m_project.scriptEngines)) {
        ScriptThread *thread = scriptThread(engine);
        if (thread && !thread->isRunning())
            thread->start(QThread::LowPriority);
    }
}

void MainWindow::scaleLanguageFonts()
{
    // The family is replaced on every device, so this loop comes before the early return that
    // skips scaling.
    for (QFont &font : m_project.languageFonts)
        font = m_shownFontFamily.shown(font);
    // Fonts keep their size if either factor is about 1.0, even when the other is not.
    if (!adaptiveScaling() || qFuzzyCompare(m_scaleX, 1.0f) || qFuzzyCompare(m_scaleY, 1.0f))
        return;
    for (QFont &font : m_project.languageFonts) {
        // Qt reports a pixel size of -1 for a font set in points, so each font is scaled in its
        // own unit. With a factor of 1.28, 20 pixels become 26 (25.6 rounded) and 12 points become
        // 15.36. The width factor serves for both directions. The result overwrites the font, so
        // another run would scale it again.
        if (font.pixelSize() == -1)
            font.setPointSizeF(font.pointSizeF() * double(m_scaleX));
        else
            font.setPixelSize(qRound(float(font.pixelSize()) * m_scaleX));
    }
}

void MainWindow::createRelays()
{
    ::createRelays(m_project.jobIds, m_jobRelays, this);
    ::createRelays(m_project.tagIds, m_tagRelays, this);
    ::createRelays(m_project.analogAlarmIds, m_analogRelays, this);
    ::createRelays(m_project.discreteAlarmIds, m_discreteRelays, this);
    ::createRelays(m_project.dataLogIds, m_dataLogRelays, this);
    ::createRelays(m_project.alarmLogIds, m_alarmLogRelays, this);
}

// Runs after the relays and the tag service exist, since it looks up tag relays and asks the
// service for its cycle log tags.
void MainWindow::createManagers()
{
    HMIService *service = HMIService::getHMIService();
    RecipeManager::loadRecipes(this);
    TrendManager::initInstance(this, service ? service->getcycleLogTagInfoMap() : QMap<int, int>());
    PieManager::createInstance(this);
    Scheduler::createInstance(this);
    XyManager::initInstance(this);
    ReportManage::createUpdateThread(this);

    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    m_mqttManager = new MQTTManager;
    new MQTTPublishNotice(m_mqttManager, this);
    m_mqttThread = new MQTTThread(m_mqttManager, this);
    m_mqttManager->moveToThread(m_mqttThread);
    m_mqttThread->start(QThread::LowPriority);
    // An id of 0 or below means that no tag is set. The queued connection makes the slot run in
    // the manager's thread, not in the one that emits the update.
    if (TagObj *start = m_mqttManager->startMarkTagId() > 0 ? tagRelay(m_mqttManager->startMarkTagId()) : nullptr)
        connect(start, SIGNAL(update(QVariant, int, int)), m_mqttManager, SLOT(slot_usingStatusTagChanged()),
                Qt::QueuedConnection);

    // Normally init() has created it already, and that same object is kept.
    if (!m_remoteDBManager)
        m_remoteDBManager = new RemoteDBManager;
    m_remoteDBThread = new RemoteDBThread(m_remoteDBManager, this);
    m_remoteDBManager->moveToThread(m_remoteDBThread);
    if (TagObj *control = m_remoteDBManager->controlTagId() > 0 ? tagRelay(m_remoteDBManager->controlTagId()) : nullptr)
        connect(control, SIGNAL(update(QVariant, int, int)), m_remoteDBManager, SLOT(slot_controlTagValueChanged()),
                Qt::QueuedConnection);
    m_remoteDBThread->start(QThread::LowPriority);
    // The manager now belongs to the other thread, so slot_start is queued and runs there once
    // that thread handles events; calling it directly would run it on this one.
    QMetaObject::invokeMethod(m_remoteDBManager, "slot_start", Qt::QueuedConnection);
}

// Must follow createManagers(), which creates the scheduler, and the creation of the alarm
// manager, whose signal is connected here. Without a scheduler no connection is made.
void MainWindow::connectScheduler()
{
    Scheduler *scheduler = Scheduler::instance();
    if (!scheduler)
        return;
    connect(scheduler, &Scheduler::jobScheduledEvent, this, &MainWindow::slot_jobScheduledEvent);
    connect(this, SIGNAL(screenChanged()), scheduler, SLOT(slot_screenChangedEvent()));
    connect(this, &MainWindow::startup, scheduler, &Scheduler::slot_startup);
    connect(this, &MainWindow::screenSaverActivated, scheduler, &Scheduler::slot_screenSaverActivated);
    connect(this, &MainWindow::screenSaverDeactivated, scheduler, &Scheduler::slot_screenSaverDeactivated);
    connect(m_alarmManager, &AlarmManager::exceedAlarmBuffer, scheduler, &Scheduler::slot_alarmBufferOverflowEvent);
    connect(userModel(), &UserModel::logon, scheduler, &Scheduler::slot_logon);
    connect(userModel(), &UserModel::logoff, scheduler, &Scheduler::slot_logoff);
    connect(userModel(), &UserModel::userChanged, scheduler, &Scheduler::slot_userChangedEvent);
}

// Maps the negative kind numbers used by the project's events to the relay tables: kind -2 with id
// 40 gives tagRelay(40). An unknown kind gives null.
QObject *MainWindow::relayOf(int kind, int objectId) const
{
    switch (kind) {
    case -1:
        return jobRelay(objectId);
    case -2:
        return tagRelay(objectId);
    case -3:
        return analogRelay(objectId);
    case -4:
        return discreteRelay(objectId);
    case -5:
        return dataLogRelay(objectId);
    case -6:
        return alarmLogRelay(objectId);
    case -7:
        return keyRelay(objectId);
    default:
        return nullptr;
    }
}

// Key relays are made from their own resource, not from the project's id lists. If two records
// share a key id, the later one replaces the earlier, whose relay is deleted first so that it does
// not linger as a child of the window.
void MainWindow::readKeyData()
{
    bool damaged = false;
    const QList<HotKeyRecord> records = HotKeyRecord::readFile(readResource(QStringLiteral(":/key.dat")), &damaged);
    if (damaged)
        PANEL_WARNING << ":/key.dat is damaged: the hot keys before the damage are kept";
    for (const HotKeyRecord &r : records) {
        auto *relay = new KeyObj(this);
        relay->setScreenId(r.screenId);
        relay->setAuthorizationId(r.authorizationId);
        relay->setKeyText(r.keyText);
        delete m_keyRelays.value(r.keyId);
        m_keyRelays.insert(r.keyId, relay);
    }
}

void MainWindow::readLogMd5()
{
    HMIMetaInfo::setLogMD5(readResource(QStringLiteral(":/logmd5.dat")));
}

void MainWindow::readTextGraphData()
{
    TextGraphLibrary::parse(readResource(QStringLiteral(":/textgraph.dat")));
}
