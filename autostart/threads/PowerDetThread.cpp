/*
 * Runs a thread that sleeps on the interrupt device until the supply drops, then signals it, saves
 * the time and reboots. Before opening the device it rules out boards without detection and boards
 * where a running system daemon does the job. Starting sets the running flag and clears an old
 * stop; stopping lowers the flag, wakes the wait and joins the thread. After a failed wait the
 * thread ends by itself.
 */
#include "PowerDetThread.h"

#include "CommandRunner.h"
#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kInterruptDevice[] = "/dev/bx300_pw_int";
constexpr char kFlashGuardNode[] = "/sys/devices/soc.0/1c05000.spi/spi_master/spi0/spi0.0/spinand_engine_close";
constexpr int kDaemonLooks = 10;

QString board(const char *path)
{
    return UtilsHelper::boardPath(QLatin1String(path));
}

} // namespace

PowerDetThread::PowerDetThread(QObject *parent)
    : QThread(parent)
{
}

PowerDetThread::~PowerDetThread()
{
    stopDetecting();
}

void PowerDetThread::startDetecting()
{
    m_running = true;
    if (!isRunning()) {
        // Clears the stop left by an earlier stopDetecting(); without this the first wait would
        // return Stopped at once. Done only while no thread runs, so a stop meant for a live one
        // is not swallowed.
        m_wait.rearm();
        start();
    }
}

void PowerDetThread::stopDetecting()
{
    if (!isRunning() && !m_running)
        return;
    // Lowered before the wake, so the woken thread finds the flag down; the destructor relies on
    // wait() to keep members alive until run() has returned.
    m_running = false;
    m_wait.stop();
    wait();
}

bool PowerDetThread::boardHasNoDetection() const
{
    const int type = HMIMetaInfo::deviceType();
    return type == 107 || type == 108 || type == 109 || type == 115 || HMIMetaInfo::A40iNewSDKHasPTP();
}

bool PowerDetThread::daemonRuns() const
{
    // The process table read directly: no shell, no temporary file.
    const QDir proc(board("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        pid.toInt(&numeric);
        if (!numeric)
            continue;
        QFile cmdline(proc.filePath(pid + QStringLiteral("/cmdline")));
        // Arguments in cmdline are separated by NUL bytes. The path is searched in the whole line,
        // so it also matches as an argument, for instance behind a shell.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().replace('\0', ' ').contains("/sbin/power_det"))
            return true;
    }
    return false;
}

bool PowerDetThread::systemDaemonGuards()
{
    QFile inittab(board("/etc/inittab"));
    bool wanted = false;
    if (inittab.open(QIODevice::ReadOnly)) {
        // A '#' anywhere in the line, not only at its start, makes the entry count as switched
        // off.
        for (const QByteArray &line : inittab.readAll().split('\n'))
            wanted = wanted || (line.contains("power_det") && !line.contains('#'));
    }
    if (!wanted) {
        PanelAutostartMetaDate::log(1, "power_det will not run ,use autorun protect flash!");
        return false;
    }
    PanelAutostartMetaDate::log(1, "the power_det is want run , please check power_det!");
    // The daemon may come up later than this program, so it gets ten looks a second apart. A stop
    // request ends the looking after at most the current second.
    for (int look = 0; look < kDaemonLooks && m_running; ++look) {
        if (daemonRuns()) {
            PanelAutostartMetaDate::log(1, "the power_det is run!");
            PanelAutostartMetaDate::log(1, "has new API to protect flash,return!");
            return true;
        }
        QThread::sleep(1);
    }
    PanelAutostartMetaDate::log(1, "autorun protectting!");
    return false;
}

int PowerDetThread::readState(int fd) const
{
    struct stat info {};
    // A FIFO does not answer the state ioctl, so its next byte is taken as the state. On either
    // path a failed read gives 0, which the caller treats as no power drop.
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
        char byte = 0;
        return ::read(fd, &byte, 1) == 1 ? int(byte) : 0;
    }
    int state = 0;
    return ::ioctl(fd, kStateRequest, &state) == 0 ? state : 0;
}

void PowerDetThread::powerGoes()
{
    emit sig_poweroff();
    const QString now = UtilsHelper::getCurrentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QDir().mkpath(board("/bootlogo"));
    // QSaveFile writes a temporary file and renames it on commit, so a supply that dies midway
    // leaves the previous end_time whole.
    QSaveFile endTime(board("/bootlogo/end_time"));
    if (endTime.open(QIODevice::WriteOnly)) {
        endTime.write(now.toLatin1() + '\n');
        endTime.commit();
    }
    // Flushed before the reboot is asked for, so the time just written reaches the flash.
    UtilsHelper::sync();
    QThread::msleep(100);
    runCommand(QStringLiteral("reboot"), {});
    PanelAutostartMetaDate::log(1, "get power off at %s", qPrintable(now));
}

void PowerDetThread::run()
{
    if (boardHasNoDetection())
        return;
    if (QFile::exists(board(kFlashGuardNode)) && systemDaemonGuards())
        return;
    const QByteArray path = UtilsHelper::boardPathLocal8Bit(QLatin1String(kInterruptDevice));
    // Opened for reading and writing, a FIFO neither waits for a writer nor reports a hang-up when
    // one closes; non-blocking keeps readState() from hanging on an empty one.
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        PanelAutostartMetaDate::log(0, "open PowerDetThread failed then return");
        return;
    }
    m_watching = true;
    while (m_running && m_wait.wait(fd) == DeviceWait::Readable) {
        QThread::msleep(5);
        if (readState(fd) != 0)
            powerGoes();
        QThread::msleep(1);
    }
    m_watching = false;
    ::close(fd);
}
