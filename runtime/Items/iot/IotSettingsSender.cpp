/*
 * Hands a frame to the module link and judges delivery by how long the module has been silent.
 */
#include "IotSettingsSender.h"

#include "IOTProtocol.h"
#include "PanelDebug.h"

IotSettingsSender::Result IotSettingsSender::send(quint16 command, const QByteArray &data)
{
    IOTProtocol *link = IOTProtocol::instance();
    if (!link->hasLink())
        return { NoLink, 0 };
    QByteArray payload = data;
    if (link->packCmd(0, command, payload, 1) != 0) {
        PANEL_WARNING << "IoT settings frame" << Qt::hex << command << "refused by the link";
        return { Refused, 0 };
    }
    // A negative time means never heard; exactly kSilentMs still counts as Sent.
    const qint64 silent = link->msSinceModuleFrame();
    if (silent < 0)
        return { ModuleNeverHeard, 0 };
    return { silent > kSilentMs ? ModuleSilent : Sent, silent };
}
