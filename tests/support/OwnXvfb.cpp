/*
 * Starts Xvfb in a child process, reads the display number it picks from a pipe and puts it into
 * DISPLAY; the destructor ends and reaps the child.
 */
#include "OwnXvfb.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

OwnXvfb::OwnXvfb(const char *screen)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    m_server = ::fork();
    if (m_server == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    QByteArray number;
    char c = 0;
    // Blocks until the newline, or until end of file when the child ends without a number; the
    // latter needs this process's own write end closed first. The answer "7" becomes ":7".
    while (m_server > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (m_server > 0 && !number.isEmpty()) {
        m_display = ':' + number;
        ::setenv("DISPLAY", m_display.constData(), 1);
    }
}

OwnXvfb::~OwnXvfb()
{
    if (m_server <= 0)
        return;
    ::kill(m_server, SIGTERM);
    pid_t waited = 0;
    // At most 50 waits of 0.1 s, about 5 s, before SIGKILL.
    for (int i = 0; i < 50 && (waited = ::waitpid(m_server, nullptr, WNOHANG)) == 0; ++i)
        ::usleep(100000);
    // Once reaped, its pid may be another process's already.
    if (waited == 0) {
        ::kill(m_server, SIGKILL);
        ::waitpid(m_server, nullptr, 0);
    }
}
