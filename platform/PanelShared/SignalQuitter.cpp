/*
 * Turns SIGINT and SIGTERM into a normal exit of the event loop by way of a pipe. The constructor
 * opens the pipe, watches its read end and then installs the handler; the handler sends the signal
 * number as one byte, and onSignal reads it in the event loop, where emitting and exiting are
 * allowed. The pipe and the counter are process-wide because a signal handler gets no object.
 */
#include "SignalQuitter.h"

#include "PanelDebug.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace {

int g_pipe[2] = { -1, -1 };
std::atomic<int> g_received { 0 };
constexpr int kSignals[] = { SIGINT, SIGTERM };

void onQuitSignal(int signalNumber)
{
    // fetch_add gives the count before this signal, so a second SIGTERM sees 1 and ends the
    // process with 128 + 15 = 143.
    if (g_received.fetch_add(1) > 0)
        ::_exit(128 + signalNumber);
    const char byte = char(signalNumber);
    (void)!::write(g_pipe[1], &byte, 1);
}

} // namespace

SignalQuitter::SignalQuitter(QObject *parent)
    : QObject(parent)
{
    // An open pipe means another instance is active; m_notifier then stays null and the destructor
    // leaves that instance's handlers alone.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        PANEL_WARNING << "quit signals not handled";
        return;
    }
    g_received = 0;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalQuitter::onSignal);
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kSignals) {
        // A program started in the background of a script inherits an ignored
        // SIGINT: the terminal's Ctrl-C is meant for the script, not for it.
        struct sigaction previous {};
        ::sigaction(signalNumber, nullptr, &previous);
        if (signalNumber == SIGINT && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
        m_handled.append(signalNumber);
    }
}

SignalQuitter::~SignalQuitter()
{
    if (!m_notifier)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : qAsConst(m_handled))
        ::sigaction(signalNumber, &action, nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void SignalQuitter::onSignal()
{
    char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) {
        PANEL_DEBUG << "signal" << int(byte) << "received: quitting";
        m_requested = true;
        emit quitRequested(int(byte));
        QCoreApplication::exit(0);
    }
}
