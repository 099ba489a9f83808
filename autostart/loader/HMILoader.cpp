#include "HMILoader.h"

#include "SoftKeypadSetup.h"

#include "BoardCleaner.h"
#include "BoundChildProcess.h"
#include "ChildReaper.h"
#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "PanelTimeZone.h"
#include "UtilsHelper.h"
#include "PanelDebug.h"
#include "ProjectSettings.h"
#include "ResourceFileValidator.h"
#include "RuntimeRestart.h"
#include "RuntimeSettings.h"
#include "RuntimeWatchState.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QResource>
#include <QtCore/QTimer>

namespace {

constexpr char kRuntimeProgram[] = "PanelRuntime";

QString projectFolder()
{
    return RuntimeSettings::boardFolder("/path/project");
}

} // namespace

HMILoader::HMILoader(QObject *parent)
    : QObject(parent), m_process(new QProcess(this)), m_environment(QProcessEnvironment::systemEnvironment())
{
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_process, &QProcess::stateChanged, this,
            [this](QProcess::ProcessState state) {
                m_running = state == QProcess::Running;
                RuntimeWatchState::setRunning(m_running);
            });
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &HMILoader::onFinished);
}

HMILoader::~HMILoader()
{
    stop();
    m_process->disconnect(this);
    delete m_process;
}

QString HMILoader::programPath() const
{
    const QString folder = m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
    return folder + QLatin1Char('/') + QLatin1String(kRuntimeProgram);
}

qint64 HMILoader::processId() const
{
    return m_process->processId();
}

bool HMILoader::hasProjectDatabase()
{
    return QFile::exists(projectFolder() + QStringLiteral("runtime.db"));
}

bool HMILoader::start(bool clearLogs, bool clearRetainData)
{
    m_neverStarted = false;
    RuntimeWatchState::setAskedToStart(true);
    m_refused = false;
    BoardCleaner::wipeTempFolder();
    if (!hasProjectDatabase()) {
        ++m_starts;
        return false;
    }
    enterBusy();
    stop();
    // A runtime of an earlier supervisor may have left a capture running.
    reapRuntimeChildren();
    if (clearLogs)
        BoardCleaner::clearLogs();
    if (clearRetainData)
        BoardCleaner::clearRetainData(HMIMetaInfo::deviceType());
    QProcessEnvironment environment = m_environment;
    SoftKeypad::prepareEnvironment(environment, QFileInfo(programPath()).path());
    putTimeZone(environment);
    m_process->setProcessEnvironment(environment);
    m_process->start(programPath(), { QStringLiteral("-d1"), QStringLiteral("-l2") }, QIODevice::ReadWrite);
    if (m_process->waitForStarted(kStartWaitMs)) {
        RuntimeWatchState::noteStarted();
        PanelAutostartMetaDate::log(1, "PanelRuntime started, pid %lld", static_cast<long long>(m_process->processId()));
        emit runtimeStarted(m_process->processId());
    }
    else
        PanelAutostartMetaDate::log(0, "PanelRuntime did not start: %s", qPrintable(m_process->errorString()));
    cancelRuntimeRestart();
    ++m_starts;
    leaveBusy();
    return true;
}

void HMILoader::putTimeZone(QProcessEnvironment &environment)
{
    // The runtime keeps the panel's zone as it stands at each start (not as
    // it stood when the supervisor came up): its clock, alarms and log rows
    // agree with the supervisor's.
    const QString zone = PanelTimeZone::configured();
    const QByteArray posix = UtilsHelper::posixTimeZone(zone);
    if (posix.isEmpty()) {
        PanelAutostartMetaDate::log(0, "PanelRuntime keeps the system's zone: %s is no panel zone", qPrintable(zone.left(40)));
        return;
    }
    environment.insert(QStringLiteral("TZ"), QString::fromLatin1(posix));
}

void HMILoader::stop()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    enterBusy();
    m_stopping = true;
    m_process->terminate();
    if (m_process->state() != QProcess::NotRunning) {
        QEventLoop loop;
        QTimer::singleShot(kTerminateWaitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (m_process->state() != QProcess::NotRunning) {
        PanelAutostartMetaDate::log(1, "HMILoader kill the process");
        m_process->kill();
        m_process->waitForFinished(kKillWaitMs);
    }
    m_process->close();
    m_stopping = false;
    leaveBusy();
}

void HMILoader::enterBusy()
{
    if (m_busy++ == 0)
        RuntimeWatchState::setReplacing(true);
}

void HMILoader::leaveBusy()
{
    if (--m_busy != 0)
        return;
    RuntimeWatchState::setReplacing(false);
    emit idle();
}

void HMILoader::reapRuntimeChildren()
{
    const int ended = ChildReaper::reap(BoundChildProcess::noteFolder());
    if (ended > 0)
        PanelAutostartMetaDate::log(1, "ended %d process(es) PanelRuntime left running", ended);
}

void HMILoader::onFinished(int exitCode, QProcess::ExitStatus status)
{
    m_running = false;
    // Nothing the runtime started outlives it, however it ended.
    reapRuntimeChildren();
    m_lastExitStatus = status;
    RuntimeWatchState::setRunning(false);
    // A runtime that had to be killed at the end of a stop asked for did not crash.
    RuntimeWatchState::setLastExitCrashed(status == QProcess::CrashExit && !m_stopping);
    emit runtimeFinished(exitCode, status);
    if (m_stopping)
        return;
    if (status == QProcess::NormalExit && exitCode == kProjectRefusedExitCode) {
        // The same project would be refused again: a restart loop shows the
        // operator nothing but a flickering screen.
        m_refused = true;
        PanelAutostartMetaDate::log(0, "PanelRuntime refused the project as damaged (code %d): not restarted", exitCode);
        cancelRuntimeRestart();
        emit projectRefused();
        return;
    }
    if (m_givenUpAt.load() == m_starts.load()) {
        // On a busy machine the last attempt's runtime may end after the pull
        // thread gave up; a request now would begin the attempts anew.
        PanelAutostartMetaDate::log(0, "PanelRuntime exited unasked (code %d) after the restarts were given up", exitCode);
        return;
    }
    // Nothing asked for this exit: the pull thread brings the runtime back.
    PanelAutostartMetaDate::log(0, "PanelRuntime exited unasked (code %d, %s): restart requested", exitCode,
                                status == QProcess::CrashExit ? "crashed" : "normal exit");
    requestRuntimeRestart();
}

int HMILoader::readRotation()
{
    int rotation = 0;
    if (RuntimeSettings::contains("IsRotate")) {
        rotation = RuntimeSettings::getValue("IsRotate").toInt();
    } else {
        const QString resource = projectFolder() + QStringLiteral("runtime.bin");
        if (QFile::exists(resource)) {
            // A root of its own: the supervisor's own resources stay untouched.
            const QString root = QStringLiteral("/hmiloader");
            QString refusal;
            if (!ResourceFileValidator::registerChecked(resource, root, &refusal)) {
                // A damaged file registered would crash every later ":/" lookup, ours included.
                PanelAutostartMetaDate::log(0, "project resource refused: %s", qPrintable(refusal));
                HMIMetaInfo::setRotateX(rotation);
                return rotation;
            }
            QFile settingsFile(QLatin1Char(':') + root + QStringLiteral("/0.sr"));
            if (settingsFile.open(QIODevice::ReadOnly)) {
                ProjectSettings settings;
                ProjectSettingsFile::read(settingsFile.readAll(), &settings);
                for (const auto &entry : qAsConst(settings.settings)) {
                    if (entry.first == QLatin1String("IsRotate")) {
                        rotation = entry.second.toInt();
                        break;
                    }
                }
            } else {
                PANEL_DEBUG << "HMILoader" << "rotateX" << "=" << settingsFile.error();
            }
            settingsFile.close();
            QResource::unregisterResource(resource, root);
        }
    }
    HMIMetaInfo::setRotateX(rotation);
    return rotation;
}
