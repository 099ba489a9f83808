#ifndef EIPSIMULATORPEER_H
#define EIPSIMULATORPEER_H

#include "PeerProcess.h"

#include <QStringList>

// The tag controller simulator (tools/EipSimulator) on a free port of 127.0.0.1 with the
// tests' tag set, driven by its stdin commands.
class EipSimulatorPeer : public PeerProcess
{
public:
    explicit EipSimulatorPeer(const QStringList &extra = QStringList())
        : PeerProcess(QStringLiteral("/usr/bin/python3"),
                      QStringList{QStringLiteral(PANEL_EIP_SIMULATOR), QStringLiteral("--port"), QStringLiteral("0")}
                          + extra)
    {
    }

    quint16 port() const { return quint16(readyLine().section(QLatin1Char(' '), 1, 1).toUInt()); }
    QByteArray target() const { return "127.0.0.1:" + QByteArray::number(port()); }

    // The CIP requests since the last call ("service/path/sequence/size", e65/e66 for
    // the session), oldest first.
    QStringList requests()
    {
        const QString line = request(QStringLiteral("requests"));
        return line.startsWith(QLatin1String("ok ")) ? line.split(QLatin1Char(' ')).mid(2) : QStringList();
    }
    // The requests of one service ("4c", "0a", "5b"...).
    static QStringList ofService(const QStringList &requests, const QString &service)
    {
        QStringList out;
        for (const QString &r : requests) {
            if (r.startsWith(service + QLatin1Char('/')))
                out.append(r);
        }
        return out;
    }
    static int sizeOf(const QString &entry) { return entry.section(QLatin1Char('/'), 3, 3).toInt(); }
    static int sequenceOf(const QString &entry) { return entry.section(QLatin1Char('/'), 2, 2).toInt(); }
    static QString pathOf(const QString &entry) { return entry.section(QLatin1Char('/'), 1, 1); }
};

#endif // EIPSIMULATORPEER_H
