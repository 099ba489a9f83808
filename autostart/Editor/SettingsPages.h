#ifndef SETTINGSPAGES_H
#define SETTINGSPAGES_H

// The settings panel's page ids: what its page switch takes and what the
// menu's buttons carry.
namespace SettingsPages {

enum Id {
    Login = 0,
    Menu = 1,
    DateTime = 2,
    Security = 3,
    BlackLight = 4,
    Buzzer = 5,
    Download = 6,
    Restore = 7,
    StartScreen = 8,
    Language = 9,
    Calibrate = 10,   // an action, no page
    ScreenSaver = 11,
    Network = 12,
    Reboot = 13,      // an action, no page
    FlashTools = 14,
    PlcSettings = 15,
    Wifi = 16,
    FaultSummary = 17,
    PlcDownload = 18,
    AboutOpenSource = 19,
    Back = 21,        // one level up, or out of the panel
};

constexpr int kLastPage = AboutOpenSource;

// Whether this build has the page (or action) of `id`; the others act as ids
// that name nothing.
constexpr bool isAvailable(int id)
{
    return id == Login || id == Menu || id == Calibrate || id == Reboot || id == Security || id == BlackLight
           || id == Buzzer || id == ScreenSaver || id == Language || id == StartScreen || id == Restore
           || id == FlashTools || id == PlcSettings || id == AboutOpenSource
           || id == Download
           || id == Network || id == Wifi || id == PlcDownload
           || id == DateTime
           || id == FaultSummary;
}

} // namespace SettingsPages

#endif
