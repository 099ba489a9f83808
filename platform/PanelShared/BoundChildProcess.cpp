#include "BoundChildProcess.h"

#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSaveFile>
#include <QtCore/QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kKillWaitMs = 3000;

// 128 bits of the system's randomness as 32 hex digits.
QByteArray newToken()
{
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    return (QByteArray::number(words[0], 16).rightJustified(16, '0')
            + QByteArray::number(words[1], 16).rightJustified(16, '0'));
}

void defaultAction(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
}

} // namespace

BoundChildProcess::BoundChildProcess(const QString &noteName, QObject *parent)
    : QProcess(parent), m_noteName(noteName), m_ownerPid(::getpid())
{
    connect(this, &QProcess::started, this, &BoundChildProcess::writeNote);
    // Whatever the program started goes with it, however it ended.
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, [this] {
        endGroup();
        removeNote();
    });
}

BoundChildProcess::~BoundChildProcess()
{
    stop();
}

QString BoundChildProcess::noteFolder()
{
    return UtilsHelper::boardPath(QStringLiteral("/tmp/bound-children"));
}

QString BoundChildProcess::notePath() const
{
    return noteFolder() + QLatin1Char('/') + m_noteName;
}

void BoundChildProcess::startBound(const QString &program, const QStringList &arguments)
{
    m_token = newToken();
    QProcessEnvironment environment = processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kTokenVariable), QString::fromLatin1(m_token));
    setProcessEnvironment(environment);
    start(program, arguments);
}

void BoundChildProcess::setupChildProcess()
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The owner may have died before the death signal was asked for.
    if (::getppid() != m_ownerPid)
        ::_exit(127);
    if (m_maxFileBytes > 0) {
        const struct rlimit size = { rlim_t(m_maxFileBytes), rlim_t(m_maxFileBytes) };
        ::setrlimit(RLIMIT_FSIZE, &size);
    }
    const struct rlimit noCore = { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Whatever the owner ignores, these end the program.
    defaultAction(SIGTERM);
    defaultAction(SIGXFSZ);
}

void BoundChildProcess::writeNote()
{
    m_group = pid_t(processId());
    if (!QDir().mkpath(noteFolder())) {
        PANEL_WARNING << "no folder for the note of" << program() << "in" << noteFolder();
        return;
    }
    QSaveFile note(notePath());
    if (!note.open(QIODevice::WriteOnly) || note.write(QByteArray::number(m_group) + ' ' + m_token + '\n') < 0
        || !note.commit())
        PANEL_WARNING << "the note of" << program() << "cannot be written:" << note.errorString();
}

void BoundChildProcess::removeNote()
{
    QFile::remove(notePath());
}

void BoundChildProcess::endGroup()
{
    if (m_group > 0)
        ::kill(-m_group, SIGKILL);
    m_group = 0;
}

void BoundChildProcess::requestStop(int graceMs)
{
    if (state() == QProcess::NotRunning)
        return;
    if (m_group <= 0) {
        kill();
        return;
    }
    ::kill(-m_group, SIGTERM);
    QTimer::singleShot(graceMs, this, [this] {
        if (state() == QProcess::NotRunning)
            return;
        PANEL_DEBUG << program() << "did not end on SIGTERM: killed";
        endGroup();
        kill();
    });
}

void BoundChildProcess::stop(int graceMs)
{
    if (state() == QProcess::NotRunning)
        return;
    if (state() == QProcess::Starting && !waitForStarted(graceMs)) {
        kill();
        waitForFinished(kKillWaitMs);
        return;
    }
    const pid_t group = m_group > 0 ? m_group : pid_t(processId());
    ::kill(-group, SIGTERM);
    if (waitForFinished(graceMs))
        return;
    PANEL_DEBUG << program() << "did not end on SIGTERM within" << graceMs << "ms: killed";
    ::kill(-group, SIGKILL);
    kill();
    waitForFinished(kKillWaitMs);
}
