#include "MainWindow.h"

#include "AlarmBar.h"
#include "AlarmManager.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "LogerFactory.h"
#include "OperationRecordThread.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QTextCodec>

namespace {

constexpr int kTextRegisterBytes = 24;

} // namespace

void MainWindow::slot_startup()
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    if (m_project.languageFonts.contains(m_startLanguage) && gbk) {
        QByteArray name(kTextRegisterBytes, '\0');
        const QByteArray encoded = gbk->fromUnicode(m_startLanguage).left(kTextRegisterBytes);
        name.replace(0, encoded.size(), encoded);
        writeRegisters(kRegisterLanguage, name, kTextRegisters);
    }
    const QByteArray version = UtilsHelper::newVersionToString(HMIMetaInfo::projectVersion(), true).toLatin1();
    writeRegisters(kRegisterVersion, version, kTextRegisters);
    LogerFactory::log(1, 1, "%s", "PanelRuntime Start");
    emit startup();
}

void MainWindow::slot_alarmViewAutoShow(int screenId)
{
    m_alarmPopupScreenId = screenId;
    if (isAlarmPopupEmpty(screenId))
        return;
    if (screenId != 40000 || HMIMetaInfo::isAlarmWindowVisible())
        ShowPopup(QStringLiteral("%1,-1,-1").arg(screenId));
}

void MainWindow::execScript(const QString &text)
{
    // Scripts run once the script engine is built; until then the request is
    // only recorded.
    PANEL_DEBUG << "script requested:" << text;
}

void MainWindow::slot_operationRecord(const OperationRecordItem &record)
{
    if (m_operationRecordThread)
        m_operationRecordThread->addRecord(record);
}

void MainWindow::slot_handleScriptErrorMessage(const QString &message)
{
    AlarmManager::addSystemAlarm(10005, QString(), message);
}

// Slots of the parts not built yet: the supervisor's messages, style
// switching, popups, log-on, the periodic ticks, the screen-change
// animation and the printer status.

void MainWindow::slot_receivedPanelAutoStartMessage(const QString &, const QByteArray &)
{
}

void MainWindow::slot_panelAutostartConnected()
{
}

void MainWindow::SetStyle(const QString &)
{
}

void MainWindow::ShowPopup(const QString &)
{
}

void MainWindow::Logon(const QString &)
{
}

void MainWindow::slot_printerStatusChanged(PRINTER_STATUS)
{
}

void MainWindow::slot_userChanged()
{
}

void MainWindow::slot_sceneChangedAnimation(int, bool)
{
}

void MainWindow::slot_timeout100()
{
}

void MainWindow::slot_timeout250()
{
    tickAlarmBars();
}

void MainWindow::slot_timeout1000()
{
}

void MainWindow::slot_timeout10s()
{
}

void MainWindow::slot_popupFinished(int)
{
}

void MainWindow::slot_aboutToQuit()
{
}

// ---- alarms -------------------------------------------------------------------

void MainWindow::tickAlarmBars()
{
    for (AlarmBar *bar : qAsConst(m_polled.alarmBars)) {
        if (bar->isSceneVisible())
            bar->slot_timeout();
    }
}

void MainWindow::ClearAlarmBuffer(const QString &)
{
    if (m_alarmManager)
        m_alarmManager->clearAlarmBuffer();
}

void MainWindow::ClearActionedAlarmBuffer(const QString &)
{
    if (m_alarmManager)
        m_alarmManager->clearActionedAlarmBuffer();
}

void MainWindow::ClearResetedAlarmBuffer(const QString &)
{
    if (m_alarmManager)
        m_alarmManager->clearResetedAlarmBuffer();
}

void MainWindow::ClickResetedAlarmBuffer(const QString &)
{
    if (m_alarmManager)
        m_alarmManager->clickResetedAlarmBuffer();
}
