#ifndef OWNXVFB_H
#define OWNXVFB_H

#include <QByteArray>

#include <sys/types.h>

// An X server of this process's own for the tests driven on a display: Xvfb
// picks a free display number itself (-displayfd), which a guess from lock
// files (xvfb-run -a) does not do safely when other runs start theirs at the
// same time. DISPLAY names it while the object lives.
class OwnXvfb
{
public:
    // `screen`: Xvfb's "-screen 0" value, e.g. "800x480x24".
    explicit OwnXvfb(const char *screen);
    ~OwnXvfb();
    OwnXvfb(const OwnXvfb &) = delete;
    OwnXvfb &operator=(const OwnXvfb &) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    QByteArray display() const { return m_display; }

private:
    pid_t m_server = -1;
    QByteArray m_display;
};

#endif
