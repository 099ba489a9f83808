// Wi-Fi refresh: the page's timer refresh (scan results and status from the
// supplicant double on the board's control socket, the table rebuilt with its
// lock and signal pictures) for 64 networks, timed in the GUI thread with the
// events it leaves; beside it a bare loop of the same exchanges filling a
// plain QTableWidget with the rows and icons. Refreshes alternate (the page
// first on even ones); each turn prints both medians and their ratio with the
// load average; the goal is on the median of the turn ratios and on the
// page's longest stall. Offscreen.
//
//   bench_wifi_refresh [turns] [refreshes per turn]
#include "BenchFigures.h"
#include "HMIMetaInfo.h"
#include "LoadAverage.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "RecordingCommandRunner.h"
#include "RuntimeSettings.h"
#include "UtilsHelper.h"
#include "WifiSetting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double GoalRatio = 1.5;
constexpr double GoalStallMs = 50;
constexpr int Networks = 64;

QString networksRequest()
{
    QStringList rows;
    for (int i = 0; i < Networks; ++i)
        rows << QStringLiteral("[\"02:00:00:00:%1:%2\",2412,%3,\"%4\",\"net%5\"]")
                    .arg(i / 256, 2, 16, QLatin1Char('0'))
                    .arg(i % 256, 2, 16, QLatin1Char('0'))
                    .arg(-95 + i % 60)
                    .arg(i % 3 ? QStringLiteral("[WPA2-PSK-CCMP][ESS]") : QStringLiteral("[ESS]"))
                    .arg(i);
    return QStringLiteral("networks [") + rows.join(QLatin1Char(',')) + QStringLiteral("]");
}

// The reference: the same two exchanges, the rows as plain items with icons.
void bareRefresh(QTableWidget &table, QList<UtilsHelper::tagWifiInfo> &networks, const QIcon &lock,
                 const QIcon (&signal)[4])
{
    UtilsHelper::getScanWifiList(networks);
    UtilsHelper::CurrnetWifiCfg current;
    UtilsHelper::getCurrentWifi(current);
    table.clearContents();
    table.setRowCount(networks.size());
    for (int row = 0; row < networks.size(); ++row) {
        const UtilsHelper::tagWifiInfo &network = networks.at(row);
        table.setItem(row, 0, new QTableWidgetItem(network.name));
        table.setItem(row, 1, new QTableWidgetItem(current.state == 2 && network.identity == current.identity
                                                       ? QStringLiteral("connected")
                                                       : QString()));
        if (network.encrypted)
            table.setItem(row, 2, new QTableWidgetItem(lock, QString()));
        // ":/images/sigN.png": N picks the icon.
        const QString picture = WifiSetting::signalPicture(network.level);
        const int bars = picture.at(picture.size() - 5).digitValue();
        table.setItem(row, 3, new QTableWidgetItem(signal[qBound(0, bars, 3)], QString()));
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int refreshes = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    PanelRootDir root;
    PanelInstall install(root);
    RuntimeSettings::setSystemSettingsFolder(install.programFolder());
    HMIMetaInfo::setProjectPath(install.projectFolder());
    root.makeDir(QStringLiteral("/var/run/wpa_supplicant"));
    PeerProcess supplicant(QStringLiteral("/usr/bin/python3"),
                           { QStringLiteral(PANEL_WPA_DOUBLE), root.filePath(QStringLiteral("/var/run/wpa_supplicant/wlan0")) });
    if (!supplicant.start() || supplicant.request(networksRequest()) != QLatin1String("ok")) {
        std::printf("the supplicant double did not start: %s\n", qPrintable(supplicant.errorString()));
        return 1;
    }
    supplicant.request(QStringLiteral("state COMPLETED"));
    RecordingCommandRunner runner;   // the driver load at switch-on
    CommandRunner::setInstance(&runner);
    RuntimeSettings::setValue("EnableWifi", true);

    WifiSetting page;
    page.resize(800, 424);
    page.show();
    QTableWidget plain(0, 4);
    plain.resize(800, 424);
    plain.show();
    QList<UtilsHelper::tagWifiInfo> networks;
    const QIcon lock(QStringLiteral(":/images/psd.png"));
    const QIcon signal[4] = { QIcon(QStringLiteral(":/images/sig0.png")), QIcon(QStringLiteral(":/images/sig1.png")),
                              QIcon(QStringLiteral(":/images/sig2.png")), QIcon(QStringLiteral(":/images/sig3.png")) };
    QCoreApplication::processEvents();

    std::printf("wifi_refresh: %d turns of %d refreshes of %d networks, the page vs a plain table\n", turns, refreshes,
                Networks);
    std::vector<double> turnRatios;
    double longestStallMs = 0;
    QElapsedTimer timer;
    for (int turn = 0; turn < turns; ++turn) {
        std::vector<double> pageMs, bareMs;
        for (int i = 0; i < refreshes; ++i) {
            const bool pageFirst = i % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                const bool onPage = (side == 0) == pageFirst;
                timer.start();
                if (onPage)
                    page.slot_timerout();
                else
                    bareRefresh(plain, networks, lock, signal);
                // The layout and paint the refresh leaves count as GUI time.
                QCoreApplication::processEvents();
                const double ms = timer.nsecsElapsed() / 1e6;
                (onPage ? pageMs : bareMs).push_back(ms);
                if (onPage)
                    longestStallMs = std::max(longestStallMs, ms);
            }
        }
        const double ratio = BenchFigures::median(bareMs) > 0 ? BenchFigures::median(pageMs) / BenchFigures::median(bareMs) : 0;
        turnRatios.push_back(ratio);
        std::printf("turn %d: page %.2f ms, plain table %.2f ms (medians), ratio %.2f, load %.1f\n", turn + 1,
                    BenchFigures::median(pageMs), BenchFigures::median(bareMs), ratio, loadAverageNow());
    }
    const double ratio = BenchFigures::median(turnRatios);
    std::printf("median ratio %.2f; the page's longest stall %.2f ms; rows %d\n", ratio, longestStallMs,
                page.table()->rowCount());
    printLoadAverage();
    const bool met = ratio > 0 && ratio <= GoalRatio && longestStallMs <= GoalStallMs && page.table()->rowCount() == Networks;
    std::printf("goal: page <= %.1fx plain, longest stall <= %.0f ms: %s\n", GoalRatio, GoalStallMs, met ? "met" : "missed");
    CommandRunner::setInstance(nullptr);
    return 0;
}
