#ifndef SERIALLINEPAIR_H
#define SERIALLINEPAIR_H

#include "PanelRootDir.h"
#include "PtyPair.h"

#include <QString>

// A null-modem cable between the panel's serial ports COM1 and COM2: a socat
// pseudo-terminal pair whose ends are linked as /dev/ttyS1 and /dev/ttyS2
// under a temporary PANEL_ROOT.
class SerialLinePair
{
public:
    // Starts socat and places the links; on failure errorString() says why.
    bool start();
    QString errorString() const { return m_error; }

    PanelRootDir &root() { return m_root; }
    PtyPair &pty() { return m_pty; }

private:
    PanelRootDir m_root;
    PtyPair m_pty;
    QString m_error;
};

#endif // SERIALLINEPAIR_H
