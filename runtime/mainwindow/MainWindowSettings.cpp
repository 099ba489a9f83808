// System functions with which a project sets the panel itself: clock and
// zone, backlight, saver times, volume and key sounds, network mode and
// addresses, the style sheet and the USB readers' tags. Several ask the
// supervisor through the channel, several keep the setting in runtime.ini.

#include "MainWindow.h"

#include "EmbedScreenView.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "IOTProtocol.h"
#include "PanelDebug.h"
#include "RuntimeIni.h"
#include "ScreenDialog.h"
#include "ScreenView.h"
#include "ScriptServiceUse.h"
#include "SetIPAddressThread.h"
#include "SettingField.h"
#include "StreamVersion.h"
#include "TcpClient.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QDataStream>
#include <QtEndian>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QRegularExpression>
#include <QSettings>

namespace {

constexpr int kMaxWaitMinutes = 255;
constexpr int kFullVolume = 100;
constexpr unsigned short kNetModeCommand = 0xCA02;
const QString kOriginalStyle = QStringLiteral("original.css");

// Four bytes, high byte first unless the stream's byte order is changed: 100 becomes 00 00 00 64.
QByteArray intPayload(int value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << qint32(value);
    return bytes;
}

void sendInt(const char *name, int value)
{
    TcpClient::instance()->sendMessage(QLatin1String(name), intPayload(value));
}

// The tag values of a clock function, in argument order.
QList<int> tagValues(HMIService *service, const QStringList &fields, int first, int count)
{
    // Each field is a tag id, and a missing one reads as tag 0. The list has count entries in any
    // case, so dateOf and timeOf can index it freely. Without a service the entries are -1, which
    // both of them refuse.
    QList<int> values;
    for (int i = first; i < first + count; ++i)
        values << (service ? service->tagValue(fields.value(i).toInt(nullptr, 10)).toInt() : -1);
    return values;
}

// Bounds first, then the calendar: 31 April or a month 0 is no date.
QDate dateOf(const QList<int> &v)
{
    // The cast turns a negative value into a huge one, so the upper bound refuses it too: -1
    // becomes 4294967295.
    if (uint(v.at(0)) < 2000 || uint(v.at(0)) > 9999 || uint(v.at(1)) > 12 || uint(v.at(2)) > 31)
        return QDate();
    return QDate(v.at(0), v.at(1), v.at(2));
}

QTime timeOf(const QList<int> &v)
{
    // QTime() is invalid and differs from midnight, which 0, 0, 0 gives as a valid time.
    if (uint(v.at(0)) > 23 || uint(v.at(1)) > 59 || uint(v.at(2)) > 59)
        return QTime();
    return QTime(v.at(0), v.at(1), v.at(2));
}

void setClock(const QDate &date, const QTime &time)
{
    // Both parts have to be valid, so the clock is never set from half an input.
    if (!date.isValid() || !time.isValid())
        return;
    QDateTime moment(date, time);
    UtilsHelper::SetDateTime(moment);
}

bool isAddress(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$"));
    return pattern.match(text).hasMatch();
}

} // namespace

void MainWindow::SetHMIDateTime(const QString &arguments)
{
    const QStringList fields = arguments.split(QLatin1Char(','));
    const ScriptServiceUse use;
    // The six tags hold year, month, day, hour, minute and second. With 2023, 2, 30 the date is
    // invalid, and the time tags are not even read.
    const QDate date = dateOf(tagValues(use.service(), fields, 0, 3));
    if (!date.isValid())
        return;
    setClock(date, timeOf(tagValues(use.service(), fields, 3, 3)));
}

void MainWindow::SetHMIDate(const QString &arguments)
{
    const ScriptServiceUse use;
    const QTime now = UtilsHelper::getCurrentDateTime().time();
    // The time of day is kept, but rebuilt from whole seconds, which drops the milliseconds.
    setClock(dateOf(tagValues(use.service(), arguments.split(QLatin1Char(',')), 0, 3)),
             QTime(now.hour(), now.minute(), now.second()));
}

void MainWindow::SetHMITime(const QString &arguments)
{
    const ScriptServiceUse use;
    // Only the time comes from tags, and today's date is kept.
    setClock(UtilsHelper::getCurrentDate(), timeOf(tagValues(use.service(), arguments.split(QLatin1Char(',')), 0, 3)));
}

void MainWindow::SetHMITimeZone(const QString &arguments)
{
    if (!arguments.contains(QLatin1Char('(')) || !arguments.contains(QLatin1Char(')')))
        return;
    // The zone is the text in the last pair of brackets, so brackets earlier in a display name do
    // no harm: "City (East) (UTC+08:00)" gives "UTC+08:00".
    QString zone = arguments.mid(arguments.lastIndexOf(QLatin1Char('(')) + 1);
    zone = zone.left(zone.indexOf(QLatin1Char(')')));
    zone.remove(QRegularExpression(QStringLiteral("\\s")));
    // The zone ends up in the board's shell profile: only the plain form.
    static const QRegularExpression pattern(QStringLiteral("^UTC([+-]\\d{1,2}(:\\d{2})?)?$"));
    // "UTC", "UTC+8" and "UTC+08:00" pass, while "GMT+8" is refused before anything is stored.
    if (!pattern.match(zone).hasMatch()) {
        PANEL_DEBUG << "time zone refused:" << zone;
        return;
    }
    {
        const auto ini = RuntimeIni::open(m_projectPath);
        ini->setValue(QStringLiteral("TimeZone"), zone);
        // sync() writes the cached values to the file, so it has to come before syncFile, which
        // works on the file itself.
        ini->sync();
        FileSync::syncFile(ini->fileName());
    }
    UtilsHelper::SetHMITimeZone(zone);
}

void MainWindow::SetBacklight(const QString &arguments)
{
    if (runOnGuiThread([=] { SetBacklight(arguments); }))
        return;
    int level = 0;
    // Nothing is sent when the first field yields no number, so the backlight keeps its level.
    if (SettingField::toInt(HMIService::getHMIService(), arguments.section(QLatin1Char(','), 0, 0), &level))
        sendInt("setBacklight", level);
}

void MainWindow::SetBacklightMode(const QString &arguments)
{
    if (runOnGuiThread([=] { SetBacklightMode(arguments); }))
        return;
    // Only 1 means on. Any other number, and text that is no number, gives 0 and turns the
    // backlight off.
    const int level = arguments.section(QLatin1Char(','), 0, 0).toInt() == 1 ? 100 : 0;
    UtilsHelper::SetBacklight(level);
    sendInt("setBacklight", level);
}

void MainWindow::SetVolume(const QString &arguments)
{
    if (runOnGuiThread([=] { SetVolume(arguments); }))
        return;
    if (!HMIMetaInfo::isA40iDeviceType(HMIMetaInfo::deviceType()))
        return;
    int level = 0;
    if (SettingField::toInt(HMIService::getHMIService(), arguments.section(QLatin1Char(','), 0, 0), &level))
        sendInt("setVolume", level);
}

void MainWindow::SetNetMode(const QString &arguments)
{
    int mode = 0;
    // There is no move to the GUI thread here. As in the clock functions, the service is reached
    // through ScriptServiceUse, which has to stay in scope while the tag is read.
    const ScriptServiceUse use;
    if (!SettingField::toInt(use.service(), arguments.section(QLatin1Char(','), 0, 0), &mode))
        return;
    // Little-endian, as every number the IoT module reads.
    QByteArray payload(4, '\0');
    qToLittleEndian<qint32>(mode, payload.data());
    // Mode 1 travels as 01 00 00 00. A failure is only logged, and the calling project gets no
    // status.
    if (IOTProtocol::instance()->packCmd(0, kNetModeCommand, payload, 1) != 0)
        PANEL_WARNING << "network mode" << mode << "not taken: the panel has no IoT module link";
}

void MainWindow::SetScreenSaverTime(const QString &arguments)
{
    setWaitTime(arguments, QStringLiteral("ScreenSaver/SCRWaitTime"), "SetScreenSaverTime");
}

void MainWindow::SetBacklightTime(const QString &arguments)
{
    setWaitTime(arguments, QStringLiteral("ScreenSaver/BLWaitTime"), "setBacklightTime");
}

void MainWindow::setWaitTime(const QString &arguments, const QString &key, const char *message)
{
    // The lambda copies only the pointer in message, so callers have to pass text that outlives a
    // later call, such as a string literal.
    if (runOnGuiThread([=] { setWaitTime(arguments, key, message); }))
        return;
    int minutes = 0;
    if (!SettingField::toInt(HMIService::getHMIService(), arguments.section(QLatin1Char(','), 0, 0), &minutes))
        return;
    // The same bounded value is stored and sent: 300 becomes 255, and -5 becomes 0.
    minutes = qBound(0, minutes, kMaxWaitMinutes);
    {
        // The file is complete before the message goes out, so a receiver that reads it then finds
        // the new value.
        const auto ini = RuntimeIni::open(m_projectPath);
        ini->setValue(key, minutes);
        ini->sync();
        FileSync::syncFile(ini->fileName());
    }
    sendInt(message, minutes);
}

void MainWindow::SetGlobalSoundControl(const QString &arguments)
{
    if (runOnGuiThread([=] { SetGlobalSoundControl(arguments); }))
        return;
    const int code = arguments.section(QLatin1Char(','), 0, 0).toInt(nullptr, 10);
    const auto ini = RuntimeIni::open(m_projectPath);
    // 0 is off, 2 toggles and any other number is on. Text that is no number counts as 0.
    bool on = code != 0;
    if (code == 2) {
        const bool clicks = ini->value(QStringLiteral("BeepWhenClicked"), true).toBool();
        const bool alarms = ini->value(QStringLiteral("BeepWhenAlarm"), true).toBool();
        // Clicks and alarms share one state after this call. If either is on, the toggle turns
        // both off; only when both are off does it turn them on.
        on = clicks ? false : !alarms;
    }
    ini->setValue(QStringLiteral("BeepWhenClicked"), on);
    ini->setValue(QStringLiteral("BeepWhenAlarm"), on);
    ini->sync();
    HMIMetaInfo::setBeepClickEnabled(on);
    HMIMetaInfo::setBeepACKEnabled(on);
    FileSync::syncFile(ini->fileName());
    // The message carries no value, so it is sent after the setting has been stored.
    TcpClient::instance()->sendMessage(QStringLiteral("SetGlobalSoundControl"), QByteArray());
    // Turning the sound on sets full volume, whatever level SetVolume asked for before.
    UtilsHelper::SetVolume(on ? kFullVolume : 0);
}

void MainWindow::SetIPAddress(const QString &arguments)
{
    setNetworkAddress(arguments, false);
}

void MainWindow::SetNet2IPAddress(const QString &arguments)
{
    setNetworkAddress(arguments, true);
}

void MainWindow::setNetworkAddress(const QString &arguments, bool secondPort)
{
    if (runOnGuiThread([=] { setNetworkAddress(arguments, secondPort); }))
        return;
    // The fields are mode, address, mask, gateway and, if wanted, a tag for the result. Missing
    // addresses read as empty text, and without a fifth field the result tag is -1.
    const QStringList fields = arguments.split(QLatin1Char(','));
    HMIService *service = HMIService::getHMIService();
    const QString mode = fields.value(0);
    const QString address = SettingField::userText(service, fields.value(1));
    const QString mask = SettingField::userText(service, fields.value(2));
    const QString gateway = SettingField::userText(service, fields.value(3));
    const int resultTag = fields.size() > 4 ? SettingField::userText(service, fields.at(4)).toInt() : -1;
    const bool automatic = mode == QLatin1String("1");
    if (!secondPort)
        PANEL_DEBUG << "SetIPAddress" << mode << address << mask << gateway;
    // In automatic mode the addresses may be empty or malformed. Otherwise one bad field refuses
    // the whole call, before anything is stored or applied.
    if (!automatic && (!isAddress(address) || !isAddress(mask) || !isAddress(gateway))) {
        SettingField::writeStatus(service, resultTag, SettingField::kRefused);
        return;
    }
    // The second port uses the same keys with a 1 appended, as in MainIPAddress1.
    const QString suffix = secondPort ? QStringLiteral("1") : QString();
    {
        const auto ini = RuntimeIni::open(m_projectPath);
        // The switch decides only whether the settings are stored; the worker below applies them
        // either way. Automatic mode leaves the stored addresses as they were.
        if (ini->value(QStringLiteral("AutoChangeIPEnable") + suffix, false).toBool()) {
            ini->setValue(QStringLiteral("AutoIp") + suffix, automatic);
            if (!automatic) {
                ini->setValue(QStringLiteral("MainIPAddress") + suffix, address);
                ini->setValue(QStringLiteral("MainMaskAddress") + suffix, mask);
                ini->setValue(QStringLiteral("MainGateWayAddress") + suffix, gateway);
            }
        }
        ini->sync();
        FileSync::syncFile(ini->fileName());
    }
    // The outcome of the apply is the status: it comes back from the worker.
    auto *worker = new SetIPAddressThread(mode, address, mask, gateway, secondPort);
    // Connected ahead of the cleanup below, so the result is read before the worker is freed. With
    // this window as context, the status is not written once the window is gone.
    connect(worker, &QThread::finished, this, [worker, resultTag] {
        SettingField::writeStatus(HMIService::getHMIService(), resultTag,
                                  worker->result() == 0 ? SettingField::kDone : SettingField::kRefused);
    });
    // The worker outlives a window that goes first; it ends on its own. It is
    // freed only once joined: finished() is said while its thread still runs
    // Qt's last steps on it (a join at that point is a short one).
    connect(worker, &QThread::finished, worker, [worker] {
        worker->wait();
        worker->deleteLater();
    });
    worker->start();
}

void MainWindow::SetStyle(const QString &arguments)
{
    if (runOnGuiThread([=] { SetStyle(arguments); }))
        return;
    QString name = arguments;
    int number = -1;
    bool isNumber = false;
    // The argument is a tag reference, a number or a sheet's name. Plain "0" means the next sheet,
    // while a tag that holds 0 is looked up as style number 0.
    if (SettingField::isTagReference(arguments)) {
        isNumber = SettingField::toInt(HMIService::getHMIService(), arguments, &number);
        name = QString::number(SettingField::referencedTag(arguments));
    } else if (arguments == QLatin1String("0")) {
        name = QStringLiteral("Toggle");
    } else {
        number = arguments.toInt(&isNumber);
    }
    // A number without an entry keeps the name set above. For a reference that is the tag's own
    // number: tag 12 with an unlisted value leads to 12.css.
    if (isNumber && m_project.styleNumbers.contains(number))
        name = m_project.styleNumbers.value(number);
    if (name == QLatin1String("Toggle")) {
        QStringList sheets = QDir(QStringLiteral(":/images/")).entryList({ QStringLiteral("*.css") }, QDir::Files,
                                                                          QDir::Name);
        sheets.erase(std::remove_if(sheets.begin(), sheets.end(),
                                    [](const QString &sheet) {
                                        return sheet.contains(QLatin1String("StringInputPanel_default"))
                                               || sheet.contains(QLatin1String("NumberInputPanel_default"))
                                               || sheet == QLatin1String("stylesheet.css");
                                    }),
                     sheets.end());
        // The original look has no sheet in the listing and is added as the last stop. The list is
        // therefore never empty, and the modulo below cannot divide by zero.
        sheets << kOriginalStyle;
        // With a.css, b.css and original.css, the step from original.css is (2 + 1) % 3 = 0, back
        // to a.css. An unknown current file has index -1 and also leads to the first.
        m_currentStyleFile = sheets.at((sheets.indexOf(m_currentStyleFile) + 1) % sheets.size());
    } else {
        m_currentStyleFile = name + QStringLiteral(".css");
    }
    const QString path = QStringLiteral(":/images/") + m_currentStyleFile;
    // A missing sheet leaves the look as it is, except for number 0: opening the file then fails
    // below, and the empty sheet removes the current style.
    if (m_currentStyleFile != kOriginalStyle && !QFile::exists(path) && !(isNumber && number == 0))
        return;
    QString sheet;
    if (m_currentStyleFile != kOriginalStyle) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // The text ends at the first zero byte. Without one, the whole file is used.
            sheet = QString::fromLatin1(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
        } else {
            PANEL_DEBUG << path << file.errorString();
        }
    }
    qApp->setStyleSheet(sheet);
    repaintShownScenes();
}

void MainWindow::repaintShownScenes()
{
    QList<QGraphicsView *> views;
    if (m_mainView)
        views << m_mainView;
    // Besides the main view, the current screen's embedded views and the open popups show scenes
    // of their own, which need a repaint too.
    for (EmbedScreenView *view : m_embeddedViews.value(m_currentScreenId))
        views << view;
    if (m_popupDialog)
        views << m_popupDialog->view();
    for (ScreenDialog *dialog : qAsConst(m_popupDialogs))
        views << dialog->view();
    for (QGraphicsView *view : qAsConst(views)) {
        if (view && view->scene())
            view->scene()->update();
    }
}

void MainWindow::SetUsbConnectData(const QString &arguments)
{
    if (runOnGuiThread([=] { SetUsbConnectData(arguments); }))
        return;
    const QStringList fields = arguments.split(QLatin1Char(','));
    // "3,120" assigns tag 120 to reader 3. A later call for the same reader replaces its tag.
    m_usbReaderTags.insert(fields.value(0).toInt(nullptr, 10), fields.value(1).toInt(nullptr, 10));
}
