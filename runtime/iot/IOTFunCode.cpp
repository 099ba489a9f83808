/*
 * Handles the IoT module's commands and sends it the panel's own notices and tag values.
 * slot_HandlerCmd looks a received package up in kCommands and runs its handler, which reads the
 * payload as little-endian and, where the command has an answer, sends it under the package's
 * sequence number. The tag table m_tags is loaded at construction, reloaded when the module asks
 * for the list, and shared with the upload thread that the first subscription creates. Separately,
 * a timer measures the time since the last heartbeat to raise or release an alarm and to restart
 * the module's service.
 */
#include "IOTFunCode.h"

#include "CommandRunner.h"
#include "FileSync.h"
#include "HMICustomService.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "IOTBytes.h"
#include "IOTPackage.h"
#include "IOTProtocol.h"
#include "IOTRealTimeBatch.h"
#include "IOTTimerThread.h"
#include "PanelDebug.h"
#include "TcpClient.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <QtEndian>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Made by the first instance() call and deleted by SetClean(). The next instance() call makes a
// new handler, which sends the start-up frames again.
IOTFunCode *g_handler = nullptr;
// Failed heartbeat checks since the last restart of the module's service;
// outlives the handler, as the service does.
int g_heartbeatFailures = 0;

constexpr int kHeartbeatAlarm = 108008;
constexpr int kRemoteDebugAlarm = 108009;
// A module error's alarm id is this base plus its code: 8007 becomes 108007.
constexpr int kModuleErrorAlarmBase = 100000;
// Error codes below this one are the module's own faults, shown on the
// supervisor's fault page as well.
constexpr quint16 kSupervisorErrorLimit = 210;
// A check counts as missed once the last heartbeat is at least this old.
constexpr int kHeartbeatSilenceSeconds = 30;
constexpr int kMissedChecksForAlarm = 3;
// The length of "yyyy-MM-dd hh:mm:ss": 10 for the date, 1 space, 8 for the time.
constexpr int kPowerDropTextBytes = 19;

const char *const kRestartScript = "/usr/local/velantra_iot/scripts/iot_restart.sh";

// The text is the untranslated source, so it is looked up in the current language at each use; its
// %1 takes the word for Occur or Release.
struct ErrorText
{
    quint16 code;
    const char *text;
};

const ErrorText kErrorTexts[] = {
    { 101, QT_TRANSLATE_NOOP("QObject", "4G Call faild:%1.") },
    { 102, QT_TRANSLATE_NOOP("QObject", "No this WiFi to connection:%1.") },
    { 103, QT_TRANSLATE_NOOP("QObject", "Connection WiFi failed:%1.") },
    { 104, QT_TRANSLATE_NOOP("QObject", "Can not get ip:%1.") },
    { 105, QT_TRANSLATE_NOOP("QObject", "TCP connection timeout:%1.") },
    { 106, QT_TRANSLATE_NOOP("QObject", "Can not login Server,the device registration code does not exist:%1.") },
    { 107, QT_TRANSLATE_NOOP("QObject", "Can not login Server,the device registration code already exists:%1.") },
    { 108, QT_TRANSLATE_NOOP("QObject", "Can not login Server,the MD5 check failed:%1.") },
    { 109, QT_TRANSLATE_NOOP("QObject", "Can not login Server,server response timeout:%1.") },
    { 201, QT_TRANSLATE_NOOP("QObject", "4G module not recognized:%1.") },
    { 202, QT_TRANSLATE_NOOP("QObject", "SIM card not recognized:%1.") },
    { 203, QT_TRANSLATE_NOOP("QObject", "WiFi module not recognized:%1.") },
    { 207, QT_TRANSLATE_NOOP("QObject", "SD card read only:%1.") },
    { 209, QT_TRANSLATE_NOOP("QObject", "Flash read only:%1.") },
    { 8001, QT_TRANSLATE_NOOP("QObject", "4G signal is weak :%1.") },
    { 8002, QT_TRANSLATE_NOOP("QObject", "WiFi signal is weak:%1.") },
    { 8007, QT_TRANSLATE_NOOP("QObject", "Heartbeat timeout with server:%1.") },
};

QString translated(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

QString occurOrRelease(bool occur)
{
    return occur ? translated("Occur") : translated("Release");
}

// Empty for a code that is not in the table; handleErrorReport still raises the alarm then,
// without a text.
QString errorText(quint16 code, bool occur)
{
    for (const ErrorText &entry : kErrorTexts) {
        if (entry.code == code)
            return translated(entry.text).arg(occurOrRelease(occur));
    }
    return QString();
}

// Handlers read the module's data as little-endian numbers; a field beyond
// the end reads as 0.
std::unique_ptr<QDataStream> reader(const QByteArray &data)
{
    auto stream = std::make_unique<QDataStream>(data);
    stream->setByteOrder(QDataStream::LittleEndian);
    return stream;
}

// A counted text of the local 8-bit encoding; a longer one is cut to what the
// 16-bit count can say.
void appendCounted(QByteArray *out, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit().left(0xFFFF);
    appendLittleEndian<quint16>(out, quint16(bytes.size()));
    out->append(bytes);
}

// A 4-byte address field at `at` as dotted text; bytes beyond the data read as 0.
QString dottedAt(const QByteArray &data, int at)
{
    QStringList octets;
    for (int i = at; i < at + 4; ++i)
        octets << QString::number(i < data.size() ? quint8(data.at(i)) : 0);
    return octets.join(QLatin1Char('.'));
}

// The four bytes of a dotted text; zeros for anything else.
QByteArray addressBytes(const char *dotted)
{
    const QStringList octets = QString::fromLatin1(dotted).split(QLatin1Char('.'));
    QByteArray bytes(4, '\0');
    // Checked before the parts are read by index, since at() needs all four to be there.
    if (!UtilsHelper::isIPv4Address(QString::fromLatin1(dotted)))
        return bytes;
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(octets.at(i).toUInt());
    return bytes;
}

} // namespace

// Searched from the top by code. Commands that share handleLogOnly are told apart there by
// package.command, and a code without an entry is dropped without an answer.
const IOTFunCode::Command IOTFunCode::kCommands[] = {
    { 0xCA01, &IOTFunCode::handleNetworkSettings },
    { 0xCA03, &IOTFunCode::handleDnsSettings },
    { 0xCA05, &IOTFunCode::handleReboot },
    { 0xCA06, &IOTFunCode::handleLogOnly },
    { 0xCA07, &IOTFunCode::handleLogOnly },
    { 0xCA08, &IOTFunCode::handleLogOnly },
    { 0xCA09, &IOTFunCode::handleRemoteDebug },
    { 0xCA0D, &IOTFunCode::handleErrorReport },
    { 0xCA0F, &IOTFunCode::handleSysValues },
    { 0xCA10, &IOTFunCode::handleDiscard },
    { 0xCA15, &IOTFunCode::handleConnections },
    { 0xCA12, &IOTFunCode::handleSubscribe },
    { 0xCA14, &IOTFunCode::handleUnsubscribe },
    { 0xCA16, &IOTFunCode::handleReadTags },
    { 0xCA17, &IOTFunCode::handleWriteTags },
    { 0xCA19, &IOTFunCode::handleNetworkReport },
    { 0xCAA1, &IOTFunCode::handleHeartbeat },
    { 0xCAA2, &IOTFunCode::handleTagList },
    { 0xCAA3, &IOTFunCode::handleLogOnly },
    { 0xCB18, &IOTFunCode::handleWifiScan },
};

IOTFunCode *IOTFunCode::instance()
{
    if (!g_handler) {
        PANEL_DEBUG << "new IOTFunCode";
        g_handler = new IOTFunCode;
        // Runs after g_handler is set, so a call to instance() on the way finds this handler and
        // does not make a second one.
        g_handler->sendStartupFrames();
    }
    return g_handler;
}

void IOTFunCode::SetClean()
{
    delete g_handler;
    g_handler = nullptr;
    PANEL_DEBUG << "IOTFunCode::SetClean()";
}

// The last heartbeat starts as the present time, which gives the module the full 30 seconds of
// silence before a check counts as missed.
IOTFunCode::IOTFunCode()
    : m_heartbeatTimer(new QTimer(this)), m_lastHeartbeat(UtilsHelper::getCurrentDateTime())
{
    m_heartbeatTimer->setInterval(kHeartbeatCheckMs);
    m_heartbeatTimer->start();
    // On A40i IoT boards the module's service is watched by the board itself.
    if (!HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType()))
        connect(m_heartbeatTimer, &QTimer::timeout, this, &IOTFunCode::slot_checkHeartbeat);
    QByteArray list;
    if (HMIService *service = HMIService::getHMIService())
        service->tagGetIOTTag(&list);
    m_tags.load(list, nullptr);
    // Comes last because the link's thread may use m_reads from this call on, and the tags should
    // be loaded by then.
    IOTProtocol::instance()->setImmediateHandler(&m_reads);
}

IOTFunCode::~IOTFunCode()
{
    PANEL_DEBUG << "~IOTFunCode()";
    // Waits for a read the link's thread is answering.
    if (IOTProtocol *codec = IOTProtocol::existing())
        codec->setImmediateHandler(nullptr);
    // The upload thread object holds a pointer to m_tags, so it is destroyed here while the table
    // still exists.
    m_uploads.reset();
}

// Frames the panel begins carry sequence 0 and a last argument of 1; answer() passes the request's
// own sequence and 0.
void IOTFunCode::start(quint16 command, QByteArray data)
{
    IOTProtocol::instance()->packCmd(0, command, data, 1);
}

// The answer codes written out in the handlers are the command's code plus 0x100: 0xCA09 is
// answered with 0xCB09, 0xCAA1 with 0xCBA1.
void IOTFunCode::answer(const IOTPackage &package, quint16 command, QByteArray data)
{
    IOTProtocol::instance()->packCmd(package.sequence, command, data, 0);
}

void IOTFunCode::answerByte(const IOTPackage &package, quint16 command, char byte)
{
    answer(package, command, QByteArray(1, byte));
}

// Without a running HMIService the alarm is dropped.
void IOTFunCode::raiseAlarm(int id, const QString &text)
{
    if (HMIService *service = HMIService::getHMIService())
        service->handleSystemAlarm(id, QString(), text);
}

// Uses the code that handleReboot receives in the other direction. The byte sent here is 2, while
// a received 1 reboots the panel.
void IOTFunCode::RebootIot()
{
    ++m_rebootRequests;
    start(0xCA05, QByteArray(1, 2));
}

void IOTFunCode::WaitIotArk()
{
    start(0xCA20, QByteArray(1, 1));
}

void IOTFunCode::SetNTP()
{
    PANEL_DEBUG << "IOTFunCode::SetNTP()";
}

void IOTFunCode::GetIotSysValue(QByteArray &out) const
{
    out.append(m_sysValues.bytes());
}

void IOTFunCode::sendStartupFrames()
{
    start(0xCAA0, QByteArray(1, 0));
    // The supervisor notes the time of a power drop it saw; the module is
    // told once, then the note goes.
    const QString path = UtilsHelper::boardPath(QStringLiteral("/bootlogo/end_time"));
    QFile note(path);
    if (!note.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromLatin1(note.read(kPowerDropTextBytes));
    note.close();
    // The note goes before the frame is sent, so an interruption in between loses the notice
    // rather than repeating it at the next start.
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        FileSync::syncFolder(UtilsHelper::boardPath(QStringLiteral("/bootlogo")));
    // The text is read as the panel's local time and sent as milliseconds since 1970 in UTC.
    const QDateTime dropped = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QByteArray data;
    appendLittleEndian<qint64>(&data, dropped.toMSecsSinceEpoch());
    start(0xCA0C, data);
}

void IOTFunCode::slot_HandlerCmd(IOTPackage *package)
{
    // Takes ownership of the package, which must come from new, and deletes it on each way out.
    // Handlers get a reference that is good for the call alone and must copy what they want to
    // keep.
    const std::unique_ptr<IOTPackage> owned(package);
    if (!package)
        return;
    for (const Command &command : kCommands) {
        if (command.code == package->command) {
            (this->*command.handle)(*package);
            return;
        }
    }
}

void IOTFunCode::handleReboot(const IOTPackage &package)
{
    PANEL_DEBUG << "HandRebootIot()";
    // Only a first byte of 1 reboots the panel; other values and an empty payload are logged and
    // nothing more. No answer is sent.
    if (!package.payload.isEmpty() && package.payload.at(0) == 1)
        UtilsHelper::Reboot();
}

void IOTFunCode::handleLogOnly(const IOTPackage &package)
{
    switch (package.command) {
    case 0xCA06: PANEL_DEBUG << "HandOpenThridPlat()"; break;
    case 0xCA07: PANEL_DEBUG << "HandIotUpStatus()"; break;
    case 0xCA08: PANEL_DEBUG << "HandSetVoice()"; break;
    default: PANEL_DEBUG << "HandValueName()"; break;
    }
}

void IOTFunCode::handleRemoteDebug(const IOTPackage &package)
{
    const auto in = reader(package.payload);
    qint8 action = 0, unused = 0;
    quint8 port = 0;
    *in >> action >> unused >> port;
    // Action 0 is the start of remote debugging, any other value its end. The service gets the
    // inverse flag: false at the start, true at the end.
    const bool starts = action == 0;
    PANEL_DEBUG << (starts ? "Remote Debug start" : "Remote Debug end");
    raiseAlarm(kRemoteDebugAlarm, translated(QT_TRANSLATE_NOOP("QObject", "Remote Debug:%1.")).arg(occurOrRelease(starts)));
    if (HMIService *service = HMIService::getHMIService())
        service->stop_or_start_all_connection(port, !starts);
    answerByte(package, 0xCB09, 1);
}

void IOTFunCode::handleErrorReport(const IOTPackage &package)
{
    const auto in = reader(package.payload);
    qint16 code = 0;
    qint8 state = 0;
    *in >> code >> state;
    // The code is read as signed and turned back to unsigned, so one above 32767 keeps its value.
    // Code 105 with state 1 is below the limit: the supervisor gets the bytes 69 00 01 and the
    // text, and alarm 100105 is raised. Code 8001 raises alarm 108001 alone.
    const quint16 number = quint16(code);
    const QString text = errorText(number, state != 0);
    if (number < kSupervisorErrorLimit) {
        QByteArray message;
        appendLittleEndian<quint16>(&message, number);
        message.append(char(state));
        message.append(text.toLocal8Bit());
        TcpClient::instance()->sendMessage(QStringLiteral("IotSysErr"), message);
    }
    raiseAlarm(kModuleErrorAlarmBase + number, text);
    answerByte(package, 0xCB0D, 1);
}

void IOTFunCode::handleSysValues(const IOTPackage &package)
{
    const QByteArray &data = package.payload;
    int at = 2;   // a leading number the panel has no use for
    // A counted text; what the data lacks reads as nothing.
    const auto take = [&data, &at] {
        // One length byte, then the text. With 03 a b c 01 1 after the leading number, the name is
        // "abc" and the value "1", and the position goes from 2 to 6 to 8.
        const int length = at < data.size() ? quint8(data.at(at)) : 0;
        const QByteArray bytes = data.mid(at + 1, length);
        at += 1 + length;
        return QString::fromLocal8Bit(bytes);
    };
    int lastResult = -1;
    QString name, value;
    while (at < data.size()) {
        name = take();
        value = take();
        // Set back for each pair, so that one meant for the Wi-Fi or APN settings does not send
        // the next pair there too.
        IOTSysValueBlock::Relay relay = IOTSysValueBlock::Relay::None;
        lastResult = m_sysValues.setValue(name, value, &relay);
        if (relay == IOTSysValueBlock::Relay::WiFi)
            IOTProtocol::instance()->updateWifiInfo(name, value);
        else if (relay == IOTSysValueBlock::Relay::Apn)
            IOTProtocol::instance()->APN_data_set(name, value);
    }
    if (HMIService *service = HMIService::getHMIService()) {
        // The result of the last pair decides for the whole command: 0 hands the service the
        // complete block, anything else the last name and value. Without any pair the name is
        // still null and the service is not called.
        if (lastResult == 0) {
            // The service takes a writable pointer, so it gets a copy that lives for this call and
            // m_sysValues stays out of its reach.
            QByteArray copy = m_sysValues.bytes();
            service->setRuntimeServerData(reinterpret_cast<quint16 *>(copy.data()));
        } else if (!name.isNull()) {
            service->runtimeServerRequest(name, value.toLocal8Bit());
        }
    }
    answerByte(package, 0xCB0F, 1);
}

void IOTFunCode::handleDiscard(const IOTPackage &package)
{
    // The payload is acknowledged without being read.
    answerByte(package, 0xCB10, 1);
}

void IOTFunCode::handleConnections(const IOTPackage &package)
{
    PANEL_DEBUG << "HandGetPLCSta()";
    QByteArray connections;
    HMICustomService::iot_get_connections(&connections);
    answer(package, 0xCB15, connections);
}

void IOTFunCode::handleHeartbeat(const IOTPackage &package)
{
    slot_Heartbeat();
    answerByte(package, 0xCBA1, 1);
}

QString IOTFunCode::wifiNamesPath()
{
    return UtilsHelper::boardPath(QStringLiteral("/home/velantra/wifi_name.txt"));
}

void IOTFunCode::handleWifiScan(const IOTPackage &package)
{
    const QByteArray &data = package.payload;
    int at = 0;
    // Numbers and counted texts; what the data lacks reads as 0 or nothing.
    const auto byte = [&data, &at] { return at < data.size() ? quint8(data.at(at++)) : quint8(0); };
    const auto text = [&data, &at, &byte] {
        const int length = byte();
        const QByteArray bytes = data.mid(at, length);
        at += length;
        return QString::fromLocal8Bit(bytes);
    };
    // The scan may name pass phrases: the file is the panel user's alone and
    // replaces the last one whole.
    QSaveFile file(wifiNamesPath());
    if (!file.open(QIODevice::WriteOnly) || ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        PANEL_WARNING << "the Wi-Fi scan result cannot be written:" << file.errorString();
        return;
    }
    // Written in QDataStream's default big-endian form, unlike the module's data. The number of
    // networks is not stored, so a reader has to go on to the end of the file.
    QDataStream out(&file);
    const int count = byte();
    // Stops at the announced count or when the data runs out, whichever comes first.
    for (int i = 0; i < count && at < data.size(); ++i) {
        const QString name = text();
        const qint8 first = qint8(byte());
        const QString password = text();
        const qint8 second = qint8(byte());
        // An empty password is stored as "0"; name, password and the two bytes must be read back
        // in this order.
        out << name << (password.isEmpty() ? QStringLiteral("0") : password) << first << second;
    }
    if (!file.commit())
        PANEL_WARNING << "the Wi-Fi scan result cannot be written:" << file.errorString();
}

// Only notes the time. A raised alarm is released by the next timer check, not here.
void IOTFunCode::slot_Heartbeat()
{
    if (!m_heartbeatTimer->isActive())
        m_heartbeatTimer->start();
    m_lastHeartbeat = UtilsHelper::getCurrentDateTime();
}

// m_missedChecks counts silent checks in a row, and -1 means that the alarm is up. With steady
// silence the first two checks count to 1 and 2; the third reaches 3, raises the alarm and sets
// -1. It then stays up until a check finds a heartbeat less than 30 seconds old, which releases it
// and sets both counters to 0.
void IOTFunCode::slot_checkHeartbeat()
{
    const auto silence = [this] { return m_lastHeartbeat.secsTo(UtilsHelper::getCurrentDateTime()); };
    if (m_missedChecks != -1) {
        if (silence() >= kHeartbeatSilenceSeconds) {
            ++m_missedChecks;
            ++g_heartbeatFailures;
        } else {
            m_missedChecks = 0;
            g_heartbeatFailures = 0;
        }
    } else {
        // With the alarm up, failures go on being counted towards the restart.
        ++g_heartbeatFailures;
    }
    if (g_heartbeatFailures >= kRestartAfterChecks) {
        PANEL_DEBUG << "haertbeat timeout 20 times reboot iot module";
        CommandRunner::instance()->startDetached(QString::fromLatin1(kRestartScript), {});
        // Counting starts again after a restart, so a module that stays silent is restarted once
        // more after the same number of checks.
        g_heartbeatFailures = 0;
    }
    const QString alarmText = translated(QT_TRANSLATE_NOOP("QObject", "Heartbeat timeout with IOT service:%1."));
    // -1 is below the limit too, so an alarm that is already up takes this branch and is not
    // raised again.
    if (m_missedChecks < kMissedChecksForAlarm) {
        if (m_missedChecks == -1 && silence() < kHeartbeatSilenceSeconds) {
            raiseAlarm(kHeartbeatAlarm, alarmText.arg(occurOrRelease(false)));
            m_missedChecks = 0;
            g_heartbeatFailures = 0;
        }
    } else {
        m_missedChecks = -1;
        raiseAlarm(kHeartbeatAlarm, alarmText.arg(occurOrRelease(true)));
    }
}

void IOTFunCode::slot_SendUpPLCErr(QByteArray *record)
{
    if (!record)
        return;
    // The record's texts are in QDataStream's own form, so whoever fills it has to set
    // little-endian order and keep this order of fields. It is not deleted here.
    const auto in = reader(*record);
    qint32 id = 0;
    QString connection, text, date, time;
    qint8 state = 0;
    *in >> id >> connection >> text >> date >> time >> state;
    const qint64 stamp =
        QDateTime::fromString(date + QLatin1Char(' ') + time, QStringLiteral("yyyy-MM-dd hh:mm:ss")).toMSecsSinceEpoch();
    qint32 errorNumber = 0;
    // These two ids report a link going down (100003) or up (100004). They send a frame of their
    // own with the connection's name and 1 for down or 0 for up, ahead of the general alarm frame.
    if (id == 100003 || id == 100004) {
        // Takes what follows the last "err:". A text ending in "err:12" gives 12; if anything but
        // a number follows, the result is 0.
        errorNumber = text.section(QStringLiteral("err:"), -1).toInt();
        const bool down = id == 100003;
        PANEL_DEBUG << (down ? "HMI send link down,0x00" : "HMI send link up,0x00");
        QByteArray change;
        appendCounted(&change, connection);
        change.append(char(down ? 1 : 0));
        start(0xCA0B, change);
    }
    // The word in the text takes precedence over the stored state, and Release is looked for
    // first. Both words are compared in the current language, so a text in another language keeps
    // the stored state.
    quint8 reported = quint8(state);
    if (text.contains(translated("Release"))) {
        PANEL_DEBUG << "alarmLogItem.id:" << id << " Release";
        reported = 0;
    } else if (text.contains(translated("Occur"))) {
        PANEL_DEBUG << "alarmLogItem.id:" << id << " Occur";
        reported = 1;
    }
    // State 9: a link alarm the project disabled, for the link change alone.
    if (state == 9)
        return;
    // Field order: id, counted connection name, error number, one state byte, counted text, and
    // the alarm's time in milliseconds.
    QByteArray data;
    appendLittleEndian<qint32>(&data, id);
    appendCounted(&data, connection);
    appendLittleEndian<qint32>(&data, errorNumber);
    data.append(char(reported));
    appendCounted(&data, text);
    appendLittleEndian<qint64>(&data, stamp);
    start(0xCA0A, data);
}

void IOTFunCode::handleTagList(const IOTPackage &package)
{
    QByteArray list;
    if (HMIService *service = HMIService::getHMIService())
        service->tagGetIOTTag(&list);
    QByteArray entries;
    // One call loads the table and builds the entries, so the list the module receives matches the
    // table its later writes are checked against.
    const int count = m_tags.load(list, &entries);
    QByteArray data;
    appendLittleEndian<quint16>(&data, quint16(count));
    data.append(entries);
    answer(package, 0xCBA2, data);
}

void IOTFunCode::handleSubscribe(const IOTPackage &package)
{
    const auto in = reader(package.payload);
    qint32 longTimeNoValue = 0;
    quint16 count = 0;
    *in >> longTimeNoValue >> count;
    PANEL_DEBUG << QStringLiteral("LongTimeNoValue=%1,TagCount=%2").arg(longTimeNoValue).arg(count);
    QVector<QPair<qint32, qint32>> periods;
    for (int i = 0; i < count && !in->atEnd(); ++i) {
        qint32 id = 0, period = 0;
        *in >> id >> period;
        // A pair cut off by the end of the data is dropped; an id without its whole period must
        // not be subscribed.
        if (in->status() == QDataStream::Ok)
            periods.append({ id, period });
    }
    const QVector<IOTTagInfo> subscribed =
        m_tags.subscribe(periods, [](qint32 id) { return HMICustomService::tagValue(id); },
                         UtilsHelper::getCurrentDateTime().toMSecsSinceEpoch());
    // The answer goes out before the first values do.
    answerByte(package, 0xCB12, 0);
    // Made at the first subscription and kept for later ones, which only change its settings.
    if (!m_uploads) {
        m_uploads = std::make_unique<IOTTimerThread>(&m_tags, [](QByteArray &payload) {
            IOTProtocol::instance()->packData(0, 0xCA13, payload);
        });
    }
    m_uploads->setLongTimeNoValue(longTimeNoValue);
    // The first values are sent before the thread is started for the first time; with a later
    // subscription it may already be running.
    uploadSubscribed(subscribed);
    if (!m_uploads->isRunning())
        m_uploads->start(QThread::InheritPriority);
}

// Every subscribed tag goes out at once. The values are in the table before
// the frames go: the upload thread, taking its copies again, does not send
// them a second time.
void IOTFunCode::uploadSubscribed(const QVector<IOTTagInfo> &entries)
{
    IOTRealTimeBatch batch([](QByteArray &payload) { IOTProtocol::instance()->packData(0, 0xCA13, payload); });
    for (const IOTTagInfo &entry : entries) {
        // An entry that does not fit is left out with a warning, and the others still go.
        if (!batch.add(entry, entry.value))
            PANEL_WARNING << "IoT tag" << entry.id << "is too long for a real-time frame";
    }
    batch.flush();
}

void IOTFunCode::handleUnsubscribe(const IOTPackage &package)
{
    const auto in = reader(package.payload);
    quint16 count = 0;
    *in >> count;
    QVector<qint32> ids;
    for (int i = 0; i < count && !in->atEnd(); ++i) {
        qint32 id = 0;
        *in >> id;
        if (in->status() == QDataStream::Ok)
            ids.append(id);
    }
    // The upload thread is left as it is, even if no subscription remains.
    m_tags.unsubscribe(ids);
    answerByte(package, 0xCB14, 0);
}

// Reads reach this handler only when the link's thread left them (none
// arrive that way while the module's earlier frames wait here).
void IOTFunCode::handleReadTags(const IOTPackage &package)
{
    QByteArray data;
    // The same object answers the reads on the link's thread, so both ways build the answer alike.
    m_reads.answer(package.payload, &data);
    answer(package, IOTTagReader::kAnswer, data);
}

// Each entry is read by its own length; one whose value is not what its type
// takes, or whose tag is not one of the project's IoT tags, is refused.
void IOTFunCode::handleWriteTags(const IOTPackage &package)
{
    const QByteArray &data = package.payload;
    int at = 2;   // the module's count: the entries run to the end of the data
    QByteArray results;
    quint16 count = 0;
    // Four bytes of tag id, one of type, two of value length. An entry with a 2-byte value takes 9
    // bytes, so the first one, at 2, is followed by the next at 11.
    constexpr int kHeaderBytes = 7;
    // A rest shorter than a header ends the loop and gets no result.
    while (at + kHeaderBytes <= data.size()) {
        const auto *head = reinterpret_cast<const uchar *>(data.constData() + at);
        const qint32 id = qFromLittleEndian<qint32>(head);
        const int type = qint8(head[4]);
        const int length = qFromLittleEndian<quint16>(head + 5);
        at += kHeaderBytes;
        const int width = IOTTagInfo::writeWidth(type);
        bool accepted = false;
        // A width of -1 takes any length, 0 refuses the type, and any other width must equal the
        // entry's length. A value running past the end of the data is refused as well, but still
        // gets its result.
        if (at + length <= data.size() && (width == -1 || width == length) && width != 0 && m_tags.contains(id)) {
            const QVariant value = IOTTagInfo::decodeWrite(type, data.mid(at, length));
            // A QVariant can be valid while the date-time inside it is not, so type 11 is checked
            // a second time before the tag is set.
            accepted = value.isValid() && (type != 11 || value.toDateTime().isValid())
                       && HMICustomService::setTagValue(id, value) != 0;
        }
        // Moves on even when the entry was refused, so that the next header is read from its right
        // place.
        at += length;
        appendLittleEndian<qint32>(&results, id);
        results.append(char(accepted ? 0 : 1));
        ++count;
    }
    QByteArray answerData;
    // The count is that of the entries read here, not the one the module announced.
    appendLittleEndian<quint16>(&answerData, count);
    answerData.append(results);
    answer(package, 0xCB17, answerData);
}

void IOTFunCode::handleNetworkSettings(const IOTPackage &package)
{
    const QByteArray &data = package.payload;
    const int mode = data.isEmpty() ? 0 : quint8(data.at(0));
    // Byte 0 is the mode, the three addresses for SetStaticIP start at 1, 5 and 9, and the two DNS
    // servers at 13 and 17: 21 bytes in all. The DNS servers are set in either mode, the other
    // addresses in mode 1 alone.
    UtilsHelper::SetDNS(mode, dottedAt(data, 13), dottedAt(data, 17));
    if (mode == 1)
        UtilsHelper::SetStaticIP(dottedAt(data, 1), dottedAt(data, 5), dottedAt(data, 9), false);
    else
        UtilsHelper::SetAutoIP(false);
    // The answer is a zero byte followed by the request's data unchanged.
    answer(package, 0xCB01, QByteArray(1, '\0') + data);
}

void IOTFunCode::handleDnsSettings(const IOTPackage &package)
{
    const QByteArray &data = package.payload;
    const int mode = data.isEmpty() ? 0 : quint8(data.at(0));
    // Without the static addresses the DNS servers follow the mode byte directly, at 1 and 5.
    UtilsHelper::SetDNS(mode, dottedAt(data, 1), dottedAt(data, 5));
    answerByte(package, 0xCB03, 0);
}

void IOTFunCode::handleNetworkReport(const IOTPackage &package)
{
    constexpr int kNetFileBytes = 255;
    // Stays 0 when the file cannot be read or BOOTPROTO is not "static". Only the first 255 bytes
    // are searched, so the entry has to stand within them.
    char mode = 0;
    QFile netFile(UtilsHelper::boardPath(QStringLiteral("/etc/net.conf")));
    if (netFile.open(QIODevice::ReadOnly)) {
        const QByteArray config = netFile.read(kNetFileBytes);
        char value[UtilsHelper::kNetCfgValueSize] = {};
        if (UtilsHelper::GetNetCfgValue(config.constData(), "BOOTPROTO", value) == 0 && qstrcmp(value, "static") == 0)
            mode = 1;
    }
    unsigned char mac[6] = {}, ip[4] = {}, mask[4] = {}, gateway[4] = {};
    // Without the interface's configuration the request gets no answer at all.
    if (UtilsHelper::GetNetConfig("eth0", mac, ip, mask, gateway) != 0)
        return;
    char dns1[UtilsHelper::kDnsTextSize] = {}, dns2[UtilsHelper::kDnsTextSize] = {};
    const bool haveDns = UtilsHelper::GetDNS(dns1, dns2) == 0;
    // The answer has a fixed 27 bytes: mode 1, MAC 6, then address, mask, gateway and two DNS
    // servers of 4 each. Unknown DNS servers are sent as zeros to keep that length.
    QByteArray data(1, mode);
    data.append(reinterpret_cast<const char *>(mac), 6);
    data.append(reinterpret_cast<const char *>(ip), 4);
    data.append(reinterpret_cast<const char *>(mask), 4);
    data.append(reinterpret_cast<const char *>(gateway), 4);
    data.append(haveDns ? addressBytes(dns1) : QByteArray(4, '\0'));
    data.append(haveDns ? addressBytes(dns2) : QByteArray(4, '\0'));
    answer(package, 0xCB19, data);
}
