#ifndef BOARDSTATUSSOURCE_H
#define BOARDSTATUSSOURCE_H

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

// The board's measures and settings that the status thread publishes: the
// clock, network settings, load, flash and board files. The defaults ask the
// shared panel library (UtilsHelper, HMIMetaInfo); tests derive to pin them.
class BoardStatusSource
{
public:
    struct InterfaceConfig
    {
        quint8 mac[6] = {};
        quint8 ip[4] = {};
        quint8 netmask[4] = {};
        quint8 gateway[4] = {};
    };
    // Dotted texts of the first two name servers (NUL-terminated).
    struct DnsServers
    {
        char first[16] = {};
        char second[16] = {};
    };

    virtual ~BoardStatusSource();

    virtual QDateTime currentDateTime() const;        // local time
    virtual int deviceType() const;
    virtual bool interfaceConfig(const char *name, InterfaceConfig *out) const; // false: not configured
    virtual bool dnsServers(DnsServers *out) const;
    virtual int cpuUsage() const;
    virtual int memoryUsage() const;
    virtual int flashUsage() const;
    virtual qint64 uptimeSeconds() const;
    virtual int rtcVoltage() const;
    virtual qint64 flashCapacity() const;              // bytes
    // Whether a board marker file ("/etc/HMI_IOT" ...) exists.
    virtual bool boardFileExists(const QString &boardPath) const;
};

#endif
