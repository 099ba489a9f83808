#ifndef REQUIREPEER_H
#define REQUIREPEER_H

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QtTest/qtestcase.h>

// A test whose peer (a program, a package, an npm module the build installs)
// is missing. On a developer's machine it skips and names what to install;
// under CI (CI=true, as scripts/test.sh runs the suite) it fails, so that a
// green run means that every test ran.
//
//     PANEL_REQUIRE_PROGRAM("socat", "socat");   // a program on the PATH, its Debian package
//     PANEL_REQUIRE_PEER(MosquittoBroker::available(), QStringLiteral("mosquitto"), debianPackage(...));
//     PANEL_MISSING_PEER(why);   // a reason the peer's own check gave

inline bool missingPeerFails()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return !ci.isEmpty() && ci != "false" && ci != "0";
}

// "the Debian package <name> (scripts/deps.sh installs it)"; several names
// are separated by spaces.
inline QString debianPackage(const QString &names)
{
    return names.contains(QLatin1Char(' '))
        ? QStringLiteral("the Debian packages %1 (scripts/deps.sh installs them)").arg(names)
        : QStringLiteral("the Debian package %1 (scripts/deps.sh installs it)").arg(names);
}

// "the npm package <name> (...)": the peers that a step of the build installs
// into the build folder with npm; `folder` holds that step's install.log.
inline QString npmPackage(const QString &name, const QString &step, const QString &folder)
{
    return QStringLiteral("the npm package %1 (the build's %2 step installs it, given node, npm and the registry; "
                          "see %3/install.log)")
        .arg(name, step, folder);
}

// "<peer> is missing: install <install>"
inline QString missingPeerText(const QString &peer, const QString &install)
{
    return QStringLiteral("%1 is missing: install %2").arg(peer, install);
}

#define PANEL_MISSING_PEER(message) \
    do { \
        const QByteArray panelMissingPeer_ = QString(message).toLocal8Bit(); \
        if (missingPeerFails()) \
            QFAIL(panelMissingPeer_.constData()); \
        QSKIP(panelMissingPeer_.constData()); \
    } while (false)

#define PANEL_REQUIRE_PEER(present, peer, install) \
    do { \
        if (!(present)) \
            PANEL_MISSING_PEER(missingPeerText((peer), (install))); \
    } while (false)

#define PANEL_REQUIRE_PROGRAM(program, package) \
    PANEL_REQUIRE_PEER(!QStandardPaths::findExecutable(QStringLiteral(program)).isEmpty(), QStringLiteral(program), \
                       debianPackage(QStringLiteral(package)))

#endif // REQUIREPEER_H
