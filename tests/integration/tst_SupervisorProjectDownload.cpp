#include "ChildProcess.h"
#include "ClientRemoteCall.h"
#include "DemoProject.h"
#include "FreePort.h"
#include "OwnXvfb.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PeerProcess.h"
#include "ProjectArchiveWriter.h"
#include "ProjectBuilder.h"
#include "ModbusTestServer.h"
#include "PtyPair.h"
#include "ScreenText.h"
#include "SupervisedPanel.h"
#include "SupervisorSecurityPage.h"
#include "TestTimeScale.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

const int StartWaitMs = scaledMs(90000);
// The variant's mark on its start screen: a block no screen of the demo
// paints in this colour.
const QRgb kMarkColour = qRgb(0xff, 0x00, 0xff);
const QRect kMarkRect(600, 380, 150, 60);

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int markPixels(const QImage &image)
{
    int count = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((line[x] & 0xffffff) == (kMarkColour & 0xffffff))
                ++count;
        }
    }
    return count;
}

// Where `after` shows white runs of at least 150 pixels that `before` did
// not: the supervisor's message box; null while none shows.
QRect newWhiteBox(const QImage &before, const QImage &after)
{
    QRect box;
    const int width = qMin(qMin(after.width(), before.width()), 800);
    const int height = qMin(qMin(after.height(), before.height()), 480);
    for (int y = 0; y < height; y += 2) {
        int run = 0;
        for (int x = 0; x < width; ++x) {
            run = after.pixelColor(x, y) == Qt::white && before.pixelColor(x, y) != Qt::white ? run + 1 : 0;
            if (run >= 150)
                box |= QRect(x - run + 1, y, run, 2);
        }
    }
    // Centred on the display, as the supervisor places its dialogs (the
    // runtime's bars that turn white are not).
    const bool centred = qAbs(box.center().x() - width / 2) <= 8 && qAbs(box.center().y() - height / 2) <= 24;
    return box.width() > 150 && box.height() > 60 && centred ? box : QRect();
}

// The supervisor's progress bar during a transfer, centred on the display:
// how far its chunk reaches along the display's middle row from the bar's
// left end (a quarter of the width in); 0 while no bar shows.
int progressChunk(const QImage &image)
{
    const QColor chunk(0x3c, 0x8d, 0xde);
    const auto isChunk = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return qAbs(c.red() - chunk.red()) <= 12 && qAbs(c.green() - chunk.green()) <= 12 && qAbs(c.blue() - chunk.blue()) <= 12;
    };
    const int y = image.height() / 2;
    const int left = image.width() / 4;
    int start = left - 8;
    while (start <= left + 8 && !isChunk(start, y))
        ++start;
    if (start > left + 8)
        return 0;
    int end = start;
    while (end < image.width() * 3 / 4 && isChunk(end, y))
        ++end;
    return end - start;
}

// The supervisor's message box by its grey frame (#9b9b9b), centred on the
// display: the rectangle between its top and bottom edges; null while none
// shows. Unlike newWhiteBox it needs no picture from before.
QRect messageBoxFrame(const QImage &image)
{
    const auto isFrame = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return qAbs(c.red() - 0x9b) <= 8 && qAbs(c.green() - 0x9b) <= 8 && qAbs(c.blue() - 0x9b) <= 8;
    };
    const int middle = image.width() / 2;
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        if (!isFrame(middle, y))
            continue;
        int left = middle;
        int right = middle;
        while (left > 0 && isFrame(left - 1, y))
            --left;
        while (right < image.width() - 1 && isFrame(right + 1, y))
            ++right;
        if (right - left >= 150 && qAbs((left + right) / 2 - middle) <= 8)
            box |= QRect(QPoint(left, y), QPoint(right, y));
    }
    return box.height() > 30 && qAbs(box.center().y() - image.height() / 2) <= 24 ? box : QRect();
}

QImage grabDisplay()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

void saveGrab(const QImage &image, const QString &name)
{
    const QString folder = QDir(qEnvironmentVariable("PANEL_TEST_BIN")).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    // One set of pictures per data row.
    const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    image.save(QDir(folder).filePath(QString(name).replace(QStringLiteral(".png"), QLatin1Char('_') + row + QStringLiteral(".png"))));
}

// The demo's description with its controller on `controllerPort`.
QJsonObject demoDescription(quint16 controllerPort)
{
    QFile demo(QStringLiteral(PANEL_DEMO_DESCRIPTION));
    if (!demo.open(QIODevice::ReadOnly))
        return QJsonObject();
    QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonObject connections = root.value(QStringLiteral("connections")).toObject();
    QJsonArray records = connections.value(QStringLiteral("records")).toArray();
    QJsonObject controller = records.at(0).toObject();
    QJsonArray properties;
    for (const QJsonValue &property : controller.value(QStringLiteral("properties")).toArray()) {
        const QJsonArray pair = property.toArray();
        properties.append(pair.at(0).toString() == QLatin1String("Port") ? QJsonArray{ QStringLiteral("Port"), controllerPort } : pair);
    }
    controller.insert(QStringLiteral("properties"), properties);
    records.replace(0, controller);
    connections.insert(QStringLiteral("records"), records);
    root.insert(QStringLiteral("connections"), connections);
    return root;
}

bool buildProject(const QJsonObject &description, const QString &folder, QString *error)
{
    // The demo's pictures and scripts are found beside its description.
    ProjectBuilder builder;
    builder.setDescriptionFolder(QFileInfo(QStringLiteral(PANEL_DEMO_DESCRIPTION)).absolutePath());
    return builder.build(description, folder, error);
}

// The demo with a magenta block on its start screen, as a project archive
// the builder makes (device type 2, version 1.4.0.76).
bool buildVariantArchive(const QString &folder, const QString &zip, quint16 controllerPort, QString *error,
                         int paddingBytes = 0)
{
    QJsonObject root = demoDescription(controllerPort);
    QJsonArray screens = root.value(QStringLiteral("screens")).toArray();
    QJsonObject start = screens.at(0).toObject();
    QJsonArray objects = start.value(QStringLiteral("objects")).toArray();
    const QJsonArray props{
        QJsonArray{ QStringLiteral("zValue"), QJsonObject{ { QStringLiteral("double"), 50 } } },
        QJsonArray{ QStringLiteral("pos"), QJsonObject{ { QStringLiteral("point"), QJsonArray{ kMarkRect.x(), kMarkRect.y() } } } },
        QJsonArray{ QStringLiteral("rect"), QJsonObject{ { QStringLiteral("rect"), QJsonArray{ 0, 0, kMarkRect.width(), kMarkRect.height() } } } },
        QJsonArray{ QStringLiteral("pen"), QJsonObject{ { QStringLiteral("pen"), QJsonObject{ { QStringLiteral("color"), QStringLiteral("#ff00ff") }, { QStringLiteral("width"), 1 } } } } },
        QJsonArray{ QStringLiteral("brush"), QJsonObject{ { QStringLiteral("brush"), QJsonObject{ { QStringLiteral("color"), QStringLiteral("#ff00ff") } } } } },
        QJsonArray{ QStringLiteral("fillStyle"), 1 },
    };
    objects.append(QJsonObject{ { QStringLiteral("classId"), 10 }, { QStringLiteral("id"), 9601 }, { QStringLiteral("props"), props } });
    start.insert(QStringLiteral("objects"), objects);
    // The PC tool's settings carry a download and an upload password in the
    // clear; the panel hands them back to no one.
    QJsonObject ini = root.value(QStringLiteral("runtimeIni")).toObject();
    ini.insert(QStringLiteral("password/download"), QStringLiteral("pw-variant"));
    ini.insert(QStringLiteral("password/upload"), QStringLiteral("pw-upload"));
    root.insert(QStringLiteral("runtimeIni"), ini);
    screens.replace(0, start);
    root.insert(QStringLiteral("screens"), screens);
    const QString project = QDir(folder).filePath(QStringLiteral("project"));
    if (!buildProject(root, project, error))
        return false;
    if (paddingBytes > 0) {
        // Bytes that do not pack, so the archive takes its time to check and unpack.
        QFile padding(QDir(project).filePath(QStringLiteral("padding.bin")));
        if (!padding.open(QIODevice::WriteOnly))
            return false;
        QByteArray bytes(paddingBytes, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (char &c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        padding.write(bytes);
    }
    return ProjectArchiveWriter::write(QJsonObject(), project, zip, error);
}

// The demo with a Modbus RTU controller on COM2 whose holding register 920
// the runtime polls on every screen.
QJsonObject demoWithRtuController(quint16 controllerPort)
{
    QJsonObject root = demoDescription(controllerPort);
    QJsonObject connections = root.value(QStringLiteral("connections")).toObject();
    QJsonArray records = connections.value(QStringLiteral("records")).toArray();
    const auto pair = [](const char *key, const QJsonValue &value) { return QJsonArray{ QLatin1String(key), value }; };
    records.append(QJsonObject{ { QStringLiteral("kind"), QStringLiteral("physical") }, { QStringLiteral("port"), QStringLiteral("COM2") },
                                { QStringLiteral("type"), QStringLiteral("SerialPort") },
                                { QStringLiteral("properties"), QJsonArray{ pair("baudRate", 115200), pair("parity", QStringLiteral("None")),
                                                                            pair("timeout", 300) } } });
    records.append(QJsonObject{ { QStringLiteral("id"), 3 }, { QStringLiteral("name"), QStringLiteral("RTU controller") },
                                { QStringLiteral("port"), QStringLiteral("COM2") }, { QStringLiteral("driver"), QStringLiteral("MODBUS") },
                                { QStringLiteral("properties"), QJsonArray{ pair("stationNum", 1), pair("timeout", 300), pair("resendCounts", 0) } } });
    connections.insert(QStringLiteral("records"), records);
    root.insert(QStringLiteral("connections"), connections);
    QJsonObject tags = root.value(QStringLiteral("tags")).toObject();
    QJsonArray tagRecords = tags.value(QStringLiteral("records")).toArray();
    tagRecords.append(QJsonObject{ { QStringLiteral("id"), 3600 }, { QStringLiteral("name"), QStringLiteral("TunnelWord") },
                                   { QStringLiteral("type"), QStringLiteral("uint16") }, { QStringLiteral("connection"), 3 },
                                   { QStringLiteral("address"), QStringLiteral("36#920#-1") }, { QStringLiteral("cycle"), 200 } });
    tags.insert(QStringLiteral("records"), tagRecords);
    root.insert(QStringLiteral("tags"), tags);
    QJsonObject project = root.value(QStringLiteral("project")).toObject();
    QJsonArray always = project.value(QStringLiteral("alwaysActiveTags")).toArray();
    always.append(QStringLiteral("TunnelWord"));
    project.insert(QStringLiteral("alwaysActiveTags"), always);
    root.insert(QStringLiteral("project"), project);
    return root;
}

} // namespace

// A project sent from the PC with PanelLink to the supervisor on a display
// of its own: the supervisor takes it, the runtime starts again on it, and
// the display shows the new start screen.
class tst_SupervisorProjectDownload : public QObject
{
    Q_OBJECT

private slots:
    void downloadedProjectIsShown_data();
    void downloadedProjectIsShown();
    void tunnelBorrowsTheRuntimesPort();
    void parkedProjectIsAppliedAtStart();
    void builtInPasswordIsChangedAtThePanelFirst();
    void projectAndLogsLeaveOnlyWhenTheOperatorSaysYes();
};

void tst_SupervisorProjectDownload::downloadedProjectIsShown_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("download password") << QStringLiteral("pw-download");
    // None set: the operator is asked on the panel and taps Yes.
    QTest::newRow("operator accepts") << QString();
}

void tst_SupervisorProjectDownload::downloadedProjectIsShown()
{
    QFETCH(QString, password);
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(installSupervisedPanel(root, install));
    const quint16 controllerPort = freePort();
    QString error;
    QVERIFY2(buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), install.projectFolder(), controllerPort, &error),
             qPrintable(error));
    QVERIFY(install.useTestPanelSettings());
    {
        // The download password, stored clear as an integrator may have left
        // it: the supervisor keeps only its digest.
        QSettings ini(QDir(install.projectFolder()).filePath(QStringLiteral("runtime.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/download"), password);
    }
    const QString archive = root.filePath(QStringLiteral("/pc/variant.zip"));
    QVERIFY2(buildVariantArchive(root.filePath(QStringLiteral("/pc")), archive, controllerPort, &error), qPrintable(error));
    PeerProcess simulator(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")),
                          { QStringLiteral("--tcp"), QString::number(controllerPort) });
    QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));

    const quint16 serverPort = freePort();
    const quint16 linkPort = freePort();
    TestSupervisor running(install, serverPort, linkPort);
    QVERIFY(running.started());
    QProcess &supervisor = running.process;
    const QString logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    auto runtimePid = [&supervisor] { return childPid(supervisor.processId(), "PanelRuntime"); };
    const ClientRemoteCall client(serverPort, 1000);
    QTRY_VERIFY2_WITH_TIMEOUT(runtimePid() != 0 && client.checkRuntimeStatus(), qPrintable(readText(logFile)), StartWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(readText(logFile).contains(QStringLiteral("PC link on TCP port")), StartWaitMs);
    // The old project on the display, without the mark.
    QTRY_VERIFY_WITH_TIMEOUT(!grabDisplay().isNull(), scaledMs(10000));
    QTest::qWait(scaledMs(2000));
    const QImage before = grabDisplay();
    saveGrab(before, QStringLiteral("supervisor_download_before.png"));
    QCOMPARE(markPixels(before), 0);
    const qint64 oldRuntime = runtimePid();

    QProcess link;
    link.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment linkEnv = QProcessEnvironment::systemEnvironment();
    linkEnv.insert(QStringLiteral("PANEL_LINK_PASSWORD"), password);
    link.setProcessEnvironment(linkEnv);
    // Paced to take about six seconds, as over a slow line: long enough to
    // see the panel's progress twice even when a loaded machine grabs the
    // display only once a second.
    const qint64 rateKib = qMax<qint64>(4, QFileInfo(archive).size() / 1024 / 6);
    link.start(PeerProcess::testProgram(QStringLiteral("PanelLink")),
               { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(linkPort), QStringLiteral("--rate"),
                 QString::number(rateKib), QStringLiteral("download"), archive });
    if (password.isEmpty()) {
        // The supervisor's question, a framed box over the runtime's screen:
        // Yes and No side by side under the text, 100 wide, centred. Found by
        // its frame, as its size follows its text and whatever lies under it
        // may be white too.
        QTRY_VERIFY_WITH_TIMEOUT(readText(logFile).contains(QStringLiteral("download from 127.0.0.1 asked at the panel")),
                                 scaledMs(30000));
        QRect box;
        QImage question;
        const bool shown = QTest::qWaitFor([&] { return (box = messageBoxFrame(question = grabDisplay())).isValid(); },
                                           scaledMs(10000));
        saveGrab(question, QStringLiteral("supervisor_download_question.png"));
        QVERIFY2(shown, "no question on the display");
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   { QStringLiteral("mousemove"), QString::number(box.center().x() - 53),
                                     QString::number(box.bottom() - 41), QStringLiteral("click"), QStringLiteral("1") }),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(readText(logFile).contains(QStringLiteral("download from 127.0.0.1 accepted at the panel")),
                                 scaledMs(20000));
    }
    // While the archive comes, the loader's bar, centred on the display,
    // fills: two grabs before the end, the later one further on.
    QImage firstProgress;
    QImage lastProgress;
    int firstChunk = 0;
    int lastChunk = 0;
    QDeadlineTimer progressDeadline(StartWaitMs);
    while (link.state() != QProcess::NotRunning && !progressDeadline.hasExpired()) {
        const QImage grab = grabDisplay();
        const int chunk = progressChunk(grab);
        if (chunk > 0 && firstChunk == 0) {
            firstChunk = chunk;
            firstProgress = grab;
        } else if (chunk > firstChunk && chunk > lastChunk) {
            lastChunk = chunk;
            lastProgress = grab;
        }
        QTest::qWait(100);
    }
    saveGrab(firstProgress, QStringLiteral("supervisor_download_progress_first.png"));
    saveGrab(lastProgress, QStringLiteral("supervisor_download_progress_later.png"));
    QVERIFY2(firstChunk > 0 && lastChunk > firstChunk, qPrintable(QStringLiteral("bar %1 then %2").arg(firstChunk).arg(lastChunk)));
    QVERIFY(link.state() == QProcess::NotRunning || link.waitForFinished(StartWaitMs));
    const QString said = QString::fromUtf8(link.readAllStandardOutput()).trimmed();
    QVERIFY2(said.startsWith(QStringLiteral("result 0")), qPrintable(said + QLatin1Char('\n') + readText(logFile)));

    // A new runtime on the new project, and the display shows its start screen.
    QTRY_VERIFY2_WITH_TIMEOUT(runtimePid() != 0 && runtimePid() != oldRuntime && client.checkRuntimeStatus(),
                              qPrintable(readText(logFile)), StartWaitMs);
    QImage after;
    QTRY_VERIFY_WITH_TIMEOUT(markPixels(after = grabDisplay()) >= kMarkRect.width() * kMarkRect.height() / 2,
                             StartWaitMs);
    saveGrab(after, QStringLiteral("supervisor_download_after.png"));
    QVERIFY(QFile::exists(QDir(install.projectFolder()).filePath(QStringLiteral("runtime.db"))));

    // The project comes back to the PC (upload right, the new project's
    // password), as downloaded but without any password.
    const QString back = root.filePath(QStringLiteral("/pc/back.zip"));
    QProcess upload;
    upload.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    linkEnv.insert(QStringLiteral("PANEL_LINK_PASSWORD"), QStringLiteral("pw-upload"));
    upload.setProcessEnvironment(linkEnv);
    upload.start(PeerProcess::testProgram(QStringLiteral("PanelLink")),
                 { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(linkPort), QStringLiteral("--user"),
                   QStringLiteral("1"), QStringLiteral("upload"), back });
    QVERIFY(upload.waitForFinished(StartWaitMs));
    const QString uploaded = QString::fromUtf8(upload.readAllStandardOutput()).trimmed();
    QVERIFY2(uploaded.startsWith(QStringLiteral("result 0")), qPrintable(uploaded));
    const auto iniOf = [](const QString &zip) {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), { QStringLiteral("-p"), zip, QStringLiteral("runtime.ini") });
        unzip.waitForFinished(scaledMs(10000));
        return unzip.readAllStandardOutput();
    };
    QVERIFY(iniOf(archive).contains("pw-variant"));
    const QByteArray backIni = iniOf(back);
    QVERIFY2(backIni.contains("ScreenList"), backIni.constData());
    QVERIFY2(!backIni.contains("pw-variant") && !backIni.contains("pw-upload") && !backIni.contains("[password]"),
             backIni.constData());
    // The received archive is gone from the board's temporary folder with the rest.
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("/tmp/project.zip.part"))));
}

// The runtime polls a Modbus RTU controller on COM2 (a pymodbus slave on a
// pty pair). A PC's tunnel to COM2 has the runtime let go of the port while
// the PC's own master reads through it; once the tunnel closes the runtime
// polls again.
void tst_SupervisorProjectDownload::tunnelBorrowsTheRuntimesPort()
{
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(installSupervisedPanel(root, install));
    PtyPair com2;
    QVERIFY2(com2.start(), qPrintable(com2.errorString()));
    QVERIFY(root.makeDir(QStringLiteral("/dev")));
    QVERIFY(root.link(QStringLiteral("/dev/ttyS2"), com2.first()));
    ModbusTestServer slave;
    QVERIFY2(slave.startPymodbus(ModbusTestServer::Rtu, com2.second(), { QStringLiteral("--set"), QStringLiteral("hr:920=4242") }),
             qPrintable(slave.errorString()));
    const quint16 controllerPort = freePort();
    QString error;
    QVERIFY2(buildProject(demoWithRtuController(controllerPort), install.projectFolder(), &error), qPrintable(error));
    QVERIFY(install.useTestPanelSettings());
    {
        QSettings ini(QDir(install.projectFolder()).filePath(QStringLiteral("runtime.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/download"), QStringLiteral("pw-download"));
    }
    PeerProcess simulator(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")),
                          { QStringLiteral("--tcp"), QString::number(controllerPort) });
    QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));

    const quint16 serverPort = freePort();
    const quint16 linkPort = freePort();
    TestSupervisor running(install, serverPort, linkPort);
    QVERIFY(running.started());
    const QString logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    const auto requests = [&slave] {
        ModbusTestServer::Stats stats;
        return slave.stats(&stats) ? stats.requests : 0;
    };
    // The runtime polls the controller.
    QTRY_VERIFY2_WITH_TIMEOUT(requests() >= 3, qPrintable(readText(logFile)), StartWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(readText(logFile).contains(QStringLiteral("PC link on TCP port")), StartWaitMs);

    QProcess tunnel;
    tunnel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment linkEnv = QProcessEnvironment::systemEnvironment();
    linkEnv.insert(QStringLiteral("PANEL_LINK_PASSWORD"), QStringLiteral("pw-download"));
    tunnel.setProcessEnvironment(linkEnv);
    tunnel.start(PeerProcess::testProgram(QStringLiteral("PanelLink")),
                 { QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(linkPort), QStringLiteral("--baud"),
                   QStringLiteral("115200"), QStringLiteral("tunnel"), QStringLiteral("2") });
    QByteArray said;
    quint16 local = 0;
    QDeadlineTimer deadline(scaledMs(30000));
    while (local == 0 && !deadline.hasExpired() && tunnel.state() != QProcess::NotRunning) {
        tunnel.waitForReadyRead(50);
        said += tunnel.readAllStandardOutput();
        const int at = said.indexOf("tunnel 127.0.0.1 ");
        if (at >= 0 && said.indexOf('\n', at) > at)
            local = quint16(said.mid(at + 17, said.indexOf('\n', at) - at - 17).toUInt());
    }
    QVERIFY2(local != 0, said.constData());
    // The runtime has let go: its polls stop (one already on the line may end).
    QTest::qWait(scaledMs(1000));
    const quint64 lent = requests();
    QTest::qWait(scaledMs(1500));
    QVERIFY2(requests() <= lent + 1, qPrintable(QStringLiteral("%1 then %2 requests").arg(lent).arg(requests())));

    QProcess master;
    master.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    master.start(QStringLiteral("/usr/bin/python3"),
                 { PeerProcess::testProgram(QStringLiteral("modbus_rtu_via_tcp.py")), QStringLiteral("127.0.0.1"),
                   QString::number(local), QStringLiteral("read:920:1") });
    QVERIFY(master.waitForFinished(scaledMs(30000)));
    QCOMPARE(QString::fromUtf8(master.readAllStandardOutput()).trimmed(), QStringLiteral("ok 4242"));
    QVERIFY(tunnel.waitForFinished(scaledMs(15000)));
    said += tunnel.readAllStandardOutput();
    QVERIFY2(said.contains("result 0 tunnel closed"), said.constData());

    // The port is the runtime's again: it polls on.
    const quint64 closed = requests();
    QTRY_VERIFY_WITH_TIMEOUT(requests() >= closed + 3, scaledMs(20000));
}

// A project parked in the RAM file system (by the import page) is checked
// and swapped in when the supervisor starts; meanwhile the panel says
// "Updating project...", and then the runtime shows the parked project.
void tst_SupervisorProjectDownload::parkedProjectIsAppliedAtStart()
{
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(installSupervisedPanel(root, install));
    QFile ramFileSystem(root.filePath(QStringLiteral("/etc/HMI_NEWFS")));
    QVERIFY(ramFileSystem.open(QIODevice::WriteOnly));
    ramFileSystem.close();
    const quint16 controllerPort = freePort();
    QString error;
    QVERIFY2(buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), install.projectFolder(), controllerPort, &error),
             qPrintable(error));
    QVERIFY(install.useTestPanelSettings());
    QVERIFY(root.makeDir(QStringLiteral("/home/velantra/default")));
    const QString parked = root.filePath(QStringLiteral("/home/velantra/default/project.zip"));
    QVERIFY2(buildVariantArchive(root.filePath(QStringLiteral("/pc")), parked, controllerPort, &error, 24 << 20),
             qPrintable(error));
    QFile marker(root.filePath(QStringLiteral("/home/velantra/default/New_Ramfs_UpdatePro")));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    PeerProcess simulator(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")),
                          { QStringLiteral("--tcp"), QString::number(controllerPort) });
    QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));

    const quint16 serverPort = freePort();
    TestSupervisor running(install, serverPort, 0);
    QVERIFY(running.started());
    const QString logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    // The notice shows while the parked archive is checked and swapped in,
    // which holds the supervisor: watch the display from the start on.
    QImage notice;
    QImage grab;
    QRect box;
    QDeadlineTimer deadline(StartWaitMs);
    while (!deadline.hasExpired() && QFileInfo::exists(parked)) {
        grab = grabDisplay();
        if (notice.isNull() && (box = messageBoxFrame(grab)).isValid())
            notice = grab;
        QTest::qWait(20);
    }
    saveGrab(notice.isNull() ? grab : notice, QStringLiteral("supervisor_parked_project_notice.png"));
    QVERIFY2(!QFileInfo::exists(parked), qPrintable(readText(logFile)));
    QVERIFY2(!notice.isNull(), "no notice on the display while the parked project was applied");
    // The notice has no buttons: its box is the text alone.
    QVERIFY2(box.height() < 120, qPrintable(QStringLiteral("%1 high").arg(box.height())));

    // The runtime shows the parked project; the marker is gone with it.
    QImage after;
    QTRY_VERIFY_WITH_TIMEOUT(markPixels(after = grabDisplay()) >= kMarkRect.width() * kMarkRect.height() / 2,
                             StartWaitMs);
    saveGrab(after, QStringLiteral("supervisor_parked_project_after.png"));
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("/home/velantra/default/New_Ramfs_UpdatePro"))));
    QVERIFY(QFileInfo::exists(QDir(install.projectFolder()).filePath(QStringLiteral("padding.bin"))));
    // The notice went with the update.
    QVERIFY(!messageBoxFrame(after).isValid());
}

namespace {

// A tap of the operator on the display.
bool clickAt(int x, int y)
{
    return QProcess::execute(QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                                          QStringLiteral("click"), QStringLiteral("1") })
        == 0;
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// PanelLink's last line for `arguments`, its password from the environment.
QString panelLink(quint16 linkPort, const QString &password, const QStringList &arguments)
{
    QProcess link;
    link.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PANEL_LINK_PASSWORD"), password);
    link.setProcessEnvironment(env);
    link.start(PeerProcess::testProgram(QStringLiteral("PanelLink")),
               QStringList{ QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(linkPort) } + arguments);
    if (!link.waitForFinished(StartWaitMs))
        link.kill();
    return QString::fromUtf8(link.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).last();
}

// The settings panel's Back in its header; the demo's "Settings" on its start screen.
const QPoint kPanelBack(729, 31);
const QPoint kDemoSettings(755, 342);

} // namespace

// A PC on the network cannot use the password every panel ships with: user 0
// on "583920" is refused for PUT, CLOCK, FACTORY and TUNNEL and nothing
// changes; at the panel, the first log-on with it leads to its change, which
// Back does not leave; once changed, the same calls go through. Runs as
// tst_SupervisorFirstUse, a CTest entry of its own.
void tst_SupervisorProjectDownload::builtInPasswordIsChangedAtThePanelFirst()
{
    if (!qEnvironmentVariableIsSet("PANEL_SUPERVISOR_FIRST_USE"))
        QSKIP("runs as tst_SupervisorFirstUse");
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(installSupervisedPanel(root, install));
    PtyPair com2;
    QVERIFY2(com2.start(), qPrintable(com2.errorString()));
    QVERIFY(root.makeDir(QStringLiteral("/dev")));
    QVERIFY(root.link(QStringLiteral("/dev/ttyS2"), com2.first()));
    const quint16 controllerPort = freePort();
    QString error;
    QVERIFY2(buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), install.projectFolder(), controllerPort, &error),
             qPrintable(error));
    QVERIFY(install.useTestPanelSettings());
    const QString archive = root.filePath(QStringLiteral("/pc/variant.zip"));
    QVERIFY2(buildVariantArchive(root.filePath(QStringLiteral("/pc")), archive, controllerPort, &error), qPrintable(error));
    PeerProcess simulator(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")),
                          { QStringLiteral("--tcp"), QString::number(controllerPort) });
    QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));
    const quint16 serverPort = freePort();
    const quint16 linkPort = freePort();
    // What the links and the board commands say goes there (a host build
    // records its clock and other board commands instead of running them).
    const QString diagnostics = root.filePath(QStringLiteral("/supervisor-diagnostics.txt"));
    TestSupervisor running(install, serverPort, linkPort, diagnostics);
    QVERIFY(running.started());
    QProcess &supervisor = running.process;
    const QString logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    auto runtimePid = [&supervisor] { return childPid(supervisor.processId(), "PanelRuntime"); };
    const ClientRemoteCall client(serverPort, 1000);
    QTRY_VERIFY2_WITH_TIMEOUT(runtimePid() != 0 && client.checkRuntimeStatus(), qPrintable(readText(logFile)), StartWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(readText(logFile).contains(QStringLiteral("PC link on TCP port")), StartWaitMs);
    const QString builtIn = QStringLiteral("583920");
    const QStringList user0{ QStringLiteral("--user"), QStringLiteral("0") };
    const QString database = QDir(install.projectFolder()).filePath(QStringLiteral("runtime.bin"));
    const auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // From afar, on the built-in password: refused, nothing changes.
    const QByteArray project = bytesOf(database);
    const qint64 runtime = runtimePid();
    const QList<QStringList> requests{ { QStringLiteral("download"), archive },
                                       { QStringLiteral("clock"), QStringLiteral("2026-03-04 05:06:07") },
                                       { QStringLiteral("factory") },
                                       { QStringLiteral("tunnel"), QStringLiteral("2") } };
    for (const QStringList &request : requests) {
        const QString said = panelLink(linkPort, builtIn, user0 + request);
        QVERIFY2(said.startsWith(QStringLiteral("result 1 built-in password")), qPrintable(request.first() + QLatin1String(": ") + said));
    }
    QCOMPARE(runtimePid(), runtime);
    QCOMPARE(bytesOf(database), project);
    QVERIFY(!QFile::exists(root.filePath(QStringLiteral("/tmp/project.zip"))));
    QString log = readText(logFile) + readText(diagnostics);
    for (const char *change : { "downloadbegin", "date -s", "GZ Test", "tunnel to COM" })
        QVERIFY2(!log.contains(QLatin1String(change)), change);
    QVERIFY2(log.count(QStringLiteral("still on its built-in password")) == requests.size(), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("transfer password /password/local is a built-in one")));

    // At the panel: the demo's "Settings", the log-in page, the built-in
    // password: its change comes first and Back does not leave it.
    QTRY_VERIFY_WITH_TIMEOUT(!grabDisplay().isNull(), scaledMs(10000));
    QTest::qWait(scaledMs(2000));
    qint64 from = readText(logFile).size();
    auto logSince = [&] { return readText(logFile).mid(int(from)); };
    const QImage runtimeScreen = grabDisplay();
    const auto changedPixels = [&runtimeScreen](const QImage &now) {
        int changed = 0;
        for (int y = 0; y < qMin(now.height(), runtimeScreen.height()); y += 4)
            for (int x = 0; x < qMin(now.width(), runtimeScreen.width()); x += 4)
                changed += now.pixel(x, y) != runtimeScreen.pixel(x, y) ? 1 : 0;
        return changed;
    };
    QVERIFY(clickAt(kDemoSettings.x(), kDemoSettings.y()));
    // The log-in page over the runtime's screen.
    QTRY_VERIFY_WITH_TIMEOUT(changedPixels(grabDisplay()) > 8000, StartWaitMs);
    QTest::qWait(scaledMs(1000));
    saveGrab(grabDisplay(), QStringLiteral("supervisor_first_use_login.png"));
    QProcess search;
    search.start(QStringLiteral("xdotool"), { "search", "--onlyvisible", "--name", "^PanelAutoStart$" });
    QVERIFY(search.waitForFinished(StartWaitMs));
    const QString window = QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    QVERIFY2(!window.isEmpty(), "the supervisor's window");
    QVERIFY(xdotool({ "windowfocus", "--sync", window }));
    QVERIFY(xdotool({ "type", "--delay", "80", builtIn }));
    QVERIFY(xdotool({ "key", "Return" }));
    QTRY_VERIFY2_WITH_TIMEOUT(logSince().contains(QStringLiteral("settings panel: page 3")), qPrintable(logSince()), StartWaitMs);
    QTest::qWait(scaledMs(1000));
    const QImage security = grabDisplay();
    saveGrab(security, QStringLiteral("supervisor_first_use_security.png"));
    QVERIFY(clickAt(kPanelBack.x(), kPanelBack.y()));
    QTRY_VERIFY2_WITH_TIMEOUT(logSince().contains(QStringLiteral("the built-in password is changed first")),
                              qPrintable(logSince()), StartWaitMs);
    QTest::qWait(scaledMs(1000));
    const QImage afterBack = grabDisplay();
    saveGrab(afterBack, QStringLiteral("supervisor_first_use_after_back.png"));
    QVERIFY(!logSince().contains(QStringLiteral("settings panel: page 1")));
    QVERIFY(!logSince().contains(QStringLiteral("settings panel left")));
    const QRect header(0, 0, 600, 50);   // the title, not the Back the pointer rests on
    QCOMPARE(afterBack.copy(header), security.copy(header));   // its title stays "Security"

    // The change: old, new and again, then Apply; the menu follows.
    QVERIFY(changePasswordOnSecurityPage(builtIn, QStringLiteral("4711")));
    QTest::qWait(scaledMs(500));
    saveGrab(grabDisplay(), QStringLiteral("supervisor_first_use_changed.png"));
    QTRY_VERIFY2_WITH_TIMEOUT(logSince().contains(QStringLiteral("password /password/local changed")), qPrintable(logSince()),
                              scaledMs(20000));
    QTRY_VERIFY2_WITH_TIMEOUT(logSince().contains(QStringLiteral("settings panel: page 1")), qPrintable(logSince()),
                              StartWaitMs);
    QTest::qWait(scaledMs(1000));
    saveGrab(grabDisplay(), QStringLiteral("supervisor_first_use_menu.png"));
    QVERIFY(clickAt(kPanelBack.x(), kPanelBack.y()));
    QTRY_VERIFY2_WITH_TIMEOUT(logSince().contains(QStringLiteral("settings panel left")), qPrintable(logSince()), StartWaitMs);
    QVERIFY2(!readText(logFile).contains(builtIn) && !readText(logFile).contains(QStringLiteral("4711"))
                 && !readText(diagnostics).contains(builtIn) && !readText(diagnostics).contains(QStringLiteral("4711")),
             "no log holds a password");

    // From afar with the changed password: the same calls go through.
    const QStringList &changed = user0;
    QCOMPARE(panelLink(linkPort, builtIn, user0 + QStringList{ QStringLiteral("factory") }).section(QLatin1Char(' '), 0, 1),
             QStringLiteral("result 1"));
    QCOMPARE(panelLink(linkPort, QStringLiteral("4711"), changed + requests.at(1)), QStringLiteral("result 0"));
    QTRY_VERIFY2_WITH_TIMEOUT(readText(diagnostics).contains(QStringLiteral("date -s")), "the clock was not set", StartWaitMs);
    QProcess tunnel;
    tunnel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PANEL_LINK_PASSWORD"), QStringLiteral("4711"));
    tunnel.setProcessEnvironment(env);
    tunnel.start(PeerProcess::testProgram(QStringLiteral("PanelLink")),
                 QStringList{ QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(linkPort) } + changed + requests.at(3));
    QVERIFY(tunnel.waitForReadyRead(StartWaitMs));
    const QString opened = QString::fromUtf8(tunnel.readLine()).trimmed();
    QVERIFY2(opened.startsWith(QStringLiteral("tunnel 127.0.0.1 ")), qPrintable(opened));
    {
        QTcpSocket pc;
        pc.connectToHost(QHostAddress::LocalHost, quint16(opened.section(QLatin1Char(' '), 2).toUInt()));
        QVERIFY(pc.waitForConnected(scaledMs(10000)));
        pc.disconnectFromHost();
    }
    QVERIFY(tunnel.waitForFinished(StartWaitMs));
    QCOMPARE(QString::fromUtf8(tunnel.readAllStandardOutput()).trimmed(), QStringLiteral("result 0 tunnel closed"));
    QVERIFY(readText(diagnostics).contains(QStringLiteral("tunnel to COM 2 closed")));
    from = readText(logFile).size();
    QCOMPARE(panelLink(linkPort, QStringLiteral("4711"), changed + requests.at(2)), QStringLiteral("result 0"));
    QTRY_VERIFY2_WITH_TIMEOUT(logSince().contains(QStringLiteral("GZ Test")), qPrintable(logSince()), StartWaitMs);
    QCOMPARE(panelLink(linkPort, QStringLiteral("4711"), changed + requests.at(0)), QStringLiteral("result 0"));
    QTRY_VERIFY2_WITH_TIMEOUT(runtimePid() != 0 && runtimePid() != runtime && client.checkRuntimeStatus(),
                              qPrintable(readText(logFile)), StartWaitMs);
    QVERIFY(bytesOf(database) != project);
    // The new project brings its own log-in password: none, so the built-in
    // one again, and the panel is closed to the network until it is changed.
    QVERIFY(panelLink(linkPort, QStringLiteral("4711"), changed + requests.at(2)).startsWith(QStringLiteral("result 1")));
}

// A panel as it comes (no upload or history password) reached with the PC
// tool's client: the project and the log list leave the panel only when the
// operator taps Yes on the question each one asks there; after No the PC has
// neither, even when it asks anyway. Runs as tst_SupervisorAccessQuestions, a
// CTest entry of its own.
void tst_SupervisorProjectDownload::projectAndLogsLeaveOnlyWhenTheOperatorSaysYes()
{
    if (!qEnvironmentVariableIsSet("PANEL_SUPERVISOR_ACCESS_QUESTIONS"))
        QSKIP("runs as tst_SupervisorAccessQuestions");
    PanelRootDir root;
    PanelInstall install(root);
    QVERIFY(installSupervisedPanel(root, install));
    const quint16 controllerPort = freePort();
    QString error;
    QVERIFY2(buildDemoProject(QStringLiteral(PANEL_DEMO_DESCRIPTION), install.projectFolder(), controllerPort, &error),
             qPrintable(error));
    QVERIFY(install.useTestPanelSettings());
    QVERIFY(root.makeDir(QStringLiteral("/logs")));
    {
        QFile log(root.filePath(QStringLiteral("/logs/run.log")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("log lines");
    }
    PeerProcess simulator(PeerProcess::testProgram(QStringLiteral("ModbusSimulator")),
                          { QStringLiteral("--tcp"), QString::number(controllerPort) });
    QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));
    const quint16 serverPort = freePort();
    const quint16 linkPort = freePort();
    TestSupervisor running(install, serverPort, linkPort);
    QVERIFY(running.started());
    QProcess &supervisor = running.process;
    const QString logFile = root.filePath(QStringLiteral("/logs/PanelAutoStart/PanelAutoStart.txt"));
    auto runtimePid = [&supervisor] { return childPid(supervisor.processId(), "PanelRuntime"); };
    const ClientRemoteCall client(serverPort, 1000);
    QTRY_VERIFY2_WITH_TIMEOUT(runtimePid() != 0 && client.checkRuntimeStatus(), qPrintable(readText(logFile)), StartWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(readText(logFile).contains(QStringLiteral("PC link on TCP port")), StartWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!grabDisplay().isNull(), scaledMs(10000));
    QTest::qWait(scaledMs(2000));

    const QString out = root.filePath(QStringLiteral("/pc/back.zip"));
    QDir().mkpath(QFileInfo(out).absolutePath());
    struct Step
    {
        QStringList request;
        bool yes;
        QString asked;    // the supervisor's log: "<what> asked at the panel"
        QString words;    // what the question says of it (read back from the screen)
        QString said;     // a line of the client's starts so
    };
    const QStringList upload{ QStringLiteral("--user"), QStringLiteral("1"), QStringLiteral("upload"), out };
    const QStringList logs{ QStringLiteral("--user"), QStringLiteral("3"), QStringLiteral("fetch"), QStringLiteral("logs") };
    // A No pauses the address's questions: it comes last.
    const QList<Step> steps{
        { upload, true, QStringLiteral("upload to 127.0.0.1"), QStringLiteral("project"), QStringLiteral("result 0 uploaded") },
        { logs, true, QStringLiteral("history upload to 127.0.0.1"), QStringLiteral("history"), QStringLiteral("file run.log 9") },
        { logs, false, QStringLiteral("history upload to 127.0.0.1"), QStringLiteral("history"),
          QStringLiteral("result 1 FETCH needs the upload history right") },
    };
    for (const Step &step : steps) {
        const QString name = step.asked.section(QLatin1Char(' '), 0, 0) + (step.yes ? QStringLiteral("_yes") : QStringLiteral("_no"));
        const int from = readText(logFile).size();
        const auto logSince = [&] { return readText(logFile).mid(from); };
        const QImage before = grabDisplay();
        QProcess pc;
        pc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        pc.start(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_PCLINK_CLIENT), QStringLiteral("--tcp"),
                                                                  QStringLiteral("127.0.0.1:%1").arg(linkPort), QStringLiteral("--go-on") }
                                                         + step.request);
        QTRY_VERIFY2_WITH_TIMEOUT(logSince().contains(step.asked + QStringLiteral(" asked at the panel")), qPrintable(logSince()),
                                  scaledMs(30000));
        QRect box;
        QImage question;
        const bool shown = QTest::qWaitFor([&] { return (box = newWhiteBox(before, question = grabDisplay())).isValid(); },
                                           scaledMs(10000));
        saveGrab(question, QStringLiteral("supervisor_access_question_%1.png").arg(name));
        QVERIFY2(shown, "no question on the display");
        const QString words = screenText(question, box.adjusted(8, 8, -8, -56));
        QVERIFY2(words.contains(step.words, Qt::CaseInsensitive) || words.startsWith(QLatin1Char('<')), qPrintable(words));
        // Yes and No side by side under the text, 100 wide, centred.
        QVERIFY(clickAt(box.center().x() + (step.yes ? -53 : 53), box.bottom() - 41));
        QTRY_VERIFY_WITH_TIMEOUT(pc.state() == QProcess::NotRunning, StartWaitMs);
        const QStringList said = QString::fromUtf8(pc.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(std::any_of(said.begin(), said.end(), [&step](const QString &line) { return line.startsWith(step.said); }),
                 qPrintable(said.join(QLatin1Char('|'))));
        QVERIFY(said.contains(step.yes ? QStringLiteral("auth 0") : QStringLiteral("auth 2")));
        QVERIFY2(logSince().contains(step.asked + (step.yes ? QStringLiteral(" accepted") : QStringLiteral(" refused"))
                                     + QStringLiteral(" at the panel")),
                 qPrintable(logSince()));
        if (step.request == upload)
            QCOMPARE(QFile::exists(out), step.yes);
        else
            QCOMPARE(!said.filter(QStringLiteral("file ")).isEmpty(), step.yes);
        // The question goes with the answer.
        QTRY_VERIFY_WITH_TIMEOUT(!newWhiteBox(before, grabDisplay()).isValid(), scaledMs(10000));
    }
    // Right after the No, the same address is refused unasked, and the log says so.
    const int from = readText(logFile).size();
    QProcess pc;
    pc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pc.start(QStringLiteral("/usr/bin/python3"), QStringList{ QStringLiteral(PANEL_PCLINK_CLIENT), QStringLiteral("--tcp"),
                                                              QStringLiteral("127.0.0.1:%1").arg(linkPort), QStringLiteral("--go-on") }
                                                     + upload);
    QTRY_VERIFY_WITH_TIMEOUT(pc.state() == QProcess::NotRunning, scaledMs(10000));
    QVERIFY(QString::fromUtf8(pc.readAllStandardOutput()).contains(QStringLiteral("auth 2")));
    QTRY_VERIFY2_WITH_TIMEOUT(readText(logFile).mid(from).contains(QStringLiteral("upload to 127.0.0.1 not asked at the panel")),
                              qPrintable(readText(logFile).mid(from)), scaledMs(10000));
    QVERIFY(!readText(logFile).mid(from).contains(QStringLiteral(" asked at the panel\n")));
}

int main(int argc, char **argv)
{
    OwnXvfb display("800x480x24");
    if (!display.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    tst_SupervisorProjectDownload test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SupervisorProjectDownload.moc"
