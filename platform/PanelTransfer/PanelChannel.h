#ifndef PANELCHANNEL_H
#define PANELCHANNEL_H

#include "PanelTransferGlobal.h"
#include <QtCore/QString>

class QLocalSocket;

// Where the local channel between the supervisor and the runtime program
// lives, and whom either end trusts.
class PANELTRANSFER_EXPORT PanelChannel
{
public:
    PanelChannel() = delete;

    // Longest socket path a Unix-domain address holds.
    static constexpr int kMaxPathBytes = 107;

    // "panel-channel" in the board's temporary folder (below PANEL_ROOT).
    static QString socketPath();
    static bool pathFits(const QString &path);
    // The peer runs as the same user as this process, or as root
    // (SO_PEERCRED); false when the credentials cannot be read.
    static bool isPeerTrusted(const QLocalSocket &socket);
    // The connected peer's process id as the kernel saw it at connect(); -1 when unknown.
    static qint64 peerPid(const QLocalSocket &socket);
};

#endif
