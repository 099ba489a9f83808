/*
 * Acts on the named messages that arrive from the runtime over the TCP channel, and applies
 * language and Ethernet settings to the panel. One slot matches the name and passes the payload to
 * a handler, which decodes it with QDataStream, updates the members shared with the rest of the
 * class, drives the board and, for some messages, sends an answer back. Reading and writing both
 * set the project's stream version first, because the two ends must agree on it to decode the
 * values.
 */
#include "MainWidget.h"

#include "BacklightAndSaver.h"
#include "ConfigPanel.h"
#include "DownloadPasswordPage.h"
#include "MessageDlg.h"
#include "HMILoader.h"
#include "HMIMetaInfo.h"
#include "IotSysValue.h"
#include "PRO_HMIServer.h"
#include "PanelAutostartMetaDate.h"
#include "RuntimeSettings.h"
#include "StreamVersion.h"
#include "SupervisorTranslations.h"
#include "TcpServer.h"
#include "UpdateServerState.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtCore/QTranslator>
#include <QtWidgets/QApplication>

namespace {

// A payload that is empty or shorter than four bytes yields 0, as QDataStream sets the value to 0
// when it runs past the end. Callers must cope with that 0: setBacklightLevel raises it to 30,
// setSaverTimes takes it as a stage switched off.
int readInt(const QByteArray &payload)
{
    QDataStream in(payload);
    setProjectStreamVersion(in);
    qint32 value = 0;
    in >> value;
    return value;
}

QString knownLanguage(const QString &language)
{
    static const QStringList known { QStringLiteral("en_US"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW") };
    return known.contains(language) ? language : QStringLiteral("en_US");
}

bool isA40i()
{
    return HMIMetaInfo::isA40iDeviceType(HMIMetaInfo::deviceType());
}

} // namespace

// Names are matched exactly and case counts: setBacklightTime starts small, SetScreenSaverTime
// does not. The IoT branches test m_iotValues first, because it is null on panels without the
// module.
void MainWidget::slot_receivedPanelRuntimeMessage(const QString &name, const QByteArray &payload)
{
    if (name == QLatin1String("hide_dlgLoader")) {
        if (PRO_HMIServer *server = PanelAutostartMetaDate::proHmiServer())
            server->hideLoader();
    } else if (name == QLatin1String("openControlPanel")) {
        openControlPanel();
    } else if (name == QLatin1String("calibrateTouchScreen")) {
        UtilsHelper::calibrate(RuntimeSettings::getValue("CursorVisible").toBool());
    } else if (name == QLatin1String("setBacklight")) {
        setBacklightLevel(payload);
    } else if (name == QLatin1String("setVolume")) {
        setVolumeLevel(payload);
    } else if (name == QLatin1String("setBacklightTime") || name == QLatin1String("SetScreenSaverTime")) {
        setSaverTimes(name, payload);
    } else if (name == QLatin1String("screenSaver")) {
        takeDisplayState(payload);
    } else if (name == QLatin1String("SetGlobalSoundControl")) {
        rereadSoundSettings();
    } else if (name == QLatin1String("restoreFactorySettings")) {
        restoreFactorySettings();
    } else if (name == QLatin1String("startFactoryMode")) {
        startFactoryMode();
    } else if (name == QLatin1String("deleteSaver")) {
        m_saver->wakeUp();
    } else if (name == QLatin1String("exportAlarmProcess")) {
        m_configPanel->setDownloadProgress(readInt(payload));
    } else if (name == QLatin1String("exportAlarmResult")) {
        // The page waited for the runtime's export: its controls come back
        // also when the panel was left meanwhile (it would stay locked).
        if (isVisible())
            m_configPanel->setDownloadProgress(100);
        m_configPanel->setDownloadPageEnabled(true);
        // What was exported is made durable before the operator is told. The
        // flush runs beside the GUI thread: on a busy disk it takes seconds.
        const QPointer<MainWidget> self(this);
        // The lambda copies payload, since the caller's reference may be gone by the time it runs,
        // and on the pool thread it does not look into self.
        QThreadPool::globalInstance()->start([self, payload] {
            UtilsHelper::sync();
            // Posted to the application's thread, where widgets live: the check of self and the
            // use after it both happen there, so the widget cannot be destroyed between the two.
            QMetaObject::invokeMethod(qApp, [self, payload] {
                if (self && self->isVisible())
                    self->showExportResult(payload);
            });
        });
    } else if (m_iotValues && name == QLatin1String("IotSysVal")) {
        m_iotValues->setBlock(payload);
    } else if (m_iotValues && name == QLatin1String("LinkStatus")) {
        m_iotValues->setLinkBytes(payload);
    } else if (m_iotValues && name == QLatin1String("IotSysErr")) {
        m_iotValues->updateSysErr(payload);
    }
    // The IoT messages on a panel without an IoT module, and unknown names:
    // nothing to do.
}

void MainWidget::showExportResult(const QByteArray &payload)
{
    QDataStream in(payload);
    setProjectStreamVersion(in);
    bool done = false;
    in >> done;
    MessageDlg *box = m_configPanel->messageBox();
    box->setMessage(done ? tr("export successful!") : tr("export failure!"), MessageDlg::Notice);
    box->open();
}

void MainWidget::send(const char *name, const QByteArray &payload)
{
    TcpServer::instance()->sendMessage(QLatin1String(name), payload);
}

void MainWidget::setBacklightLevel(const QByteArray &payload)
{
    // Bounds the request to 30..100: 10 becomes 30 and 250 becomes 100. The answer carries the
    // bounded level, so the runtime learns what was really set.
    const int level = qBound(30, readInt(payload), 100);
    m_backlight = level;
    RuntimeSettings::setValue("BlackLight", level);
    UtilsHelper::SetBacklight(level);
    QByteArray answer;
    QDataStream out(&answer, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    out << qint32(level);
    send("BlackLightChange", answer);
}

void MainWidget::setVolumeLevel(const QByteArray &payload)
{
    if (!isA40i())
        return;
    const int volume = qBound(0, readInt(payload), 100);
    m_volume = volume;
    RuntimeSettings::setValue("Volume", volume);
    UtilsHelper::SetVolume(volume);
    send("VolumeChange");
}

// Each message brings one of the two waits; the other is read from the settings. The received wait
// is not stored there by this method. Handing both to m_saver also wakes a sleeping panel.
void MainWidget::setSaverTimes(const QString &name, const QByteArray &payload)
{
    const int seconds = readInt(payload);
    if (name == QLatin1String("setBacklightTime")) {
        m_saverWait = RuntimeSettings::getValue("ScreenSaver/SCRWaitTime").toInt();
        m_backlightWait = seconds;
    } else {
        m_saverWait = seconds;
        m_backlightWait = RuntimeSettings::getValue("ScreenSaver/BLWaitTime").toInt();
    }
    m_saver->setSaverTimes(m_saverWait, m_backlightWait);
    send("SaverChanged");
}

void MainWidget::takeDisplayState(const QByteArray &payload)
{
    QDataStream in(payload);
    setProjectStreamVersion(in);
    qint32 saverWait = 0, backlightWait = 0, backlight = 0, volume = 0;
    bool cursorVisible = false, beepOnClick = false;
    QString language;
    in >> saverWait >> backlightWait >> backlight;
    // The volume is read on A40i boards alone. Reading its four bytes elsewhere would use up the
    // two flags and half of the language's length field, and shift the rest.
    if (isA40i())
        in >> volume;
    in >> cursorVisible >> beepOnClick >> language;

    m_saverWait = saverWait;
    m_backlightWait = backlightWait;
    // Done even when the waits are unchanged, so each such message ends a sleep or restarts the
    // idle countdown.
    m_saver->setSaverTimes(m_saverWait, m_backlightWait);
    m_cursorVisible = cursorVisible;
    // Only a changed level goes to the board. Unlike setBacklightLevel, this neither stores the
    // level nor answers.
    if (backlight != m_backlight) {
        m_backlight = backlight;
        UtilsHelper::SetBacklight(backlight);
    }
    if (isA40i() && volume != m_volume) {
        m_volume = volume;
        UtilsHelper::SetVolume(volume);
    }
    if (beepOnClick != HMIMetaInfo::beepClickEnabled())
        HMIMetaInfo::setBeepClickEnabled(beepOnClick);
    // Normalised before the comparison, so an unknown language while en_US is current causes no
    // reload.
    language = knownLanguage(language);
    if (language != HMIMetaInfo::currentI18n()) {
        HMIMetaInfo::setCurrentI18n(language);
        slot_languageChanged(language);
    }
}

void MainWidget::rereadSoundSettings()
{
    HMIMetaInfo::setBeepClickEnabled(RuntimeSettings::getValue("BeepWhenClicked").toBool());
    HMIMetaInfo::setBeepACKEnabled(RuntimeSettings::getValue("BeepWhenAlarm").toBool());
    // The runtime made its file durable; the rest is flushed beside the GUI thread.
    FileSync::syncAllInBackground();
}

void MainWidget::startFactoryMode()
{
    if (HMILoader *loader = PanelAutostartMetaDate::hmiLoader())
        loader->stop();
    hide();
    UpdateServerState::setGzmod(1);
    PanelAutostartMetaDate::log(1, "startFactoryMode");
    UtilsHelper::startGz();
}

void MainWidget::restoreFactorySettings()
{
    // The password is asked for when one is set and the recovery option is on; the option alone
    // has no effect. If the page does not report a right password, the method returns before
    // anything has been changed.
    if (!RuntimeSettings::getValue("/password/download").toString().isEmpty()
        && RuntimeSettings::getValue("isPasswordForFactoryRecovery").toBool()) {
        m_passwordPage->exec();
        if (!m_passwordPage->isPasswordRight())
            return;
    }
    PanelAutostartMetaDate::log(1, "factory restore");
    if (QFile::exists(UtilsHelper::boardPath(QStringLiteral("/etc/HMI_T113"))))
        stopWatchdog();
    if (UtilsHelper::Restore() == 0)
        quitSupervisor(0);
}

void MainWidget::stopWatchdog()
{
    if (m_stopWatchdog) {
        PanelAutostartMetaDate::log(1, "watchdog stopped");
        m_stopWatchdog();
    }
}

void MainWidget::quitSupervisor(int code)
{
    if (HMILoader *loader = PanelAutostartMetaDate::hmiLoader())
        loader->stop();
    emit quitting(code);
}

void MainWidget::slot_poweroff()
{
    send("Poweroff");
}

void MainWidget::slot_languageChanged(const QString &language)
{
    initSupervisorTranslations();
    // One translator is installed once and reloaded for each language. The load drops the earlier
    // content first, so after a failed load it supplies no texts.
    if (!m_translator) {
        m_translator = new QTranslator(this);
        QCoreApplication::installTranslator(m_translator);
    }
    if (!m_translator->load(QStringLiteral(":/translations/%1.qm").arg(language)))
        PanelAutostartMetaDate::log(1, "no translation for %s", qPrintable(language));
}

void MainWidget::applyNetworkSettings()
{
    applyNetworkPorts(false);
}

void MainWidget::applyNetworkSettingsReporting()
{
    applyNetworkPorts(true);
    // Every file written above was synced on its own; the rest is flushed
    // beside the GUI thread.
    FileSync::syncAllInBackground();
}

// Goes through the ports and leaves out those not enabled. A port set to automatic is finished
// after SetAutoIP, and its stored addresses are not touched. A result of -1 raises setIpFail only
// when reporting is true.
void MainWidget::applyNetworkPorts(bool reporting)
{
    struct Port
    {
        const char *enable, *automatic, *ip, *mask, *gateway;
        bool second;
    };
    static const Port ports[] = {
        { "AutoChangeIPEnable", "AutoIp", "MainIPAddress", "MainMaskAddress", "MainGateWayAddress", false },
        { "AutoChangeIPEnable1", "AutoIp1", "MainIPAddress1", "MainMaskAddress1", "MainGateWayAddress1", true },
    };
    if (!HMIMetaInfo::hasEthernet(HMIMetaInfo::deviceType()))
        return;
    for (const Port &port : ports) {
        // This leaves the loop, so an entry added after the second port would be skipped as well
        // on types other than 114.
        if (port.second && HMIMetaInfo::deviceType() != 114)
            break;
        if (!RuntimeSettings::getValue(port.enable).toBool())
            continue;
        if (RuntimeSettings::getValue(port.automatic).toBool()) {
            if (UtilsHelper::SetAutoIP(port.second) == -1 && reporting)
                RuntimeSettings::setValue("setIpFail", true);
            continue;
        }
        QStringList values;
        // Each address is checked on its own: a bad gateway gets its default while a good address
        // and mask stay. The order of the keys matters, as values 0 to 2 are passed on as address,
        // mask and gateway.
        for (const char *key : { port.ip, port.mask, port.gateway }) {
            QString value = RuntimeSettings::getValue(key).toString();
            if (!UtilsHelper::isIPv4Address(value))
                value = RuntimeSettings::defaultValue(key);
            RuntimeSettings::setValue(key, value);
            values << value;
        }
        if (UtilsHelper::SetStaticIP(values.at(0), values.at(1), values.at(2), port.second) == -1 && reporting)
            RuntimeSettings::setValue("setIpFail", true);
    }
}
