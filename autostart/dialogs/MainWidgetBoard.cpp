// The panel-wide settings the main widget applies at start: the device type,
// the Wi-Fi module and the backlight's GPIO line, the time zone, the
// application font and the widget's size.

#include "MainWidget.h"

#include "CommandRunner.h"
#include "HMIMetaInfo.h"
#include "PanelAutostartMetaDate.h"
#include "PanelTimeZone.h"
#include "RuntimeSettings.h"
#include "UtilsHelper.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QFontInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>

namespace {

void writeBoardFile(const char *boardFile, const QByteArray &text)
{
    QFile file(UtilsHelper::boardPath(QLatin1String(boardFile)));
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        PanelAutostartMetaDate::log(0, "cannot write %s", boardFile);
}

} // namespace

int MainWidget::readDeviceType(const QSize &screenSize)
{
    DeviceIdentify identity;
    if (UtilsHelper::getDeviceIdentify(identity, true) && identity.deviceType != 0)
        return identity.deviceType;
    return deviceTypeForScreen(screenSize);
}

void MainWidget::prepareBoard()
{
    if (RuntimeSettings::getValue("EnableWifi").toBool())
        runCommand(QStringLiteral("insmod"), { QStringLiteral("/lib/modules/3.2.0/8188eu.ko") });
    // The backlight switch of the older boards: GPIO line 52, an output.
    if (UtilsHelper::isNewRamFileSystem())
        return;
    writeBoardFile("/sys/class/gpio/export", "52");
    writeBoardFile("/sys/class/gpio/gpio52/direction", "out");
}

void MainWidget::applyTimeZone()
{
    bool fromFile = false;
    const QString zone = PanelTimeZone::configured(&fromFile);
    // A project that leaves the zone to the board keeps the board's.
    if (fromFile && QFile::exists(HMIMetaInfo::projectPath() + QStringLiteral("/runtime.ini"))
        && RuntimeSettings::contains("TimeZone"))
        RuntimeSettings::setValue("TimeZone", zone);
    // Only the UTC-offset form reaches the board's profile.
    if (UtilsHelper::SetHMITimeZone(zone) != 0)
        PanelAutostartMetaDate::log(0, "time zone not applied: %s", qPrintable(zone.left(40)));
}

int MainWidget::fontPixelSize(int deviceType)
{
    const QSize screen = HMIMetaInfo::screenSize(deviceType);
    if (screen == QSize(480, 272))
        return 12;
    return screen == QSize(1024, 600) ? 26 : 18;
}

void MainWidget::applyApplicationFont(int deviceType)
{
    // The family the system really has for the panel's font (packaged as
    // fonts-droid-fallback), so every widget asks fontconfig for one face.
    QFont font(QFontInfo(QFont(QStringLiteral("Droid Sans Fallback"))).family());
    font.setPixelSize(fontPixelSize(deviceType));
    QApplication::setFont(font);
}

QSize MainWidget::panelSize(int deviceType)
{
    const bool adaptive = RuntimeSettings::getValue("AdaptiveResolution").toBool();
    if (adaptive && (deviceType == 9 || deviceType == 13)) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return screen->size();
    }
    return HMIMetaInfo::screenSize(deviceType);
}
