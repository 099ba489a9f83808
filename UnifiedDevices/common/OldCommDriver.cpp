/*
 * Translates between the connection numbers of old-format projects and driver names, and tells
 * whether a name belongs to the older family. One constant list feeds two tables built on demand:
 * a map ordered by number, which serves both directions of the conversion, and a set of names that
 * corrects the list by two removals and two additions. Having a number and being an old driver are
 * therefore separate questions: "CX400TagsAccess" converts to 66 but is not old, while "Mitsubishi
 * FX" is old but converts to 0. No call order is needed, because each function reaches its table
 * through the accessor that builds it.
 */
#include "OldCommDriver.h"

#include <QMap>
#include <QSet>

namespace UD {

namespace {

struct LegacyDriver
{
    int number;
    const char *name;
};

// Legacy connection numbers of old-format projects. Numbers not listed have no driver.
constexpr LegacyDriver kLegacyDrivers[] = {
    {1, "MODBUS"},
    {2, "Velantra G1m"},
    {3, "Velantra G2m"},
    {4, "MODBUS TCP/IP"},
    {5, "Velantra G3m"},
    {6, "Velantra Bx300"},
    {7, "Velantra G1mZlink/Modbus"},
    {8, "Velantra G2mZlink/Modbus"},
    {9, "Velantra G3mZlink/Modbus"},
    {10, "Velantra Bx300Tcp"},
    {11, "Velantra G3mModbusTcp"},
    {12, "Velantra VD Series"},
    {13, "Velantra SV250"},
    {14, "Delta DVP RTU"},
    {15, "Panasonic Mewtocol"},
    {16, "LS MASTER-K Cnet"},
    {17, "Omron FINS"},
    {18, "Omron FINS TCP"},
    {19, "Omron Hostlink"},
    {20, "SIEMENS_S7_200"},
    {21, "Velantra G3mZlinkTcp"},
    {22, "Velantra Bx300ZlinkTcp"},
    {23, "Velantra G5mZlinkTcp"},
    {24, "Velantra CX405ZlinkTcp"},
    {25, "OPC UA Client"},
    {26, "Siemens S7-300(ETHERNET)"},
    {27, "Siemens S7-400(ETHERNET)"},
    {28, "Siemens S7-1200(ETHERNET)"},
    {29, "Siemens S7-200 SMART(ETHERNET)"},
    {30, "Velantra G5mZlink"},
    {31, "Velantra G5mTcp"},
    {32, "Velantra MODBUS Slave"},
    {33, "Velantra MODBUS TCP Slave"},
    {34, "Free UART protocol"},
    {35, "Free TCP protocol"},
    {36, "Mitsubishi MelSec-Q\\L(Binary)"},
    {37, "Mitsubishi MelSec-Q\\L(ASCII)"},
    {38, "koyo SN KProtocol"},
    {40, "Mitsubishi FX1N"},
    {41, "Mitsubishi FX2N"},
    {42, "Mitsubishi FX3U"},
    {43, "Mitsubishi FX5U"},
    {44, "FATEK Fbs"},
    {45, "Xinje XC series"},
    {46, "Xinje XD series"},
    {47, "Keyence KV"},
    {48, "Keyence KV Tcp"},
    {49, "SIEMENS_S7_200_SMART"},
    {50, "Mitsubishi FX5U-ETHERNET(ASCII)"},
    {51, "Mitsubishi FX5U-ETHERNET(Binary)"},
    {52, "MODBUS ASCII"},
    {53, "Delta DVP Ascii Protocol"},
    {54, "JW984"},
    {55, "Yaskawa MP23XX"},
    {56, "YUDIAN AIBus"},
    {57, "LG Master-K Direct"},
    {58, "YOKOGAWA FA-M3 COM"},
    {59, "YOKOGAWA FA-M3 TCP"},
    {61, "Omron FINS UDP"},
    {62, "Delta AS300 Modbus Rtu Protocol"},
    {63, "Delta AS300 Modbus Ascii Protocol"},
    {64, "Delta AS300 Modbus Tcp Protocol"},
    {65, "LG XBM XBC XGK CPU DIRECT"},
    {66, "CX400TagsAccess"},
    {67, "Panasonic Mewtocol(Ethernet)"},
    {69, "SOHO"},
    {70, "MODBUS RTU Base1"},
    {71, "MODBUS TCP/IP Base1"},
    {72, "Velantra BriskTcp"},
    {73, "Velantra BriskCom"},
    {80, "Omron Ntlink"},
    {81, "Xinje XD series Tcp"},
    {82, "Velantra CX350ZlinkTcp"},
    {83, "OmronTagsAccess"},
    {84, "Yaskawa MP3000-Extension"},
};

// Drivers of the tags-access plug-ins carry a number but are not of the older family;
// these two are of the older family without a number of their own.
constexpr const char *kNewDriversWithNumber[] = {"CX400TagsAccess", "OmronTagsAccess"};
constexpr const char *kOldDriversWithoutNumber[] = {"Mitsubishi FX", "LE/LM PLC"};

// Both tables are built once, on first use; a function-local static makes the first
// concurrent use safe, and nothing changes them afterwards.
const QMap<int, QByteArray> &numberTable()
{
    static const QMap<int, QByteArray> table = [] {
        QMap<int, QByteArray> t;
        for (const LegacyDriver &driver : kLegacyDrivers)
            t.insert(driver.number, QByteArray(driver.name));
        return t;
    }();
    return table;
}

const QSet<QByteArray> &oldDriverSet()
{
    static const QSet<QByteArray> set = [] {
        QSet<QByteArray> s;
        for (const LegacyDriver &driver : kLegacyDrivers)
            s.insert(QByteArray(driver.name));
        // The removals must come after the loop above, which has just added these two names along
        // with the rest of the list.
        for (const char *name : kNewDriversWithNumber)
            s.remove(QByteArray(name));
        for (const char *name : kOldDriversWithoutNumber)
            s.insert(QByteArray(name));
        return s;
    }();
    return set;
}

} // namespace

bool isOldCommDriver(const char *name)
{
    // The null test comes first because it decides the result for a missing name: false, without
    // building the set. The look-up compares bytes, so "MODBUS" is found and "modbus" is not.
    return name && oldDriverSet().contains(QByteArray(name));
}

void initialMap()
{
    // Called for its side effect: the first call fills the map, later ones change nothing. The set
    // behind isOldCommDriver is not built here but on that function's first use.
    numberTable();
}

const QByteArray &oldCommType2DriverName(int number)
{
    // The function returns a reference, so the empty answer must outlive the call just as the
    // entries of the map do. Number 39, a gap in the list, ends up here.
    static const QByteArray none;
    const QMap<int, QByteArray> &table = numberTable();
    const auto it = table.constFind(number);
    return it == table.constEnd() ? none : it.value();
}

int DriverName2oldCommType(const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    if (wanted.isEmpty())
        return 0;
    const QMap<int, QByteArray> &table = numberTable();
    // QMap iterates in ascending key order, which makes the first match the smallest number. Whole
    // names are compared: "Omron FINS" stops at 17 and is not confused with "Omron FINS TCP" at
    // 18.
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (it.value() == wanted)
            return it.key();
    }
    // 0 can mean "no driver" because the list has no entry with that number.
    return 0;
}

} // namespace UD
