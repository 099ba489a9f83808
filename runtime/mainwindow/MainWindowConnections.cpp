// System and script functions that change the controller connections while
// the project runs: serial parameters of a port, stations, addresses, modes,
// the enabled connections of a port (runtime.ini, read at the next start),
// the panel's own station id, and two read-backs.

#include "MainWindow.h"

#include "CommInterFace.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "IOTFunCode.h"
#include "OldConnectCfg.h"
#include "PanelDebug.h"
#include "QSSMessageBox.h"
#include "RuntimeIni.h"
#include "ScriptServiceUse.h"
#include "SettingField.h"
#include "FileSync.h"
#include "UtilsHelper.h"
#include "VelApplication.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSettings>

namespace {

// These lists are compared as text, so "09600" is refused although it is the same number. A field
// that passes is sure to convert with toUInt later on.
const QStringList kBaudRates{ "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "187500" };
const QStringList kDataBits{ "7", "8" };
const QStringList kParities{ "0", "1", "2" };
const QStringList kStopBits{ "1", "2" };
constexpr int kLastPortIndex = 254;
constexpr int kPortKeptWhole = 2;
constexpr int kDeviceTypeSharingPort2 = 200;

// Driver types that keep a port to themselves: of their connections on one
// port only one may be enabled.
bool isExclusiveDriverType(int type, int port)
{
    static const QList<int> exclusive{ 2, 3, 5, 32, 33, 34, 35, 40, 41, 42, 57 };
    // On port 2 every driver type counts as exclusive, whatever the list says, unless the device
    // type is 200.
    return exclusive.contains(type) || (port == kPortKeptWhole && HMIMetaInfo::deviceType() != kDeviceTypeSharingPort2);
}

// The joined text of a script form: the id, a comma and the second argument.
QString joinedArgument(int connectionId, const QScriptValue &value)
{
    // A script number is cut to a whole one, so 9.7 becomes "9". A string goes through unchanged,
    // which lets a script pass an address or a tag reference.
    const QString second = value.isNumber() ? QString::number(value.toInt32()) : value.toString();
    // The second argument is put in last, so a percent sign inside it is not taken for a place
    // marker.
    return QStringLiteral("%1,%2").arg(connectionId).arg(second);
}

// Folds the two null cases, no service and no interface, into one test for the callers.
CommInterFace *commInterFaceOf(HMIService *service)
{
    return service ? service->commInterFace() : nullptr;
}

} // namespace

// Fields: port, baud rate, data bits, parity, stop bits and an optional status tag. "5,9600,8,0,1"
// reaches the service as port 5, 9600, 8, then stop bits 1, then parity 0. A literal port that is
// no number or outside 0 to 254 ends the call without a status; later refusals are reported
// through writeStatus.
void MainWindow::SetCOMParameters(const QString &arguments)
{
    const QStringList fields = arguments.split(QLatin1Char(','));
    // value() gives an empty string for a missing field, so a short argument text fails the checks
    // below instead of reading past the list.
    const QString portField = fields.value(0);
    if (!SettingField::isTagReference(portField)) {
        bool ok = false;
        const int port = portField.toInt(&ok, 10);
        if (!ok || port < 0 || port > kLastPortIndex)
            return;
    }
    const ScriptServiceUse use;
    HMIService *service = use.service();
    // Stays -1 unless there are exactly six fields.
    int resultTag = -1;
    if (fields.size() == 6)
        resultTag = fields.at(5).toInt(nullptr, 10);
    int port = -1;
    const bool portOk = SettingField::toInt(service, portField, &port);
    const QString baud = SettingField::text(service, fields.value(1));
    const QString dataBits = SettingField::text(service, fields.value(2));
    const QString parity = SettingField::text(service, fields.value(3));
    const QString stopBits = SettingField::text(service, fields.value(4));
    // The service is tested first, since setPortComParameters is called through it without another
    // check.
    if (!service || !portOk || !kBaudRates.contains(baud) || !kDataBits.contains(dataBits)
        || !kParities.contains(parity) || !kStopBits.contains(stopBits)) {
        SettingField::writeStatus(service, resultTag, SettingField::kRefused);
        return;
    }
    // The service takes stop bits before parity: the fields are handed over
    // by name, never by position.
    const bool taken = service->setPortComParameters(port, baud.toUInt(), uchar(dataBits.toUInt()),
                                                     uchar(stopBits.toUInt()), uchar(parity.toUInt()));
    SettingField::writeStatus(service, resultTag, taken ? SettingField::kDone : SettingField::kRefused);
}

// "3,17" gives connection 3 the station number 17. The station may come from a tag, so its range
// of 0 to 255 is checked after it has been resolved; outside it nothing changes.
void MainWindow::ChangeConnection(const QString &arguments)
{
    const QStringList fields = arguments.split(QLatin1Char(','));
    const ScriptServiceUse use;
    int station = -1;
    if (!SettingField::toInt(use.service(), fields.value(1), &station) || station < 0 || station > 255)
        return;
    if (CommInterFace *face = commInterFaceOf(use.service()))
        face->setStationNumber(fields.value(0).toInt(), station);
}

void MainWindow::ChangeConnectionIpAddress(const QString &arguments)
{
    const QStringList fields = arguments.split(QLatin1Char(','));
    const ScriptServiceUse use;
    if (CommInterFace *face = commInterFaceOf(use.service()))
        face->setIpAddress(fields.value(0).toInt(), fields.value(1));
}

// The second field has to reference a tag, because the address is returned by writing it there.
// Plain text ends the call before the service is used.
void MainWindow::GetConnectionIpAddress(const QString &arguments)
{
    const QStringList fields = arguments.split(QLatin1Char(','));
    const QString target = fields.value(1);
    if (!SettingField::isTagReference(target))
        return;
    const ScriptServiceUse use;
    CommInterFace *face = commInterFaceOf(use.service());
    // A face that is not null also proves that there is a service, so the calls through use below
    // need no test of their own.
    if (!face)
        return;
    const int tagId = SettingField::referencedTag(target);
    const QString address = face->ipAddress(fields.value(0).toInt());
    if (use->setTagValue(tagId, address, 0, 0, true, true, 0, false) != 0)
        use->readTagSync(tagId);
}

void MainWindow::SetConnectionMode(const QString &arguments)
{
    const QStringList fields = arguments.split(QLatin1Char(','));
    const ScriptServiceUse use;
    if (CommInterFace *face = commInterFaceOf(use.service()))
        face->setConnectionMode(fields.value(0).toInt(), fields.value(1).toInt());
}

void MainWindow::SetHMIStationID(const QString &arguments)
{
    const QStringList fields = arguments.split(QLatin1Char(','));
    const ScriptServiceUse use;
    int station = 0;
    if (!use || !SettingField::toInt(use.service(), fields.value(1), &station))
        return;
    const int connectionId = fields.value(0).toInt();
    // Logged before the range check, so a refused station id shows up in the debug output too.
    PANEL_DEBUG << "connectId:" << connectionId << "stationId:" << station;
    // 1 to 247 is the range Modbus gives to single slaves; it is narrower than the 0 to 255 that
    // ChangeConnection takes.
    if (station < 1 || station > 247)
        return;
    use->setHMIStationID(connectionId, station & 0xFF);
}

// Writes "0" to the referenced tag while the slave runs and "1" when it does not, so zero is the
// good answer here.
void MainWindow::ModbusServerSlaveMonitor(const QString &arguments)
{
    const QStringList fields = arguments.split(QLatin1Char(','));
    const QString target = fields.value(1);
    if (!SettingField::isTagReference(target))
        return;
    const ScriptServiceUse use;
    if (!use)
        return;
    // The panel's own slave is no polled connection: its port comes from
    // the project's records. A connection off the serial ports has no slave
    // there: "not running", and the slave table is never asked with port -1.
    const int connectionId = fields.value(0).toInt();
    int port = use->connectComNumber(connectionId);
    // Port kinds 1 to 3 stand for the ports 0 to 2 and anything else becomes -1. Kind 2, for
    // example, gives port 1, and the slave is then looked up as COM 2.
    if (port < 0) {
        const int kind = use->connectionPort(connectionId);
        port = kind >= 1 && kind <= 3 ? kind - 1 : -1;
    }
    // The register server numbers its serial slaves by COM number.
    const bool running = port >= 0 && use->isModbusSlaveOnPort(port + 1);
    use->setTagValue(SettingField::referencedTag(target), running ? QStringLiteral("0") : QStringLiteral("1"), 0, 0,
                     true, true, 0, false);
}

void MainWindow::SetSoftwareInputEnabled(const QString &arguments)
{
    // 0 turns the keyboard on, 1 turns it off and 2 toggles it. Text that is no number converts to
    // 0 and takes the first case; other numbers do nothing.
    switch (arguments.section(QLatin1Char(','), 0, 0).toInt(nullptr, 10)) {
    case 0:
        VelApplication::setSoftKeyboardEnabled(true);
        break;
    case 1:
        VelApplication::setSoftKeyboardEnabled(false);
        break;
    case 2:
        VelApplication::setSoftKeyboardEnabled(!VelApplication::softKeyboardEnabled());
        break;
    default:
        break;
    }
}

void MainWindow::SetConnectionEnabledMode(const QString &arguments)
{
    // True means the call has been handed to the GUI thread, where this method runs again from the
    // top. The message box below needs that thread.
    if (runOnGuiThread([=] { SetConnectionEnabledMode(arguments); }))
        return;
    const QStringList fields = arguments.split(QLatin1Char(','));
    HMIService *service = HMIService::getHMIService();
    if (fields.size() != 2 || !service)
        return;
    const int target = fields.at(0).toInt();
    const int enable = fields.at(1).toInt();
    const int version = service->projectDataVersion();
    // Where the driver type is stored depends on the version of the project data: versions 0 and 1
    // have it in the connection info, version 2 behind a call of its own.
    const auto driverType = [service, version](int id) {
        if (version == 0 || version == 1)
            return int(service->connectionInfo(id).commType);
        return version == 2 ? service->connectionDriverType(id) : 0;
    };
    // With an unknown version the port is -1 and the list stays empty, so the loop writes no key
    // and the user is not asked.
    const bool known = version >= 0 && version <= 2;
    const int port = known ? service->connectionPort(target) : -1;
    const QList<int> ofPort = known ? service->connectionsOfPort(port) : QList<int>();
    const int type = known ? driverType(target) : 0;
    const bool exclusive = isExclusiveDriverType(type, port);
    bool written = false;
    {
        const auto ini = RuntimeIni::open(m_projectPath);
        const auto key = [](int id) { return QStringLiteral("ConnectionsIdEnabled/%1").arg(id); };
        // Only connections of the target's driver type on its port are touched. Say 3, 4 and 5
        // share an exclusive type: enabling 4 writes 3 = false, 4 = true and 5 = false, while
        // disabling 4 writes only 4 = false. For a type that is not exclusive only the target's
        // own key is written, either way.
        for (int id : ofPort) {
            if (driverType(id) != type)
                continue;
            if (exclusive && enable != 0) {
                ini->setValue(key(id), id == target);
                written = true;
            } else if (id == target) {
                ini->setValue(key(id), enable != 0);
                written = true;
            }
        }
        // The settings are flushed and the file is synced before the question appears, because the
        // answer may restart the panel at once.
        ini->sync();
        FileSync::syncFile(ini->fileName());
    }
    QCoreApplication::processEvents();
    // Nothing was written when the target is not among the connections of its port, so there is
    // nothing a restart could apply.
    if (!written)
        return;
    QSSMessageBox box(QMessageBox::Information, QStringLiteral("PanelRuntime"),
                      tr("Restart takes effect.Do you want to restart now?"), this);
    box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    // Any result other than 1 leaves the runtime going; the keys stay in the file for the next
    // start.
    if (box.exec() != 1)
        return;
    // The module links the connections to the cloud: it starts afresh with them.
    if (HMIMetaInfo::isIotDeviceType(HMIMetaInfo::deviceType()))
        IOTFunCode::instance()->RebootIot();
    // New modes take effect in a new runtime only.
    rebootWithoutConfirmation();
}

// Turns the connection name into an id and reuses the text form, so the range check and tag
// references work the same for scripts. ChangeConnection creates a second ScriptServiceUse while
// this one is alive, so that class has to allow nesting. Ids below 1 and names that are no strings
// are ignored.
void MainWindow::JS_ChangeConnection(QScriptValue name, QScriptValue station)
{
    if (!name.isString())
        return;
    const ScriptServiceUse use;
    CommInterFace *face = commInterFaceOf(use.service());
    const int id = face ? face->connectionId(name.toString()) : -1;
    if (id >= 1)
        ChangeConnection(joinedArgument(id, station));
}

void MainWindow::JS_ChangeConnectionIpAddress(QScriptValue name, QScriptValue address)
{
    if (!name.isString())
        return;
    const ScriptServiceUse use;
    CommInterFace *face = commInterFaceOf(use.service());
    const int id = face ? face->connectionId(name.toString()) : -1;
    if (id >= 1)
        ChangeConnectionIpAddress(joinedArgument(id, address));
}

void MainWindow::JS_SetHMIStationID(QScriptValue name, QScriptValue station)
{
    if (!name.isString())
        return;
    const ScriptServiceUse use;
    const int id = use ? use->connectionIdByName(name.toString()) : -1;
    if (id >= 1)
        SetHMIStationID(joinedArgument(id, station));
}

void MainWindow::JS_SetConnectionEnabledMode(QScriptValue name, QScriptValue enable)
{
    if (!name.isString())
        return;
    const ScriptServiceUse use;
    const int id = use ? use->connectionIdByName(name.toString()) : -1;
    if (id == -1)
        return;
    // The question box belongs to the GUI thread, after the script's call.
    QMetaObject::invokeMethod(this, "SetConnectionEnabledMode", Qt::QueuedConnection,
                              Q_ARG(QString, joinedArgument(id, enable)));
}

void MainWindow::JS_SetConnectionMode(QScriptValue name, QScriptValue mode)
{
    if (!name.isString() || !mode.isNumber())
        return;
    const ScriptServiceUse use;
    CommInterFace *face = commInterFaceOf(use.service());
    const int id = face ? face->connectionId(name.toString()) : -1;
    // The id is -1 whenever face is null, so this one test covers both. The mode is already a
    // number and goes to the interface without the detour through text.
    if (id != -1)
        face->setConnectionMode(id, mode.toInt32());
}

// Returns -1 when the name is no string or there is no interface to ask.
int MainWindow::JS_GetConnectionModeState(QScriptValue name)
{
    if (!name.isString())
        return -1;
    const ScriptServiceUse use;
    CommInterFace *face = commInterFaceOf(use.service());
    return face ? face->connectionMode(name.toString()) : -1;
}
