/*
 * Keeps the process-wide project, device and display settings in one store and answers questions
 * about device models. Stored values pass through readField and writeField, which copy a single
 * field under a shared read-write lock. Queries that take a device type go to the constant model
 * table instead, without the lock and without looking at the stored type. The scale factors are
 * worked out from the stored screen size at each call, and setClean puts the whole store back to
 * its defaults.
 */
#include "HMIMetaInfo.h"

#include "DeviceModelTable.h"

#include <QtCore/QReadLocker>
#include <QtCore/QReadWriteLock>
#include <QtCore/QWriteLocker>

namespace {

// The initialisers here are both the values read before a setter has run and the ones setClean
// restores, so a new field needs its default in this struct and nowhere else.
struct MetaValues
{
    QString projectPath;
    QString projectName = QStringLiteral("default");
    ShortVersionInfo projectVersion;
    QStringList projectAndFirmwareVersion;
    QByteArray logMD5;
    // No row of the model table has type 0, so until a real type is set, feature tests on it give
    // false and its screen size is the 800x480 fallback.
    int deviceType = 0;
    QString deviceTypeName;
    bool hasPTP = false;
    bool rwRetain = true;
    QSize screenSize { 800, 480 };
    // A bare pointer that the store does not own: replacing or resetting it deletes nothing, and
    // it does not turn null when the widget is destroyed.
    QWidget *mainWidget = nullptr;
    bool indexPacket = false;
    int preReadType = 0;
    bool preReadFinished = false;
    bool tcpLog = false;
    int rotateX = 0;
    bool screenSaverVisible = false;
    QStringList i18ns;
    QString currentI18n;
    QVariant currentI18nFont;
    QTextCodec *localeCodec = nullptr;
    QStringList errPluginClassNames;
    bool beepClick = true;
    bool beepACK = false;
    bool displayZero = false;
    bool showTagToolTips = true;
    bool alarmWindowVisible = true;
    bool beepAlarmAutoStop = false;
    bool sysAlarmWinClosedManually = true;
    bool separateSystemAlarmWindow = false;
    bool alarmSortByTime = false;
    int sysAlarmKeepTime = 2000;
    bool autoClearSysAlarm = false;
    bool beepForAlarmView = true;
    bool operationRecord = false;
    bool scriptVarBlock = false;
    bool userLogonScreen = false;
    int userLogonScreenId = -1;
    bool closeButtonRed = false;
    bool showLimit = false;
};

// One lock guards all the fields, so a writer of one briefly holds up readers of the others.
struct MetaStore
{
    QReadWriteLock lock;
    MetaValues values;
};

// A function-local static is built on first use, and C++ makes that safe between threads, so
// static objects elsewhere may call the accessors while they are being constructed.
MetaStore &store()
{
    static MetaStore s;
    return s;
}

// The pointer to member selects the field, so one template serves each type. The result is copied
// before the guard releases the lock, so the caller holds its own value and later writes do not
// reach it.
template <typename T>
T readField(T MetaValues::*field)
{
    MetaStore &s = store();
    QReadLocker guard(&s.lock);
    return s.values.*field;
}

// T is deduced from both arguments and must come out the same, so a value of another type has to
// be converted by the caller. Nobody is notified of the change; readers see it at their next call.
template <typename T>
void writeField(T MetaValues::*field, const T &value)
{
    MetaStore &s = store();
    QWriteLocker guard(&s.lock);
    s.values.*field = value;
}

} // namespace

// Each accessor locks for itself, so two calls in a row are not one snapshot: another thread may
// change the store between reading the path and reading the name.
QString HMIMetaInfo::projectPath() { return readField(&MetaValues::projectPath); }
void HMIMetaInfo::setProjectPath(const QString &path) { writeField(&MetaValues::projectPath, path); }
QString HMIMetaInfo::projectName() { return readField(&MetaValues::projectName); }
void HMIMetaInfo::setProjectName(const QString &name) { writeField(&MetaValues::projectName, name); }
ShortVersionInfo HMIMetaInfo::projectVersion() { return readField(&MetaValues::projectVersion); }
void HMIMetaInfo::setProjectVersion(const ShortVersionInfo &v) { writeField(&MetaValues::projectVersion, v); }
QStringList HMIMetaInfo::getProjectAndFrimwareVersion() { return readField(&MetaValues::projectAndFirmwareVersion); }
void HMIMetaInfo::setProjectAndFrimwareVersion(const QString &archiveVersion, const QString &firmwareVersion)
{
    // Both versions go in as one list and one write, so a reader cannot see a new archive version
    // beside an old firmware version. The archive version is at index 0, the firmware version at
    // index 1, and the list is empty until this has run.
    writeField(&MetaValues::projectAndFirmwareVersion, QStringList{ archiveVersion, firmwareVersion });
}
LongVersionInfo HMIMetaInfo::exReducedLowerVersion(int type)
{
    const DeviceModel *model = DeviceModelTable::find(type);
    // An unknown type gets the same version that a table row has by default.
    return model ? model->lowestFirmware : LongVersionInfo{ 0, 9, 0, 1 };
}
QByteArray HMIMetaInfo::getLogMD5() { return readField(&MetaValues::logMD5); }
void HMIMetaInfo::setLogMD5(const QByteArray &md5) { writeField(&MetaValues::logMD5, md5); }

int HMIMetaInfo::deviceType() { return readField(&MetaValues::deviceType); }
// Stores the number alone: the type name and the screen size keep their values until their own
// setters are called.
void HMIMetaInfo::setDeviceType(int type) { writeField(&MetaValues::deviceType, type); }
QString HMIMetaInfo::deviceTypeName() { return readField(&MetaValues::deviceTypeName); }
void HMIMetaInfo::setDeviceTypeName(const QString &name) { writeField(&MetaValues::deviceTypeName, name); }
// Like the type tests below, this judges the type passed in, which need not be the stored one, and
// gives false for an unknown type.
bool HMIMetaInfo::isA40iDeviceType(int type) { return DeviceModelTable::has(type, DeviceModel::A40i); }
// A bit separate from A40i: type 111 has A40i but not this one, while type 120 has both.
bool HMIMetaInfo::isA40i_iot_DeviceType(int type) { return DeviceModelTable::has(type, DeviceModel::A40iIot); }
bool HMIMetaInfo::isT113DeviceType(int type) { return DeviceModelTable::has(type, DeviceModel::T113); }
// Independent of hasIotModule: type 132 has this bit but none of the module bits, and type 100 is
// the other way round.
bool HMIMetaInfo::isIotDeviceType(int type) { return DeviceModelTable::has(type, DeviceModel::Iot); }
bool HMIMetaInfo::hasEthernet(int type) { return DeviceModelTable::has(type, DeviceModel::Ethernet); }
// Differs from has_iot_wifi: type 109 can join a Wi-Fi network but has no IoT module on Wi-Fi.
bool HMIMetaInfo::supportWifi(int type) { return DeviceModelTable::has(type, DeviceModel::Wifi); }
bool HMIMetaInfo::has_iot_4G(int type) { return DeviceModelTable::has(type, DeviceModel::Iot4G); }
bool HMIMetaInfo::has_iot_wifi(int type) { return DeviceModelTable::has(type, DeviceModel::IotWifi); }
bool HMIMetaInfo::hasIotModule(int type)
{
    // One of the three bits is enough: type 101 passes by Iot4G, type 102 by IotWifi and type 120
    // by A40iIot.
    return DeviceModelTable::has(type, DeviceModel::Iot4G | DeviceModel::IotWifi | DeviceModel::A40iIot);
}
bool HMIMetaInfo::has_G5M(int type) { return DeviceModelTable::has(type, DeviceModel::G5M); }
bool HMIMetaInfo::has_KQ(int type) { return DeviceModelTable::has(type, DeviceModel::KQ); }
// True with either controller: type 107 passes by G5M and type 109 by KQ.
bool HMIMetaInfo::has_G5M_KQ(int type) { return DeviceModelTable::has(type, DeviceModel::G5M | DeviceModel::KQ); }
// A stored flag, unlike the model tests around it, and false until it is set.
bool HMIMetaInfo::A40iNewSDKHasPTP() { return readField(&MetaValues::hasPTP); }
void HMIMetaInfo::setA40iNewSDKHasPTP(bool has) { writeField(&MetaValues::hasPTP, has); }
bool HMIMetaInfo::rwRetain() { return readField(&MetaValues::rwRetain); }
void HMIMetaInfo::setRWRetain(bool retain) { writeField(&MetaValues::rwRetain, retain); }
bool HMIMetaInfo::hasHotkey(int type) { return DeviceModelTable::has(type, DeviceModel::Hotkey); }

// The size that was stored, which the scale factors use. The overload that takes a type reads the
// model table and leaves this value alone.
QSize HMIMetaInfo::screenSize() { return readField(&MetaValues::screenSize); }
void HMIMetaInfo::setScreenSize(const QSize &size) { writeField(&MetaValues::screenSize, size); }

QSize HMIMetaInfo::screenSize(int type)
{
    const DeviceModel *model = DeviceModelTable::find(type);
    return model ? model->screenSize() : QSize(800, 480);
}

float HMIMetaInfo::wScaleFactor()
{
    const int width = screenSize().width();
    // Relative to a width of 800: 1024 gives 1.28 and 480 gives 0.6. An empty QSize has width -1
    // and falls to 1.0, so callers do not get a zero or negative factor.
    return width > 0 ? float(width) / 800.0f : 1.0f;
}

float HMIMetaInfo::hScaleFactor()
{
    const int height = screenSize().height();
    // Relative to a height of 480, so the two factors can differ: a 1024x600 screen gives 1.25
    // here but 1.28 across.
    return height > 0 ? float(height) / 480.0f : 1.0f;
}
// The lock covers reading the pointer, not using the widget, which Qt allows only on the GUI
// thread.
QWidget *HMIMetaInfo::mainWidget() { return readField(&MetaValues::mainWidget); }
void HMIMetaInfo::setMainWidget(QWidget *widget) { writeField(&MetaValues::mainWidget, widget); }
int HMIMetaInfo::rotateX() { return readField(&MetaValues::rotateX); }
void HMIMetaInfo::setRotateX(int rotation) { writeField(&MetaValues::rotateX, rotation); }
bool HMIMetaInfo::isScreenSaverVisible() { return readField(&MetaValues::screenSaverVisible); }
void HMIMetaInfo::setScreenSaverVisible(bool visible) { writeField(&MetaValues::screenSaverVisible, visible); }

QStringList HMIMetaInfo::i18ns() { return readField(&MetaValues::i18ns); }
void HMIMetaInfo::setI18ns(const QStringList &codes) { writeField(&MetaValues::i18ns, codes); }
QString HMIMetaInfo::currentI18n() { return readField(&MetaValues::currentI18n); }
// The code is not checked against the i18ns() list, and the current font is left as it was.
void HMIMetaInfo::setCurrentI18n(const QString &code) { writeField(&MetaValues::currentI18n, code); }
// An invalid QVariant until a font is set.
QVariant HMIMetaInfo::currentI18nFontValue() { return readField(&MetaValues::currentI18nFont); }
void HMIMetaInfo::setCurrentI18nFontValue(const QVariant &font) { writeField(&MetaValues::currentI18nFont, font); }
QTextCodec *HMIMetaInfo::defaultCodecForLocale() { return readField(&MetaValues::localeCodec); }
// Only remembers the pointer, without taking ownership or changing Qt's own locale codec; the
// getter gives null until this has been called.
void HMIMetaInfo::setDefaultCodecForLocale(QTextCodec *codec) { writeField(&MetaValues::localeCodec, codec); }
QStringList HMIMetaInfo::errPluginClassNames() { return readField(&MetaValues::errPluginClassNames); }
void HMIMetaInfo::setErrPluginClassNames(const QStringList &names) { writeField(&MetaValues::errPluginClassNames, names); }

bool HMIMetaInfo::isIndexPacket() { return readField(&MetaValues::indexPacket); }
void HMIMetaInfo::setIndexPacket(bool packet) { writeField(&MetaValues::indexPacket, packet); }
int HMIMetaInfo::preReadType() { return readField(&MetaValues::preReadType); }
void HMIMetaInfo::setPreReadType(int type) { writeField(&MetaValues::preReadType, type); }
// A plain flag to be polled: nothing here waits for it or wakes a waiting thread.
bool HMIMetaInfo::preReadFinished() { return readField(&MetaValues::preReadFinished); }
void HMIMetaInfo::setPreReadFinished(bool finished) { writeField(&MetaValues::preReadFinished, finished); }
bool HMIMetaInfo::tcpLog() { return readField(&MetaValues::tcpLog); }
void HMIMetaInfo::setTcpLog(bool on) { writeField(&MetaValues::tcpLog, on); }
bool HMIMetaInfo::beepClickEnabled() { return readField(&MetaValues::beepClick); }
void HMIMetaInfo::setBeepClickEnabled(bool on) { writeField(&MetaValues::beepClick, on); }
bool HMIMetaInfo::beepACKEnabled() { return readField(&MetaValues::beepACK); }
void HMIMetaInfo::setBeepACKEnabled(bool on) { writeField(&MetaValues::beepACK, on); }
bool HMIMetaInfo::displayZero() { return readField(&MetaValues::displayZero); }
void HMIMetaInfo::setDisplayZero(bool on) { writeField(&MetaValues::displayZero, on); }
bool HMIMetaInfo::showTagToolTips() { return readField(&MetaValues::showTagToolTips); }
void HMIMetaInfo::setShowTagToolTips(bool on) { writeField(&MetaValues::showTagToolTips, on); }
bool HMIMetaInfo::isAlarmWindowVisible() { return readField(&MetaValues::alarmWindowVisible); }
void HMIMetaInfo::setAlarmWindowVisible(bool visible) { writeField(&MetaValues::alarmWindowVisible, visible); }
bool HMIMetaInfo::beepAlarmAutoStop() { return readField(&MetaValues::beepAlarmAutoStop); }
void HMIMetaInfo::setBeepAlarmAutoStop(bool on) { writeField(&MetaValues::beepAlarmAutoStop, on); }
bool HMIMetaInfo::sysAlarmWinBeClosedManually() { return readField(&MetaValues::sysAlarmWinClosedManually); }
void HMIMetaInfo::setSysAlarmWinBeClosedManually(bool on) { writeField(&MetaValues::sysAlarmWinClosedManually, on); }
bool HMIMetaInfo::separateSystemAlarmWindow() { return readField(&MetaValues::separateSystemAlarmWindow); }
void HMIMetaInfo::setSeparateSystemAlarmWindow(bool on) { writeField(&MetaValues::separateSystemAlarmWindow, on); }
bool HMIMetaInfo::alarmSortByTime() { return readField(&MetaValues::alarmSortByTime); }
void HMIMetaInfo::setAlarmSortByTime(bool on) { writeField(&MetaValues::alarmSortByTime, on); }
int HMIMetaInfo::sysAlarmKeepTime() { return readField(&MetaValues::sysAlarmKeepTime); }
// Stored without a range check, so zero and negative times come back as given; the default is 2000
// ms.
void HMIMetaInfo::setSysAlarmKeepTime(int ms) { writeField(&MetaValues::sysAlarmKeepTime, ms); }
bool HMIMetaInfo::autoClearSysAlarm() { return readField(&MetaValues::autoClearSysAlarm); }
void HMIMetaInfo::setAutoClearSysAlarm(bool on) { writeField(&MetaValues::autoClearSysAlarm, on); }
bool HMIMetaInfo::beepForAlarmViewEnabled() { return readField(&MetaValues::beepForAlarmView); }
void HMIMetaInfo::setBeepForAlarmViewEnabled(bool on) { writeField(&MetaValues::beepForAlarmView, on); }
bool HMIMetaInfo::operationRecordEnabled() { return readField(&MetaValues::operationRecord); }
void HMIMetaInfo::setOperationRecordEnabled(bool on) { writeField(&MetaValues::operationRecord, on); }
bool HMIMetaInfo::scriptVarBlockEnabled() { return readField(&MetaValues::scriptVarBlock); }
void HMIMetaInfo::setScriptVarBlockEnabled(bool on) { writeField(&MetaValues::scriptVarBlock, on); }
bool HMIMetaInfo::isSetUserLogonScreen() { return readField(&MetaValues::userLogonScreen); }
// The flag and the screen id are two separate writes. Setting the id first keeps a reader that
// sees the flag on from finding the default id of -1.
void HMIMetaInfo::setUserLogonScreen(bool on) { writeField(&MetaValues::userLogonScreen, on); }
int HMIMetaInfo::UserLogonScreenId() { return readField(&MetaValues::userLogonScreenId); }
void HMIMetaInfo::setUserLogonScreenId(int id) { writeField(&MetaValues::userLogonScreenId, id); }
bool HMIMetaInfo::colseBtnShowRedEnabled() { return readField(&MetaValues::closeButtonRed); }
void HMIMetaInfo::setColseBtnShowRedEnabled(bool on) { writeField(&MetaValues::closeButtonRed, on); }
bool HMIMetaInfo::showLimitEnabled() { return readField(&MetaValues::showLimit); }
void HMIMetaInfo::setShowLimitEnabled(bool on) { writeField(&MetaValues::showLimit, on); }

// Resets the device type, screen size, main widget and locale codec along with the project's
// settings, so whatever is still needed must be set again afterwards.
void HMIMetaInfo::setClean()
{
    MetaStore &s = store();
    QWriteLocker guard(&s.lock);
    // The whole struct is replaced under one write lock, so a single read gets either the old
    // value or the default. Calling setters one by one would let readers see a half-reset store.
    s.values = MetaValues();
}
