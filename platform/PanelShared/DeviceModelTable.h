#ifndef DEVICEMODELTABLE_H
#define DEVICEMODELTABLE_H

#include "PanelSharedGlobal.h"
#include "ShortVersionInfo.h"
#include <QtCore/QSize>
#include <QtCore/QVector>

// What a panel model has, by device type: one row per type, so that every
// board test of HMIMetaInfo and the identity page's model list agree.
struct PANELSHARED_EXPORT DeviceModel
{
    enum Feature : unsigned {
        Ethernet = 1u << 0,
        Wifi = 1u << 1,       // the panel can join a Wi-Fi network
        Iot4G = 1u << 2,      // IoT module on the mobile network
        IotWifi = 1u << 3,    // IoT module on Wi-Fi
        A40i = 1u << 4,
        A40iIot = 1u << 5,
        T113 = 1u << 6,
        Iot = 1u << 7,        // reports to the IoT platform
        G5M = 1u << 8,        // built-in G5M controller
        KQ = 1u << 9,         // built-in KQ controller
        Hotkey = 1u << 10,    // function keys beside the screen
    };

    int type;
    const char *name;         // as the identity page offers it; null for types it does not offer
    short width;
    short height;
    unsigned features;
    // The oldest firmware the model may be taken back to.
    LongVersionInfo lowestFirmware = { 0, 9, 0, 1 };

    QSize screenSize() const { return QSize(width, height); }
    bool has(unsigned feature) const { return (features & feature) != 0; }
};

class PANELSHARED_EXPORT DeviceModelTable
{
public:
    DeviceModelTable() = delete;

    // The row of a device type; null for a type no panel has.
    static const DeviceModel *find(int type);
    static bool has(int type, unsigned feature);
    // The models the identity page offers, in its order.
    static QVector<const DeviceModel *> identityModels();
};

#endif
