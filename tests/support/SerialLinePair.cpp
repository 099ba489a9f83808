/*
 * Starts the terminal pair before linking, because the links point to paths that socat reports
 * only once it runs.
 */
#include "SerialLinePair.h"

bool SerialLinePair::start()
{
    if (!m_pty.start()) {
        m_error = m_pty.errorString();
        return false;
    }
    if (!m_root.link(QStringLiteral("/dev/ttyS1"), m_pty.first())
        || !m_root.link(QStringLiteral("/dev/ttyS2"), m_pty.second())) {
        m_error = QStringLiteral("cannot link the serial ports under PANEL_ROOT");
        return false;
    }
    return true;
}
