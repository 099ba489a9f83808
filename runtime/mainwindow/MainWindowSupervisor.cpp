// The runtime's side of the supervisor channel: the display state sent at
// each connection, and what the supervisor's messages change here.

#include "MainWindow.h"

#include "HMICustomService.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "IOTFunCode.h"
#include "PanelDebug.h"
#include "QSSMessageBox.h"
#include "RuntimeIni.h"
#include "RuntimeIniWriter.h"
#include "SaverView.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "StreamVersion.h"
#include "TcpClient.h"
#include "UserModel.h"
#include "UtilsHelper.h"

#include <QtCore/QDataStream>
#include <QtCore/QTimer>

namespace {

// Turns the supervisor's messages into register writes, screen changes, tag values and logons, and
// answers over the same channel through send(). On connection, slot_panelAutostartConnected reads
// the project's ini, sends the display values and copies them into registers. Later messages enter
// at slot_receivedPanelAutoStartMessage, which deals with saver, beep, alarm export and IoT
// messages before it asks for the tag service that the rest depend on. Showing and leaving the
// saver share m_screenBeforeSaver, where -1 means there is no screen to return to.
constexpr int kRegisterSaverWait = 9190;
constexpr int kRegisterBacklightWait = 9191;
constexpr int kRegisterBacklight = 9192;
constexpr int kRegisterVolume = 9375;
constexpr int kRegisterDeviceId = 9385;
constexpr int kDeviceIdWords = 20;
constexpr int kIotAnswerDelayMs = 100;

void send(const char *name, const QByteArray &payload = QByteArray())
{
    TcpClient::instance()->sendMessage(QLatin1String(name), payload);
}

// Decides both whether the volume is in the connection payload and whether its register is
// written, so the two stay in step.
bool isA40i()
{
    return HMIMetaInfo::isA40iDeviceType(HMIMetaInfo::deviceType());
}

} // namespace

void MainWindow::slot_panelAutostartConnected()
{
    // The ini is opened right after this, so a value still waiting in the writer has to reach the
    // file first, or the old one would be sent.
    m_iniWriter->flush();   // the start language chosen last
    const auto ini = RuntimeIni::open(m_projectPath);
    const qint32 saverWait = ini->value(QStringLiteral("ScreenSaver/SCRWaitTime"), 3).toInt();
    const qint32 backlightWait = ini->value(QStringLiteral("ScreenSaver/BLWaitTime"), 5).toInt();
    const qint32 backlight = ini->value(QStringLiteral("BlackLight"), 90).toInt();
    const qint32 volume = ini->value(QStringLiteral("Volume"), 90).toInt();
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    // The stream carries no field names or count, so order and width are the format. Three qint32
    // values take 12 bytes ahead of the flags, or 16 when the volume follows; the receiver must
    // know the device type to tell which.
    out << saverWait << backlightWait << backlight;
    if (isA40i())
        out << volume;
    out << ini->value(QStringLiteral("CursorVisible"), true).toBool() << HMIMetaInfo::beepClickEnabled()
        << ini->value(QStringLiteral("StartLanguage"), QStringLiteral("en_US")).toString();
    send("screenSaver", payload);

    // The registers take the very values just sent, defaults included, so panel and supervisor
    // start from the same state.
    writeWord(kRegisterSaverWait, saverWait);
    writeWord(kRegisterBacklightWait, backlightWait);
    writeWord(kRegisterBacklight, backlight);
    if (isA40i()) {
        writeWord(kRegisterVolume, volume);
        // The IoT platform knows the panel by its sequence number.
        DeviceIdentify identity;
        const bool read = UtilsHelper::getDeviceIdentify(identity, false);
        // A failed read still writes the registers, with a fixed text in place of the sequence
        // number.
        writeRegisters(kRegisterDeviceId, read ? identity.iotSequence : QByteArrayLiteral("NO DEVICE ID"), kDeviceIdWords);
    }
}

// Reads the ini anew at each call, so a changed setting counts from the next message on. An id
// that is not among the project's screens is treated like a missing key: 12 in a project with
// screens 1 to 3 gives -1.
int MainWindow::saverScreenId() const
{
    const int id = RuntimeIni::open(m_projectPath)->value(QStringLiteral("ScreenSaver/OnScreenId"), -1).toInt();
    return screenIds().contains(id) ? id : -1;
}

void MainWindow::slot_receivedPanelAutoStartMessage(const QString &name, const QByteArray &payload)
{
    const int saverId = saverScreenId();
    if (name == QLatin1String("screenSaverActivated")) {
        showSaverScreen(saverId);
        return;
    }
    if (name == QLatin1String("screenSaverDisabled")) {
        leaveSaverScreen(saverId);
        return;
    }
    QDataStream in(payload);
    setProjectStreamVersion(in);
    if (name == QLatin1String("beepClickEnabled")) {
        bool click = false, alarm = false;
        in >> click >> alarm;
        HMIMetaInfo::setBeepClickEnabled(click);
        HMIMetaInfo::setBeepACKEnabled(alarm);
        return;
    }
    if (name == QLatin1String("exportAlarmRecord")) {
        exportAlarmRecord(payload);
        return;
    }
    if (handleIotMessage(name))
        return;
    // Everything below is dropped while there is no tag service. readerData relies on this check,
    // as it uses the service without testing it again.
    if (!HMIService::getHMIService())
        return;
    // VolumeChange, SaverChanged and ScreenListChange only announce a change: the values come from
    // the file, so they must be stored there before the message arrives. BlackLightChange brings
    // its level in the payload instead.
    const auto ini = RuntimeIni::open(m_projectPath);
    if (name == QLatin1String("BlackLightChange")) {
        qint32 level = 0;
        in >> level;
        writeWord(kRegisterBacklight, level);
    } else if (name == QLatin1String("VolumeChange")) {
        writeWord(kRegisterVolume, ini->value(QStringLiteral("Volume"), 90).toInt());
    } else if (name == QLatin1String("SaverChanged")) {
        writeWord(kRegisterSaverWait, ini->value(QStringLiteral("ScreenSaver/SCRWaitTime"), 3).toInt());
        writeWord(kRegisterBacklightWait, ini->value(QStringLiteral("ScreenSaver/BLWaitTime"), 5).toInt());
    } else if (name == QLatin1String("ScreenListChange")) {
        const QStringList list = ini->value(QStringLiteral("ScreenList")).toStringList();
        // The first entry becomes the start screen, so a list of 5, 2, 9 selects 5. An empty list
        // keeps the former start screen and its register.
        if (!list.isEmpty()) {
            m_startScreenId = list.first().toInt();
            writeWord(kRegisterStartScreen, m_startScreenId);
        }
    } else if (name == QLatin1String("Poweroff")) {
        // Power is going: no retained-data write may be cut half way.
        HMIMetaInfo::setRWRetain(false);
        PANEL_DEBUG << "get poweroff ,set rw false";
    } else if (name == QLatin1String("UsbIdToReadData")) {
        readerData(payload);
    } else if (name == QLatin1String("GetIotSysValue")) {
        sendIotValues();
    }
}

// The result tells whether the name was recognised, not whether anything was done. RebootIot on a
// board without the module returns true and has no effect, which ends the dispatch there.
bool MainWindow::handleIotMessage(const QString &name)
{
    const bool iot = HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType());
    if (name == QLatin1String("LinkModChange") || name == QLatin1String("RebootIot")) {
        if (name == QLatin1String("LinkModChange"))
            PANEL_DEBUG << "LinkModChange,reboot iot modle";
        if (iot)
            IOTFunCode::instance()->RebootIot();
    } else if (name == QLatin1String("WaitIOTArk")) {
        if (iot)
            IOTFunCode::instance()->WaitIotArk();
    } else if (name == QLatin1String("SetNTP")) {
        PANEL_DEBUG << "get autorun SetNTP";
        // Only a panel with the module has its link to make.
        if (iot)
            IOTFunCode::instance()->SetNTP();
    } else {
        return false;
    }
    return true;
}

void MainWindow::showSaverScreen(int saverId)
{
    // The flag and the signal come before the id is tested, so the saver state is reported even
    // when the project has no saver screen.
    HMIMetaInfo::setScreenSaverVisible(true);
    emit screenSaverActivated();
    if (saverId == -1)
        return;
    // Noted before ActivateScreen can change the current screen; leaveSaverScreen returns to this
    // one.
    m_screenBeforeSaver = m_currentScreenId;
    if (!popupScreenIds().contains(m_currentScreenId))
        ActivateScreen(QString::number(saverId), true);
    // Built on first use and then kept, since leaving the saver only hides it. The scene is loaded
    // first if need be, so that setScene gets an existing one.
    if (!m_saverView) {
        m_saverView = new SaverView(this);
        if (!loadedScene(saverId))
            loadScreens(saverId);
        m_saverView->setScene(loadedScene(saverId));
        m_saverView->setTransform(m_mainView->transform());
    }
    // Qt hides a widget when its window flags are set, so showFullScreen has to come afterwards.
    // Qt::Window makes the view a window of its own, which full screen requires.
    m_saverView->setWindowFlags(windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
    m_saverView->showFullScreen();
}

void MainWindow::leaveSaverScreen(int saverId)
{
    if (HMIService *service = HMIService::getHMIService())
        service->setNoUserOperationTimeStatus(true);
    HMIMetaInfo::setScreenSaverVisible(false);
    // If screen 7 was noted, it is activated again unless it is a popup, and the note goes back to
    // -1. A repeated screenSaverDisabled then leaves the current screen alone.
    if (m_screenBeforeSaver != -1) {
        if (!popupScreenIds().contains(m_screenBeforeSaver))
            ActivateScreen(QString::number(m_screenBeforeSaver), true);
        m_screenBeforeSaver = -1;
    }
    if (m_saverView) {
        // Hidden before the signal, so its receivers find the saver view already gone.
        m_saverView->hide();
        emit screenSaverDeactivated();
    } else if (saverId == -1) {
        // Without a saver screen nothing else reports the end to the jobs.
        emit screenSaverDeactivated();
    }
}

// The payload is a reader number, a blank and the data. Only the first blank splits, so "2 AB 12"
// gives reader 2 and "AB 12". Without a blank, left(-1) returns the whole text as the number and
// the data stays empty.
void MainWindow::readerData(const QByteArray &payload)
{
    const QString text = QString::fromLatin1(payload);
    const int blank = text.indexOf(QLatin1Char(' '));
    const int reader = text.left(blank).toInt();
    const QString data = blank < 0 ? QString() : text.mid(blank + 1);
    // A reader's data may be a user's password: its length only.
    PANEL_DEBUG << "UsbIdToReadData" << reader << data.size() << "characters";
    const auto tag = m_usbReaderTags.constFind(reader);
    if (tag != m_usbReaderTags.constEnd())
        HMIService::getHMIService()->setTagValue(tag.value(), QVariant(data), 0, 0, true, true, 0, false);
    // Reader numbers start at 1 and the flags at index 0, so reader 2 looks at entry 1. Text that
    // is no number becomes 0 and fails the range test, which must come before at().
    if (reader >= 1 && reader <= m_readerLogonFlags.size() && m_readerLogonFlags.at(reader - 1))
        readerLogon(data);
}

void MainWindow::readerLogon(const QString &data)
{
    // The card identifies one user; a card that fits two identifies nobody.
    const QList<int> users = userModel()->usersWithPassword(data, 2);
    // When no user matches, nothing happens and no message appears.
    if (users.size() == 1) {
        // A card holding the shared default password proves nothing.
        if (userModel()->refusedForDefaultPassword(users.first()))
            QSSMessageBox(QSSMessageBox::Warning, tr("Logon"),
                          tr("Replace the default password at the logon dialog first!"), this).exec();
        else
            userModel()->logonUserId(users.first());
    } else if (users.size() > 1) {
        QSSMessageBox(QSSMessageBox::Warning, tr("Logon"), tr("Duplicate login user"), this).exec();
    }
}

void MainWindow::sendIotValues()
{
    // Each block goes out after the module's answer time, without holding
    // the GUI thread; a board without the module sends an empty value block.
    QTimer::singleShot(kIotAnswerDelayMs, this, [this] {
        QByteArray values;
        if (HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType()))
            IOTFunCode::instance()->GetIotSysValue(values);
        send("IotSysVal", values);
        // Started only once the values are sent, so LinkStatus always follows IotSysVal, about 200
        // ms after the request. Both timers have this window as context, and Qt drops them if it
        // is destroyed first.
        QTimer::singleShot(kIotAnswerDelayMs, this, [] {
            QByteArray links;
            HMICustomService::iot_get_connections(&links);
            send("LinkStatus", links);
        });
    });
}
