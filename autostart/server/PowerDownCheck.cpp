/*
 * Looks for the marker of a broken data partition, on one device type only, and acts on it. run()
 * reads one status character and then checks for the marker file: without it nothing happens, with
 * it the status chooses between a repair that ends in a reboot and a beeped warning. Both work in
 * the calling thread and process events while they wait.
 */
#include "PowerDownCheck.h"

#include "CommandRunner.h"
#include "HMIMetaInfo.h"
#include "MessageDlg.h"
#include "PanelAutostartMetaDate.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

QString ptpBoardPath(const char *path)
{
    return UtilsHelper::boardPath(QString::fromLatin1(path));
}

// Each second is ten rounds of event handling plus a 100 ms sleep, so one second is the least it
// takes; busy events can stretch it towards two.
void waitSecondsWithEvents(int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        UtilsHelper::sleep(100);
    }
}

void repairDataPartition(QWidget *parent)
{
    MessageDlg *message = new MessageDlg(parent);
    // close() also frees the dialog, so it must not be used after that.
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->setModal(true);
    message->setMessage(QStringLiteral("vel_data partition is breakdown,try to revovery partition."), MessageDlg::NoButtons);
    message->show();
    runCommand(QStringLiteral("/sbin/fixveldata"), {}, PowerDownCheck::kRepairWaitSeconds * 1000);
    // Looks once a second and stops early when the success file appears; when the time runs out,
    // the steps below run all the same.
    for (int second = 0; second < PowerDownCheck::kRepairWaitSeconds; ++second) {
        if (QFileInfo::exists(ptpBoardPath("/etc/vel_data_fix_success")))
            break;
        waitSecondsWithEvents(1);
    }
    // Removed before the reboot, or the next start would find the marker again.
    QFile::remove(ptpBoardPath("/etc/vel_data_breakdown"));
    message->close();
    UtilsHelper::Reboot();
}

void warnOfTrigger()
{
    for (int beep = 0; beep < 3; ++beep) {
        UtilsHelper::Beep(true);
        UtilsHelper::sleep(100);
        UtilsHelper::Beep(false);
        waitSecondsWithEvents(1);
    }
    PanelAutostartMetaDate::log(0, "KR5150P powerdown protect trigger,wait for system reboot.");
}

} // namespace

void PowerDownCheck::run(QWidget *parent)
{
    if (HMIMetaInfo::deviceType() != kDeviceType)
        return;
    // Read as a file: no shell between the panel and the board's status.
    QFile status(ptpBoardPath("/sys/vel_sys/ptp0/ptp_status"));
    if (!status.open(QIODevice::ReadOnly)) {
        PanelAutostartMetaDate::log(0, "KR5150P ptp_status open failed.please check /sys/vel_sys/ptp0/ptp_status.");
        return;
    }
    char value = 0;
    // An empty file ends here, before the marker is looked at.
    if (!status.getChar(&value)) {
        PanelAutostartMetaDate::log(0, "KR5150P ptp_status open success but fgetc failed.");
        return;
    }
    const bool broken = QFileInfo::exists(ptpBoardPath("/etc/vel_data_breakdown"));
    PANEL_DEBUG << QStringLiteral("ptpStatus = %1 ptpTriger = %2").arg(int(value)).arg(int(broken));
    if (!broken)
        return;
    // Compared with the character, not the number: a status of '1' appears as 49 in the debug line
    // above.
    if (value != '1')
        repairDataPartition(parent);
    else
        warnOfTrigger();
}
