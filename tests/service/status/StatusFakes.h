/*
 * Lets the status code run without a board or a service: one class answers the board queries from
 * fields the test sets, the other answers the service queries and records what was asked of it.
 * Two helpers read the result back out of the register server's word memory. A test sets the
 * fields, runs a pass or the thread, then checks the words and the records. The clock and the
 * adding of alarms are guarded by a mutex, and the reset count and the user flag are atomic; the
 * other fields are plain and should be set while no status thread reads them.
 */
#ifndef STATUSFAKES_H
#define STATUSFAKES_H

#include "BoardStatusSource.h"
#include "ComPortInfo.h"
#include "PRO_RuntimeServer.h"
#include "StatusServiceLink.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QVector>

#include <atomic>
#include <cstring>

// A board whose clock, measures and settings the test sets.
class FakeBoard : public BoardStatusSource
{
public:
    QDateTime currentDateTime() const override
    {
        QMutexLocker guard(&lock);
        return now;
    }
    void setNow(const QDateTime &time)
    {
        QMutexLocker guard(&lock);
        now = time;
    }
    int deviceType() const override { return type; }
    // An interface that was not inserted gives false and leaves the output alone, which is how a
    // test plays a missing eth1.
    bool interfaceConfig(const char *name, InterfaceConfig *out) const override
    {
        const auto it = interfaces.constFind(QByteArray(name));
        if (it == interfaces.constEnd())
            return false;
        *out = *it;
        return true;
    }
    bool dnsServers(DnsServers *out) const override
    {
        *out = dns;
        return true;
    }
    int cpuUsage() const override { return cpu; }
    int memoryUsage() const override { return memory; }
    int flashUsage() const override { return flash; }
    qint64 uptimeSeconds() const override { return uptime; }
    int rtcVoltage() const override { return rtc; }
    qint64 flashCapacity() const override { return capacity; }
    bool boardFileExists(const QString &path) const override { return files.contains(path); }

    // Mutable because the const clock getter has to lock it; a test may move the clock while a
    // status thread reads it.
    mutable QMutex lock;
    QDateTime now = QDateTime(QDate(2024, 3, 10), QTime(12, 0, 0));
    int type = 114;
    QHash<QByteArray, InterfaceConfig> interfaces;
    DnsServers dns;
    int cpu = 7;
    int memory = 40;
    int flash = 33;
    qint64 uptime = 3600;
    int rtc = 3100;
    // In bytes: 512 shifted by 20 is 512 MiB, which the publisher test expects as the word 512.
    qint64 capacity = qint64(512) << 20;
    QStringList files;
};

// The service side, recording what the status thread asked of it.
class FakeLink : public StatusServiceLink
{
public:
    struct Alarm
    {
        int id;
        QString connectName;
        QString content;
    };

    // Reads and clears the flag in one atomic step, so an operation reported at the same moment is
    // neither lost nor taken twice.
    bool takeUserOperation() override { return userOperation.exchange(false); }
    bool copyIotValueBlock(quint8 *out) override
    {
        // The block must have the exact size before it is copied. The default empty array
        // therefore means that there are no IoT values.
        if (iotBlock.size() != IotValueBlockBytes)
            return false;
        std::memcpy(out, iotBlock.constData(), size_t(IotValueBlockBytes));
        return true;
    }
    void raiseSystemAlarm(int id, const QString &connectName, const QString &content) override
    {
        QMutexLocker guard(&lock);
        alarms.append({ id, connectName, content });
    }
    void resetConnectionErrors() override { ++resets; }
    bool isConnectionAddress(quint32 address) override { return connectionAddresses.contains(address); }
    bool comPortConfig(int port, ComPortInfo *out) override
    {
        if (!ports.contains(port))
            return false;
        *out = ports.value(port);
        return true;
    }
    void sendIotCommand(quint16 command, const QByteArray &payload) override
    {
        iotCommands.append(qMakePair(command, payload));
    }

    QMutex lock;
    std::atomic<bool> userOperation{ false };
    QByteArray iotBlock;
    QVector<Alarm> alarms;
    std::atomic<int> resets{ 0 };
    QVector<quint32> connectionAddresses;
    QHash<int, ComPortInfo> ports;
    QVector<QPair<quint16, QByteArray>> iotCommands;
};

// Reads words of the register server's word memory.
inline QVector<quint16> readWords(PRO_RuntimeServer &server, int address, int count)
{
    // Starts filled with zeros. The read below takes its length in bytes, hence two per word.
    QVector<quint16> words(count);
    RegAddr addr;
    addr.area = 1;
    addr.address = address;
    addr.count = count;
    server.readRegisters(addr, words.data(), count * 2);
    return words;
}

// A text field of the word memory (bytes in order, up to the first NUL).
inline QByteArray readText(PRO_RuntimeServer &server, int address, int words)
{
    const QVector<quint16> field = readWords(server, address, words);
    const QByteArray bytes(reinterpret_cast<const char *>(field.constData()), words * 2);
    // Needs a NUL inside the field. A text that fills its field to the last byte has none and has
    // to be checked through readWords.
    return bytes.left(bytes.indexOf('\0'));
}

#endif
