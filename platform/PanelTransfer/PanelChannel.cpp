/*
 * Names the local socket and asks the kernel who is at the other end of a connected one.
 */
#include "PanelChannel.h"

#include "UtilsHelper.h"

#include <QtCore/QFile>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

QString PanelChannel::socketPath()
{
    return UtilsHelper::boardPath(QStringLiteral("/tmp")) + QStringLiteral("/panel-channel");
}

bool PanelChannel::pathFits(const QString &path)
{
    // Counted in encoded bytes, as one non-ASCII character can take several; the terminating NUL
    // needs one byte more.
    return !path.isEmpty() && QFile::encodeName(path).size() <= kMaxPathBytes;
}

qint64 PanelChannel::peerPid(const QLocalSocket &socket)
{
    const qintptr fd = socket.socketDescriptor();
    // A socket that is not connected has no descriptor (-1).
    if (fd < 0)
        return -1;
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return credentials.pid;
}

bool PanelChannel::isPeerTrusted(const QLocalSocket &socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return false;
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    // The user ids are the peer's effective one at connect time and this process's effective one.
    return credentials.uid == ::geteuid() || credentials.uid == 0;
}
