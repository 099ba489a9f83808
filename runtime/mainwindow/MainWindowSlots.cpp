/*
 * Puts the start language and version into registers when the runtime starts, opens the alarm
 * popup, passes on records and script errors, and carries out the alarm functions of a project.
 * Those functions move to the GUI thread first. They then find an alarm view by the item id in
 * their first argument, or turn to the alarm manager for its buffers. Where the view or manager is
 * absent, the call does nothing.
 */
#include "MainWindow.h"

#include "AlarmBar.h"
#include "AlarmManager.h"
#include "AlarmView.h"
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
        // The field has a fixed size and is filled with zeros, so a shorter name leaves no rest of
        // a longer one: seven encoded bytes are followed by 17 zeros.
        QByteArray name(kTextRegisterBytes, '\0');
        const QByteArray encoded = gbk->fromUnicode(m_startLanguage).left(kTextRegisterBytes);
        name.replace(0, encoded.size(), encoded);
        writeRegisters(kRegisterLanguage, name, kTextRegisters);
    }
    const QByteArray version = UtilsHelper::newVersionToString(HMIMetaInfo::projectVersion(), true).toLatin1();
    writeRegisters(kRegisterVersion, version, kTextRegisters);
    LogerFactory::log(1, 1, "%s", "PanelRuntime Start");
    // Emitted last, so receivers find the registers already written.
    emit startup();
}

void MainWindow::slot_alarmViewAutoShow(int screenId)
{
    if (runOnGuiThread([=] { slot_alarmViewAutoShow(screenId); }))
        return;
    // The id is kept even if no popup opens now, because the list is empty or the window is
    // switched off.
    m_alarmPopupScreenId = screenId;
    if (isAlarmPopupEmpty(screenId))
        return;
    // Screen 40000 also needs the alarm window to be enabled. Any other screen opens as soon as it
    // has something to show.
    if (screenId != 40000 || HMIMetaInfo::isAlarmWindowVisible())
        ShowPopup(QStringLiteral("%1,-1,-1").arg(screenId));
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


void MainWindow::slot_aboutToQuit()
{
}

// ---- alarms -------------------------------------------------------------------

void MainWindow::tickAlarmBars()
{
    // Pruning comes first, so the loop walks the list as it stands afterwards. Bars whose scene is
    // not visible do not advance.
    m_polled.alarmBars.prune();
    for (AlarmBar *bar : m_polled.alarmBars.items()) {
        if (bar->isSceneVisible())
            bar->slot_timeout();
    }
}

AlarmView *MainWindow::alarmViewOf(int itemId) const
{
    // Null for an unknown id as well as for an item of another kind, so callers have to test the
    // result.
    return dynamic_cast<AlarmView *>(itemById(itemId));
}

namespace {

// "5,1" gives 5, and a missing or unreadable number gives 0.
int firstArgument(const QString &arguments)
{
    return arguments.section(QLatin1Char(','), 0, 0).trimmed().toInt(nullptr, 10);
}

} // namespace

void MainWindow::AlarmViewAcknowledgeAlarm(const QString &arguments)
{
    if (runOnGuiThread([=] { AlarmViewAcknowledgeAlarm(arguments); }))
        return;
    if (AlarmView *view = alarmViewOf(firstArgument(arguments)))
        view->slot_emitAckSgnl();
}

void MainWindow::AlarmViewShowOperatorNotes(const QString &arguments)
{
    if (runOnGuiThread([=] { AlarmViewShowOperatorNotes(arguments); }))
        return;
    if (AlarmView *view = alarmViewOf(firstArgument(arguments)))
        view->slot_showHelpInfo();
}

void MainWindow::ShowAlarmView(const QString &arguments)
{
    if (runOnGuiThread([=] { ShowAlarmView(arguments); }))
        return;
    AlarmView *view = alarmViewOf(firstArgument(arguments));
    if (!view)
        return;
    const int mode = arguments.section(QLatin1Char(','), 1, 1).trimmed().toInt();
    // 0 hides, 1 shows and any other number toggles. A missing mode reads as 0, so "5" alone hides
    // view 5.
    view->setVisible(mode == 0 ? false : mode == 1 ? true : !view->isVisible());
}

void MainWindow::PrintAlarm(const QString &arguments)
{
    if (runOnGuiThread([=] { PrintAlarm(arguments); }))
        return;
    // The slot is called by name but directly, so it has run by the time this returns.
    if (AlarmView *view = alarmViewOf(firstArgument(arguments)))
        QMetaObject::invokeMethod(view, "slot_print", Qt::DirectConnection);
}

void MainWindow::ClearAlarmBuffer(const QString &)
{
    // The argument is not used, so the repeated call on the GUI thread leaves it out.
    if (runOnGuiThread([this] { ClearAlarmBuffer(); }))
        return;
    if (m_alarmManager)
        m_alarmManager->clearAlarmBuffer();
}

void MainWindow::ClearActionedAlarmBuffer(const QString &)
{
    if (runOnGuiThread([this] { ClearActionedAlarmBuffer(); }))
        return;
    if (m_alarmManager)
        m_alarmManager->clearActionedAlarmBuffer();
}

void MainWindow::ClearResetedAlarmBuffer(const QString &)
{
    if (runOnGuiThread([this] { ClearResetedAlarmBuffer(); }))
        return;
    if (m_alarmManager)
        m_alarmManager->clearResetedAlarmBuffer();
}

void MainWindow::ClickResetedAlarmBuffer(const QString &)
{
    if (runOnGuiThread([this] { ClickResetedAlarmBuffer(); }))
        return;
    if (m_alarmManager)
        m_alarmManager->clickResetedAlarmBuffer();
}
