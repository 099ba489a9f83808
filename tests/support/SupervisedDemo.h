#ifndef SUPERVISEDDEMO_H
#define SUPERVISEDDEMO_H

#include "ChildProcess.h"
#include "ClientRemoteCall.h"
#include "DemoProject.h"
#include "FreePort.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "SupervisedPanel.h"
#include "TestTimeScale.h"
#include "XdoDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QPoint>
#include <QSettings>
#include <QTest>

#include <memory>

// The demo project on a supervised panel under Xvfb, as the supervisor tests
// start it: the programs installed, the demo built against a controller, the
// log-in password "1", the supervisor started and its runtime answering; then
// the settings panel opened at the panel with the password typed on its
// log-in page. Every wait polls for what it waits for, within limits that
// grow with the run's time scale.
class SupervisedDemo
{
public:
    static int startWaitMs() { return scaledMs(90000); }
    static int waitMs() { return scaledMs(20000); }

    SupervisedDemo() : install(root) {}
    SupervisedDemo(const SupervisedDemo &) = delete;
    SupervisedDemo &operator=(const SupervisedDemo &) = delete;

    // The programs and the demo project of `description` against the
    // controller on `port` (0: a Modbus simulator of its own), built for the
    // panel model `deviceType` (0: the default), with the panel's test
    // settings and the log-in password "1".
    bool prepare(const QString &description, QString *error, quint16 port = 0, int deviceType = 0)
    {
        if (!installSupervisedPanel(root, install)) {
            *error = QStringLiteral("the programs were not installed");
            return false;
        }
        if (port == 0) {
            simulator = std::make_unique<PeerProcess>(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")),
                                                      QStringList { QStringLiteral("--tcp"), QStringLiteral("0") });
            if (!simulator->start(QStringLiteral("ready"))) {
                *error = simulator->errorString();
                return false;
            }
            port = quint16(simulator->readyLine().section(QLatin1Char(' '), -1).toInt());
        }
        controllerPort = port;
        if (!buildDemoProject(description, install.projectFolder(), port, error, 0, deviceType))
            return false;
        if (!install.useTestPanelSettings()) {
            *error = QStringLiteral("the panel's test settings were not written");
            return false;
        }
        QSettings ini(runtimeIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), QStringLiteral("1"));
        return true;
    }

    QString runtimeIni() const { return QDir(install.projectFolder()).filePath(QStringLiteral("runtime.ini")); }

    // The supervisor started (its diagnostics into `diagnostics`, else into
    // the test's own) and its runtime running and answering.
    bool start(const QString &diagnostics = QString())
    {
        serverPort = freePort();
        supervisor = std::make_unique<TestSupervisor>(install, serverPort, 0, diagnostics);
        if (!supervisor->started())
            return false;
        const ClientRemoteCall client(serverPort, 1000);
        return QTest::qWaitFor([&] {
            return childPid(supervisor->process.processId(), "PanelRuntime") != 0 && client.checkRuntimeStatus();
        }, startWaitMs());
    }

    // Until the runtime's start screen shows through the supervisor: the
    // frame of the first bar the demo `description` places on it, drawn. The
    // runtime answers its status while it still builds its screens, and a
    // tap before lands on nothing.
    static bool waitForStartScreen(const QString &description)
    {
        const QPoint frame = firstBarFrame(description);
        return !frame.isNull() && QTest::qWaitFor([frame] {
            return grabDisplay().pixelColor(frame) == QColor(QStringLiteral("#404040"));
        }, startWaitMs());
    }

    QString logFile() const { return root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt")); }
    QString log() const { return readText(logFile()); }
    qint64 logSize() const { return QFileInfo(logFile()).size(); }
    QString logSince(qint64 from) const { return log().mid(int(from)); }
    bool waitForLog(qint64 from, const QString &text, int ms = 0) const
    {
        return QTest::qWaitFor([&] { return logSince(from).contains(text); }, ms > 0 ? ms : waitMs());
    }

    // Whether the settings panel shows on `screen`: the blue rule under its
    // title, one colour across the panel between rows of another.
    static bool showsSettingsPanel(const QImage &screen)
    {
        const auto uniform = [&screen](int y, QRgb *colour) {
            *colour = screen.pixel(20, y);
            for (int x = 40; x < screen.width() - 20; x += 20) {
                if (screen.pixel(x, y) != *colour)
                    return false;
            }
            return true;
        };
        for (int y = 40; y < qMin(70, screen.height() - 2); ++y) {
            QRgb rule = 0, above = 0, below = 0;
            if (uniform(y, &rule) && qBlue(rule) > qRed(rule) + 50 && uniform(y - 2, &above) && uniform(y + 2, &below)
                && above != rule && below != rule)
                return true;
        }
        return false;
    }

    // Until the log-in page shows (and a moment more for its field to take the keys).
    static bool waitForLogInPage()
    {
        if (!QTest::qWaitFor([] { return showsSettingsPanel(grabDisplay()); }, startWaitMs()))
            return false;
        QTest::qWait(scaledMs(500));
        return true;
    }

    // `password` typed into the supervisor's window, and Return.
    static bool typePassword(const QString &password = QStringLiteral("1"))
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--name", "^PanelAutoStart$" });
        if (!search.waitForFinished(waitMs()))
            return false;
        const QString window = QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n')).value(0).trimmed();
        return !window.isEmpty() && xdotool({ "windowfocus", "--sync", window })
            && xdotool({ "type", "--delay", "80", password }) && xdotool({ "key", "Return" });
    }

    static bool logIn(const QString &password = QStringLiteral("1")) { return waitForLogInPage() && typePassword(password); }

    // A field of the settings panel tapped: it brings up the keypad over the
    // page, `erase` keys erase what it holds, `text` is typed and Return hands
    // it to the field.
    static bool typeIntoField(const QPoint &field, const QString &text, int erase)
    {
        if (!clickAt(field))
            return false;
        QTest::qWait(scaledMs(800));
        if (!xdotool({ "key", "--delay", "40", "--repeat", QString::number(erase), "BackSpace" })
            || !xdotool({ "type", "--delay", "80", text }))
            return false;
        QTest::qWait(scaledMs(300));
        const bool entered = xdotool({ "key", "Return" });
        QTest::qWait(scaledMs(800));
        return entered;
    }

    // From the runtime's screen: `settings` (the demo's "Settings") tapped,
    // logged in, and the settings panel on `page`.
    bool openSettings(const QPoint &settings, int page) const
    {
        const qint64 from = logSize();
        return clickAt(settings) && logIn()
            && waitForLog(from, QStringLiteral("settings panel: page %1").arg(page));
    }

    // Where the frame of the start screen's first bar (a dynamic line or a
    // bar item) is drawn; a null point when the description has none.
    static QPoint firstBarFrame(const QString &description)
    {
        QFile file(description);
        if (!file.open(QIODevice::ReadOnly))
            return QPoint();
        const QJsonObject demo = QJsonDocument::fromJson(file.readAll()).object();
        for (const QJsonValue &o : demo.value(QStringLiteral("screens")).toArray().at(0).toObject().value(QStringLiteral("objects")).toArray()) {
            const int classId = o.toObject().value(QStringLiteral("classId")).toInt();
            if (classId != 6 && classId != 25)
                continue;
            QPoint start;
            int height = 0;
            for (const QJsonValue &p : o.toObject().value(QStringLiteral("props")).toArray()) {
                const QString key = p.toArray().at(0).toString();
                const QJsonObject value = p.toArray().at(1).toObject();
                if (key == QLatin1String("pos")) {
                    const QJsonArray pos = value.value(QStringLiteral("point")).toArray();
                    start = QPoint(pos.at(0).toInt(), pos.at(1).toInt());
                } else if (key == QLatin1String("geometry")) {
                    height = value.value(QStringLiteral("rect")).toArray().at(3).toInt();
                }
            }
            // A bar item starts at its middle, a dynamic line at its place.
            if (classId == 25)
                start.ry() += height / 2;
            return start + QPoint(100, -19);
        }
        return QPoint();
    }

    PanelRootDir root;
    PanelInstall install;
    std::unique_ptr<PeerProcess> simulator;
    quint16 controllerPort = 0;
    quint16 serverPort = 0;
    std::unique_ptr<TestSupervisor> supervisor;
};

#endif
