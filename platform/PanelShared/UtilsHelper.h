#ifndef UTILSHELPER_H
#define UTILSHELPER_H

#include "DeviceIdentify.h"
#include "HMIFunctionType.h"
#include "PanelSharedGlobal.h"
#include "ShortVersionInfo.h"
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTime>

class QTextCodec;

// The panel's utility collection (static functions only).
class PANELSHARED_EXPORT UtilsHelper
{
public:
    UtilsHelper() = delete;

    // --- Board paths -------------------------------------------------------
    // THE function for board paths (/etc, /dev, /sys, /proc/sys, /mnt/udisk,
    // /mnt/sdcard, /logs, /home/..., /opt/..., temp folders): prefixes the
    // folder named by the environment variable PANEL_ROOT (unset on a panel:
    // no prefix). Relative paths and paths already below the root are returned
    // unchanged, so resolving twice is harmless.
    static QString boardPath(const QString &path);
    static QByteArray boardPathLocal8Bit(const QString &path);
    // PANEL_ROOT without a trailing "/"; empty when unset.
    static QString panelRoot();

    // --- Time --------------------------------------------------------------
    static void sleep(int ms);                  // 0 (or less) returns at once
    static int getSleepTime(int previous);      // next poll interval while waiting for a result
    // The panel's wall clock for its logic (jobs, timers, stamps, log rows,
    // filters): the system clock plus the test offset below.
    static QDateTime getCurrentDateTime();
    static QDate getCurrentDate();
    static QTime getCurrentTime();
    // The one seam through which tests move the panel's clock, never by
    // sleeping. Zero (the default) on a panel; atomic, so a test may move it
    // while worker threads read the clock.
    static void setTestClockOffset(qint64 ms);
    static qint64 testClockOffset();
    static int SetDateTime(QDateTime &dateTime); // sets the system and RTC clocks; 0 on success
    // Only "UTC", "UTC+8", "UTC-3:30" and the like (hours 0..99, minutes
    // 00..59) are taken: the name ends up in the board's shell profile.
    // Written as "export TZ='<zone>'" into "/etc/timezone" (temporary file
    // renamed) and put in force for this process. 0 on success, -1 refused.
    static int SetHMITimeZone(const QString &zone);
    static bool isTimeZoneName(const QString &zone);
    // The zone in the POSIX form a TZ variable takes, the sign turned
    // ("UTC+08:00" gives "<+08>-8:00", "UTC-3:30" "<-0330>3:30", "UTC"
    // "UTC0"); empty for a text isTimeZoneName refuses.
    static QByteArray posixTimeZone(const QString &zone);

    // --- Lamps and buzzer --------------------------------------------------
    static void setCommLedStatus(bool on);
    static void Beep(bool on);
    static void StartBeeper() { Beep(true); }
    static void StopBeeper() { Beep(false); }
    // Backlight level and buzzer volume, 0 to 100 (clamped); 0 on success,
    // -1 when the board has no such device.
    static int SetBacklight(int level);
    static int SetVolume(int level);
    // The board's click beeper on (non-zero) or off: "1"/"0" into its switch
    // file when the board has one. 0 on success, -1 without the file.
    static int EnableBeeper(int on);
    // Touch calibration: the board's calibration program ("ts_calibrate",
    // which writes "/etc/pointercal") run through the command interface and
    // waited for (it is interactive: up to kCalibrationTimeoutMs). The tool
    // draws its own cross-hairs, so the pointer's visibility plays no part on
    // this display. 0 on success.
    static constexpr int kCalibrationTimeoutMs = 5 * 60 * 1000;
    static int calibrate(bool cursorVisible);
    // Board restarts and the maker's tools, through the command interface
    // (recorded, not run, on a PC). 0 when the command went through.
    static int Reboot();
    static int Restore();                       // the board's factory restore
    static int startGz();                       // the factory test program

    // --- Storage -----------------------------------------------------------
    struct RemovableDev
    {
        QString devPath;   // block device, e.g. /dev/sda1
        QString mountPath; // mount point (board form, e.g. /mnt/udisk)
        int type = 0;      // HMIFunction_SdCardLog (1) or HMIFunction_UDiskLog (2)
        QString name;      // what the operator is shown: removableDevName(type)
    };
    // The one name of a disk by its kind: "USB" for the USB disk, "SD Card"
    // for the SD card (disk lists, selectors and browsers show it; the
    // settings panel and the file browser find a disk by it); empty otherwise.
    static QString removableDevName(int type);
    // Path of a storage function (HMIFunctionType); empty when the medium is absent.
    static QString HMIFunctionPath(int functionType);
    static int umountDisk(int functionType);    // 0 on success
    static bool isUDisk(const QString &path);
    static bool isSDCard(const QString &path);
    static int mountedSdCardStatus();           // 1 while mounted
    static int mountedUdiskStatus();
    static void setMountedSdCardStatus(bool mounted);
    static void setMountedUdiskStatus(bool mounted);
    static bool checkMountedSdCard();           // asks the mount table
    static bool checkMountedUdisk();
    // The mounted disks (number found). With `mountTableOnly` false a medium
    // is also listed while it is marked mounted (the runtime learns its disks
    // from the supervisor's marks); the supervisor's disk watch, which sets
    // those marks, asks the mount table alone.
    static int getRemovableDevPath(QList<RemovableDev> &devices, bool mountTableOnly = false);
    // The kind of a USB input device in the lists of getUsbDevInfo.
    static constexpr int kUsbInputDevice = 3;
    // The keyboard-like USB input devices (bar-code and card readers) of
    // "/proc/bus/input/devices" (bus 0003 with a "kbd" and an "eventN"
    // handler): type kUsbInputDevice, the device's name, and as devPath its
    // event device in board form ("/dev/input/event3"). Number found.
    static int getUsbDevInfo(QList<RemovableDev> &devices);

    // --- Measures and housekeeping -----------------------------------------
    static int cpuUsage();                      // percent; negative when not measurable
    static int memoryUsage(bool includeCache);
    static int FlashUsage();
    static qint64 uptime();                     // seconds
    static int rtcVoltage();                    // millivolts; negative when not measurable
    static qint64 flashCapacity();              // bytes
    static void sync();
    static void dropCaches(int level);
    static void cleanUpMemoryFragments();

    // --- Shared memory with the supervisor ----------------------------------
    static constexpr int kShareMemorySize = 16;
    static int create_sharememory(int mode);    // id, -1 on failure (exists already)
    static int get_sharememory();               // id, negative on failure
    static void destroy_sharememory(int id);

    // --- Network -----------------------------------------------------------
    // 0 on success. mac6: 6 bytes; ip4, mask4, gw4: 4 bytes each. A host
    // build under PANEL_ROOT takes an interface's lease from the root's
    // "/run/netif/<name>" when there is one ("MAC=", "IPADDR=", "NETMASK=",
    // "GATEWAY=" lines; what a test or the demo hands out), else asks the kernel.
    static int GetNetConfig(const char *ifname, unsigned char *mac6, unsigned char *ip4,
                            unsigned char *mask4, unsigned char *gw4);
    // Dotted texts of the first two name servers; each buffer holds kDnsTextSize bytes.
    static constexpr int kDnsTextSize = 16;
    static int GetDNS(char *dns1, char *dns2);

    // Applies an address to the first (secondPort false) or second Ethernet
    // port: "/etc/net.conf" (or "/etc/net1.conf") is rewritten, then the
    // interface is set through the command interface. -1 on failure (a text
    // that is no dotted IPv4 address, a file or a command that failed).
    static int SetStaticIP(const QString &ip, const QString &mask, const QString &gateway, bool secondPort);
    static int SetAutoIP(bool secondPort);
    // mode "1": automatic address, anything else: the static one given.
    static int SetIPAddress(const QString &mode, const QString &ip, const QString &mask, const QString &gateway,
                            bool secondPort);
    static bool isIPv4Address(const QString &text);

    // A key of a network file's text ("BOOTPROTO=static\nIPADDR=..."): the
    // value after "<key>=" on the key's own line, blanks around it removed,
    // copied zero-terminated into `value` (cut to valueSize - 1 bytes).
    // 0 when the key is there; -1 otherwise (`value` then holds "").
    static constexpr int kNetCfgValueSize = 64;
    static int GetNetCfgValue(const char *config, const char *key, char *value,
                              int valueSize = kNetCfgValueSize);
    // The resolver's name servers. Mode 1: "/etc/resolv.conf" holds one
    // "nameserver" line per non-empty text (written to a temporary file and
    // renamed into place); a text that is no dotted IPv4 address refuses
    // the whole call and leaves the file as it was, so no text can add lines
    // of its own. Any other mode removes the file (the DHCP client writes its
    // own). 0 on success, -1 refused or failed.
    static int SetDNS(int mode, const QString &dns1, const QString &dns2);
    // A subnet mask: a dotted address whose ones are contiguous from the top,
    // neither 0.0.0.0 nor 255.255.255.255.
    static bool judgeSubnetMask(const QString &mask);
    // A gateway for `ip` in `mask`: in the same subnet, and neither the
    // subnet's network nor its broadcast address nor `ip` itself.
    static bool judgeGateWay(const QString &ip, const QString &mask, const QString &gateway);
    // The IoT module's networking mode: 1 Ethernet, 2 Wi-Fi, 3 4G ("LinkMode"
    // of the running project's "iot.ini" when it has one, else of
    // "/etc/iot.ini"); -1 when none of 1..3 is stored.
    static int GetIotLinkMod();
    // Stores a mode of 1..3 in that file and in "/etc/iot.ini", which the
    // module reads (each written whole and renamed into place). 0 on
    // success; -1 for any other mode (nothing written) or a failed write.
    static int SetIotLinkMod(int mode);

    // --- Wi-Fi (UtilsHelperWifi.cpp) ---------------------------------------
    // Through the supplicant's control socket of "wlan0" (WpaControl); every
    // request waits at most a second.
    struct tagWifiInfo
    {
        QString identity;   // BSSID
        QString name;       // SSID
        int level = 0;      // (dBm + 100) / 2, at least 0: 20 and up is a strong signal
        int frequency = 0;  // MHz
        int encrypted = 0;  // non-zero: WPA, RSN or WEP, a pass phrase is needed
    };
    struct CurrnetWifiCfg
    {
        QString identity;   // BSSID of the network in use
        QString name;       // its SSID
        QString address;    // the address the interface holds
        QString keyMgmt;
        int state = 0;      // 2 connected, 1 joining, 0 otherwise
    };
    // Asks for a new scan and reads the results the supplicant has (the
    // last scan's) into `list`, emptied first. Networks found; -1 when the
    // supplicant does not answer.
    static int getScanWifiList(QList<tagWifiInfo> &list);
    // The connection in use; -1 (and state 0) when the supplicant does not answer.
    static int getCurrentWifi(CurrnetWifiCfg &config);
    // Joins a network: an empty pass phrase for an open one, else 8 to 63
    // characters (anything else is refused before the supplicant is asked).
    // The SSID goes as hex, the pass phrase only as its derived key, so
    // neither reaches a command line or a log; the configuration is saved
    // and the address asked for by DHCP. 0 when the supplicant took it.
    static int wifilogin(const QString &ssid, const QString &password);
    // The WPA key of a pass phrase: PBKDF2-HMAC-SHA1(pass phrase, SSID,
    // 4096, 32 bytes) as 64 hex digits.
    static QByteArray wifiPsk(const QString &ssid, const QString &passPhrase);

    // --- Settings files ----------------------------------------------------
    // A project's runtime.ini that is missing, empty or unreadable is replaced
    // by its backup "runtime.ini.bk" when there is one (copied to a temporary
    // file and renamed into place). Nothing is deleted without a backup to
    // take its place. True when runtime.ini is usable afterwards.
    static bool checkAndRepairRuntimeIniFile(const QString &projectFolder);
    // A settings file that travels with the project: `target` is replaced
    // (copied to a temporary file and renamed into place) only when `source`
    // is there and reads whole; otherwise `target` stays as it is. True when
    // it was replaced.
    static bool installFromProject(const QString &source, const QString &target);
    // The IoT module's clock synchronisation: "NTP" in the running project's
    // "iot.ini" when it has one, else in the board's "/etc/iot.ini"; the file
    // is written whole to a temporary file and renamed into place. True when
    // it holds the value.
    static bool setNTP(bool on);

    // --- Identity ----------------------------------------------------------
    using _tagDeviceIdentify = DeviceIdentify;
    // The panel's identity: "/etc/device.identif", a copy of the board's own
    // store ("/boot/device.identif"). With `fromBoard` the store is read first
    // and the file renewed from it; without, the file alone. True when a whole
    // record was read (`record` is untouched otherwise).
    static bool getDeviceIdentify(DeviceIdentify &record, bool fromBoard);
    // Written to the store and the file (each through a renamed temporary
    // file); true when both hold it.
    static bool setDeviceIdentify(const DeviceIdentify &record);

    // The board runs from the RAM file system of the newer firmware (marker
    // "/etc/HMI_NEWFS"): updates stage elsewhere, GPIO set-up is the kernel's.
    static bool isNewRamFileSystem();
    // The version a program file carries in its tag
    // "<hmi version data>1.4.0.76-5</hmi version data>"; false when the file
    // cannot be read or holds no well-formed tag (`version` untouched).
    static bool getVersion(const QString &programPath, LongVersionInfo *version);

    // Board handles opened at program start and closed at its end.
    static void Init();
    static void Uninit();

    // --- Texts -------------------------------------------------------------
    // Texts of the versions before 1.2.0.1: all four numbers, and the
    // further version bits those builds used as "-<n>" when set.
    static QString versionToString(const LongVersionInfo &version);
    static QString newVersionToString(const LongVersionInfo &version, bool withBuild);
    static QString newVersionToString(const ShortVersionInfo &version, bool withBuild);
    static QTextCodec *getTextCodec(const char *name); // null when unknown

    // --- Disk space and folders (UtilsHelperDisk.cpp) ----------------------
    // Free KiB where the space kind's data goes (0 firmware: the program
    // folder's file system, 1 project: the project's), below PANEL_ROOT.
    static qint64 freeSpace(int spaceKind);
    // Test seam: a fixed answer of freeSpace (negative: measure again).
    static void setFreeSpaceForTest(qint64 kib);
    static qint64 memoryFree();                 // KiB the kernel can hand out
    static qint64 getDirSize(const QString &folder);      // bytes of the files below, links not followed
    static qint64 dirFileByteSize(const QString &folder); // the same, for the project folder
    static bool removeDir(const QString &folder);         // false when something stayed
    // The time zone text's offset east of UTC in seconds ("UTC+08:00" 28800,
    // "UTC-05:30" -19800); 0 for "UTC", an empty or unreadable text.
    static int zoneOffsetSeconds(const QString &zone);
    // The logo file into the board's boot-logo partition ("flash_logo"
    // through the command interface, recorded on a host build); 0 on success.
    static int FlashLogo(const QString &logoFile);
};

#endif
