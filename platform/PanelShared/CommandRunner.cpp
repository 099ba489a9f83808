/*
 * Keeps one process-wide runner pointer and sends runCommand() through it; while none is
 * installed, instance() falls back to a ProcessCommandRunner built on first use.
 */
#include "CommandRunner.h"
#include "DetachedStarter.h"
#include "ProcessCommandRunner.h"

#include <atomic>

namespace {

ProcessCommandRunner &defaultRunner()
{
    static ProcessCommandRunner runner;
    return runner;
}

std::atomic<CommandRunner *> &installedRunner()
{
    static std::atomic<CommandRunner *> runner { nullptr };
    return runner;
}

} // namespace

CommandRunner::~CommandRunner() = default;

bool CommandRunner::startDetached(const QString &program, const QStringList &arguments)
{
    return DetachedStarter::start(program, arguments);
}

CommandRunner *CommandRunner::instance()
{
    // Loaded once, so the null test and the returned pointer agree even if setInstance() runs on
    // another thread meanwhile.
    CommandRunner *runner = installedRunner().load();
    return runner ? runner : &defaultRunner();
}

void CommandRunner::setInstance(CommandRunner *runner)
{
    installedRunner().store(runner);
}

CommandResult runCommand(const QString &program, const QStringList &arguments, int timeoutMs)
{
    return CommandRunner::instance()->run(program, arguments, timeoutMs);
}
