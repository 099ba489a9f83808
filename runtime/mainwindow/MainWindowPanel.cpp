// System functions that act on the panel itself: the supervisor's panel and
// calibration, the saver, a delay, the serial ports' slave mode, quitting,
// rebooting and powering off, and the periodic retained-data write.

#include "MainWindow.h"

#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "IOTFunCode.h"
#include "LogerFactory.h"
#include "PanelDebug.h"
#include "QSSMessageBox.h"
#include "RuntimeIni.h"
#include "RuntimeLogs.h"
#include "ScriptThread.h"
#include "TcpClient.h"
#include "FileSync.h"
#include "UtilsHelper.h"

#include <QtCore/QEventLoop>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace {

constexpr int kMaxDelayMs = 180000;
constexpr int kRebootIotMode = 3;
constexpr int kBeepMs = 100;

void send(const char *name)
{
    TcpClient::instance()->sendMessage(QLatin1String(name), QByteArray());
}

} // namespace

void MainWindow::OpenControlPanel()
{
    send("openControlPanel");
}

void MainWindow::CalibrateTouchScreen()
{
    send("calibrateTouchScreen");
}

void MainWindow::Delay(const QString &argument)
{
    int ms = 0;
    if (argument.endsWith(QLatin1String("%1"))) {
        if (HMIService *service = HMIService::getHMIService())
            ms = service->tagValue(argument.chopped(2).toInt()).toInt();
    } else {
        ms = argument.toInt();
    }
    ms = qBound(0, ms, kMaxDelayMs);
    if (ms == 0)
        return;
    // A script's wait ends with its thread's stop: the teardown does not
    // wait out a long delay.
    if (auto *script = qobject_cast<ScriptThread *>(QThread::currentThread())) {
        script->waitForStop(ms);
        return;
    }
    if (QThread::currentThread() != thread()) {
        UtilsHelper::sleep(ms);
        return;
    }
    // On the GUI thread the screens keep drawing and the channel keeps
    // reading; only the operator's input waits.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::ChangeModbusMode(const QString &argument)
{
    const QStringList parts = argument.split(QLatin1Char(','));
    if (parts.size() < 3)
        return;
    const uint port = uint(parts.at(0).toInt());
    const int mode = parts.at(1).toInt();
    const int reboot = parts.at(2).toInt();
    if (port <= 2) {
        const auto ini = RuntimeIni::open(m_projectPath);
        ini->setValue(QStringLiteral("connect/com%1_slave").arg(port + 1), mode == 1);
        ini->sync();
        FileSync::syncFile(ini->fileName());
    }
    if (reboot != 0)
        Reboot();
}

void MainWindow::Shutdown()
{
    if (runOnGuiThread([this] { Shutdown(); }))
        return;
    quitWithConfirmation(1);
}

void MainWindow::Reboot()
{
    if (runOnGuiThread([this] { Reboot(); }))
        return;
    quitWithConfirmation(2);
}

void MainWindow::slot_quit()
{
    if (runOnGuiThread([this] { slot_quit(); }))
        return;
    quitWithConfirmation(0);
}

void MainWindow::slot_menuQuit()
{
    slot_quit();
}

void MainWindow::RebootIot()
{
    if (runOnGuiThread([this] { RebootIot(); }))
        return;
    if (!HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType())) {
        PANEL_DEBUG << "not iot deviceType, can not RebootIot!";
        return;
    }
    PANEL_DEBUG << "get RebootIot cmd";
    quitWithConfirmation(kRebootIotMode);
}

void MainWindow::Beep()
{
    if (runOnGuiThread([this] { Beep(); }))
        return;
    // One short sound: the buzzer is switched on and off again.
    UtilsHelper::Beep(true);
    QTimer::singleShot(kBeepMs, qApp, [] { UtilsHelper::Beep(false); });
}

void MainWindow::Sync()
{
    if (HMIService *service = HMIService::getHMIService())
        service->writeRetainTagData();
    UtilsHelper::sync();
}

void MainWindow::quitWithConfirmation(int mode)
{
    const QString text = mode == kRebootIotMode ? tr("Do you want to reboot the iot module?")
                                                : tr("Do you want to quit the project?");
    QSSMessageBox box(QMessageBox::Question, QStringLiteral("PanelRuntime"), text, this);
    if (box.exec() != 1)
        return;
    if (mode == kRebootIotMode) {
        // The module restarts; the runtime keeps running.
        if (HMIMetaInfo::isA40i_iot_DeviceType(HMIMetaInfo::deviceType()))
            IOTFunCode::instance()->RebootIot();
        return;
    }
    quitProgram(mode);
}

void MainWindow::rebootWithoutConfirmation()
{
    // The enabled-connection flags are read as the runtime starts: on IoT
    // boards a restart of the runtime (the supervisor brings it back) puts
    // them in force, where a reboot of the module alone would not.
    quitProgram(HMIMetaInfo::isIotDeviceType(HMIMetaInfo::deviceType()) ? 0 : 2);
}

void MainWindow::quitProgram(int mode)
{
    for (QWidget *widget : QApplication::allWidgets())
        widget->hide();
    if (mode == 2)
        qApp->setProperty("reboot", true);
    else if (mode == 1)
        qApp->setProperty("shutdown", true);
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    if (HMIService *service = HMIService::getHMIService())
        service->endLoggingThread();
    send("deleteSaver");
    LogerFactory::log(RuntimeLogs::kUserLogger, 1, "%s", "PanelRuntime Quit");
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void MainWindow::slot_timeout10s()
{
    // Boards with the power-down link save retained data as power drops;
    // after the supervisor's "Poweroff" no write may be cut half way.
    if (HMIMetaInfo::A40iNewSDKHasPTP() || !HMIMetaInfo::rwRetain())
        return;
    if (HMIService *service = HMIService::getHMIService())
        service->writeRetainTagData();
}
