/*
 * Holds one connection's settings as plain values, with text kept as the raw bytes it was given.
 * After construction only the driver name has a setter.
 */
#ifndef CONNECTIONENTRY_H
#define CONNECTIONENTRY_H

#include <QByteArray>
#include <QString>

// The in-memory form of one connection of the project, enabled or not.
class ConnectionEntry
{
public:
    // Gives id 0, not online at start and empty texts, so portKind() returns 5.
    ConnectionEntry() = default;
    // Driver comes before port here, the reverse of ConnectionRecord's field order; both are
    // QByteArray, so swapped arguments compile unnoticed.
    ConnectionEntry(qint32 id, bool onlineAtStart, const QByteArray &name, const QByteArray &driver,
                    const QByteArray &port, const QByteArray &deviceTree);

    qint32 id() const { return m_id; }
    bool onlineAtStart() const { return m_onlineAtStart; }
    const QByteArray &name() const { return m_name; }
    QString displayName() const { return QString::fromUtf8(m_name); }
    const QByteArray &driver() const { return m_driver; }
    void setDriver(const QByteArray &driver) { m_driver = driver; }
    const QByteArray &port() const { return m_port; }
    const QByteArray &deviceTree() const { return m_deviceTree; }

    // 1..3 for "COM1".."COM3", 4 for "Ethernet", 5 for anything else.
    int portKind() const;
    static int portKindOf(const QByteArray &port);

private:
    qint32 m_id = 0;
    bool m_onlineAtStart = false;
    QByteArray m_name;
    QByteArray m_driver;
    QByteArray m_port;
    QByteArray m_deviceTree;
};

#endif
