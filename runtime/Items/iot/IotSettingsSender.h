#ifndef IOTSETTINGSSENDER_H
#define IOTSETTINGSSENDER_H

#include <QByteArray>
#include <QtGlobal>

// Sends one settings frame the operator asked for (Wi-Fi, APN) to the IoT
// module and tells how it went. The module answers none of these frames: a
// frame that went out counts as taken when the module has been heard from
// lately (its heartbeat comes every 30 s), else the operator is told that
// the module did not answer.
class IotSettingsSender
{
public:
    enum Outcome {
        Sent,            // out, and the module was heard within kSilentMs
        ModuleSilent,    // out, but the module was not heard within kSilentMs (silentMs)
        ModuleNeverHeard,// out, but the module has not been heard since the program started
        NoLink,          // not sent: the panel has no link to a module
        Refused,         // not sent: the link refused the frame
    };
    struct Result
    {
        Outcome outcome;
        qint64 silentMs;   // ModuleSilent: since the module's last frame
    };
    // Three of the module's heartbeats missed.
    static constexpr qint64 kSilentMs = 90000;

    IotSettingsSender() = delete;

    static Result send(quint16 command, const QByteArray &data);
};

#endif
