/*
 * Calls the panel's setting functions on a window and checks their effects outside it: commands,
 * board files, runtime.ini, registers and messages to the supervisor. The project, window and
 * channel server are made once, while recorded commands and messages are cleared before each test
 * and each data row. Functions are called directly or by name through the meta-object, with values
 * given literally or through tags. Effects inside the process are checked at once; what passes
 * through the channel or the tag service is polled. Device type 2 is the normal state, and a test
 * that needs another sets it back.
 */
#include "CommandRunner.h"
#include "HMICustomService.h"
#include "DateTimeField.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "IOTFunCode.h"
#include "MainWindow.h"
#include "ModalAcceptor.h"
#include "PanelChannel.h"
#include "PanelRootDir.h"
#include "ProjectJsonPair.h"
#include "RecordingCommandRunner.h"
#include "RegAddr.h"
#include "RetainedDataFile.h"
#include "RuntimeIni.h"
#include "RuntimeProject.h"
#include "SettingField.h"
#include "StreamVersion.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QDataStream>
#include <QJsonArray>
#include <QTextCodec>
#include <QtTest>

#include <memory>

namespace {

// Limit for polled conditions; a passing test leaves the wait as soon as the condition holds.
constexpr int WaitMs = 8000;
// Time given to an effect that must not come, or must not come twice, before the final check.
constexpr int QuietMs = 300;
// Internal tags: six clock words, a status word, texts and numbers.
enum Tag { Year = 1, Month, Day, Hour, Minute, Second, Status = 10, Text = 11, Number = 12, Reader = 13 };

// Makes a tag on connection 0, the panel's own registers: address 700 becomes "1#700#-1". The
// extra fields are inserted first, so they cannot replace the named ones.
QJsonObject internalTag(int id, const char *type, int address, const QJsonObject &extra = {})
{
    QJsonObject record = extra;
    record.insert("id", id);
    record.insert("name", QStringLiteral("T%1").arg(id));
    record.insert("type", type);
    record.insert("connection", 0);
    record.insert("address", QStringLiteral("1#%1#-1").arg(address));
    return record;
}

// Decodes the number in a channel message, a four-byte qint32 in a QDataStream. The stream is set
// up by the project's own function, to read as the sender wrote.
int payloadInt(const QByteArray &payload)
{
    QDataStream in(payload);
    setProjectStreamVersion(in);
    qint32 value = -1;
    in >> value;
    return value;
}

// A file that cannot be opened reads as an empty text. Where a file must not exist at all, the
// tests therefore ask QFile::exists.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

using Message = QPair<QString, QByteArray>;

} // namespace

// The panel-setting functions and panel actions on a builder-made project:
// a channel server plays the supervisor, board commands are recorded, board
// files live under a temporary root.
class tst_PanelSettingFunctions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before every test function and before each row of a data-driven one, so
    // message counts start at 0 each time.
    void init();
    void clock_data();
    void clock();
    void timeZone_data();
    void timeZone();
    void waitTimes_data();
    void waitTimes();
    void backlightAndVolume();
    void keySounds();
    void networkAddress_data();
    void networkAddress();
    void languageToggleAndTags();
    void languageNameCutAtAWholeCharacter();
    void styleToggle();
    void readerDataReachItsTag();
    void actions();

private:
    HMIService *service() const { return HMIService::getHMIService(); }
    void setTag(int tagId, const QVariant &value);
    QList<Message> messagesNamed(const QString &name) const;
    // The ini is opened for each question, so a value just written by the window is seen.
    QVariant iniValue(const QString &key) const { return RuntimeIni::open(m_project->path())->value(key); }
    QString board(const QString &path) const { return m_root.filePath(path); }
    void makeBoardFile(const QString &path, const QByteArray &text = "0");

    PanelRootDir m_root;
    // Takes the place of the real command runner: commands such as "date -s" are noted, not run,
    // and end with the exit code set by setResult.
    RecordingCommandRunner m_runner;
    std::unique_ptr<TcpServer> m_supervisor;
    std::unique_ptr<RuntimeProject> m_project;
    std::unique_ptr<MainWindow> m_window;
    // Messages from the panel in order of arrival. They are appended while the event loop runs, so
    // a test sees them only after a polling wait.
    QList<Message> m_messages;
};

// The order counts: the command runner, the board files and the channel server have to be in place
// before the window is made, since the window uses all three.
void tst_PanelSettingFunctions::initTestCase()
{
    QVERIFY(m_root.isValid());
    CommandRunner::setInstance(&m_runner);
    // The functions write to device files that the board's kernel would provide. Here they are
    // plain files under the temporary root, each starting with "0".
    makeBoardFile(QStringLiteral("/sys/class/sound/panel/volume"));
    makeBoardFile(QStringLiteral("/sys/class/backlight/panel/brightness"));
    makeBoardFile(QStringLiteral("/sys/class/leds/beep/brightness"));
    QVERIFY(m_root.makeDir(QStringLiteral("/etc")));
    m_supervisor = std::make_unique<TcpServer>();
    QVERIFY(m_supervisor->listen(PanelChannel::socketPath()));
    connect(m_supervisor.get(), &TcpServer::received, this,
            [this](const QString &name, const QByteArray &payload) { m_messages.append({ name, payload }); });

    const QJsonArray tags{
        internalTag(Year, "int16", 700), internalTag(Month, "int16", 701), internalTag(Day, "int16", 702),
        internalTag(Hour, "int16", 703),  internalTag(Minute, "int16", 704), internalTag(Second, "int16", 705),
        internalTag(Status, "uint16", 706, { { "initial", "0" } }),
        internalTag(Text, "string", 710, { { "byteLength", 20 } }),
        internalTag(Number, "int16", 730),
        internalTag(Reader, "string", 740, { { "byteLength", 20 } }),
    };
    const QJsonObject font{ { "family", "Sans" }, { "pixelSize", 14 } };
    // Language names sort as Chinese, Deutsch, English, but their numbers run 1 English, 2
    // Deutsch, 3 Chinese. A test can thus tell stepping by name from choosing by number. The Green
    // sheet has a zero byte and more text behind it, which must not reach the application.
    const QJsonObject description{
        { "tags", QJsonObject{ { "records", tags } } },
        { "screens", RuntimeProject::emptyScreens(QJsonArray{ 1 }) },
        { "texts", QJsonObject{ { "English", QJsonObject{ { "1_text", "Pump" } } },
                                { "Deutsch", QJsonObject{ { "1_text", "Pumpe" } } },
                                { "Chinese", QJsonObject{ { "1_text", "Beng" } } } } },
        { "styles", QJsonObject{ { "Blue", "QWidget { color: blue; }" },
                                 { "Green", QStringLiteral("QWidget { color: green; }") + QChar(0) + "tail" },
                                 { "stylesheet", "QWidget { color: red; }" },
                                 { "NumberInputPanel_default", "QWidget { color: gray; }" } } },
        { "project", QJsonObject{ { "settings", QJsonArray{ QJsonValue(pair("NewVersion", "1.4.0.76")),
                                                            QJsonValue(pair("StartLanguage", "English")) } },
                                  { "screens", QJsonArray{ 1 } },
                                  { "languageFonts", QJsonObject{ { "English", font }, { "Deutsch", font },
                                                                  { "Chinese", font } } },
                                  { "languageCodes", QJsonObject{ { "English", "en_US" }, { "Deutsch", "de_DE" },
                                                                  { "Chinese", "zh_CN" } } },
                                  { "languageNumbers", QJsonObject{ { "1", "English" }, { "2", "Deutsch" },
                                                                    { "3", "Chinese" } } },
                                  { "styleNumbers", QJsonObject{ { "1", "Blue" }, { "2", "Green" } } },
                                  { "alwaysActiveTags", QJsonArray{ Status, Text, Number, Reader } } } },
        { "runtimeIni", QJsonObject{ { "StartLanguage", "English" }, { "AutoChangeIPEnable", true } } },
    };
    m_project = std::make_unique<RuntimeProject>();
    QVERIFY(m_project->write(description));
    HMIMetaInfo::setProjectPath(m_project->path());
    HMIMetaInfo::setDeviceType(2);
    m_window = std::make_unique<MainWindow>(m_project->path(), "test", 1, false, true);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->currentScreenId(), 1, WaitMs);
    // The tests count messages exactly, so they begin only when the window has connected to the
    // channel.
    QTRY_VERIFY_WITH_TIMEOUT(m_supervisor->hasClient(), WaitMs);
}

// The window goes before the project and the server it works with. The runner is taken out last,
// as the instance points to a member of this object.
void tst_PanelSettingFunctions::cleanupTestCase()
{
    m_window.reset();
    m_project.reset();
    m_supervisor.reset();
    CommandRunner::setInstance(nullptr);
}

void tst_PanelSettingFunctions::init()
{
    // Lets messages still on their way from the last test arrive, so that the clearing below takes
    // them too and they are not counted in the next one.
    QTest::qWait(50);
    m_messages.clear();
    m_runner.clear();
    // The "apply failed" row of networkAddress leaves exit code 1 behind; later tests expect
    // commands to succeed.
    m_runner.setResult(0);
}

// A failing QVERIFY returns from this helper only. The failure is still recorded against
// initTestCase, which then runs on.
void tst_PanelSettingFunctions::makeBoardFile(const QString &path, const QByteArray &text)
{
    QVERIFY(m_root.makeDir(QFileInfo(path).path()));
    QFile file(board(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Writes a tag and waits until it reads back, so the function under test finds the new value. The
// comparison is by text, which serves numbers and strings alike. A timeout is recorded as a
// failure but returns only from this helper.
void tst_PanelSettingFunctions::setTag(int tagId, const QVariant &value)
{
    service()->setTagValue(tagId, value, 0, 0, false, true, 0, false);
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(tagId).toString(), value.toString(), WaitMs);
}

// Names are compared exactly, including case. The order of arrival is kept, so first and last mean
// the oldest and the newest message.
QList<Message> tst_PanelSettingFunctions::messagesNamed(const QString &name) const
{
    QList<Message> found;
    for (const Message &message : m_messages) {
        if (message.first == name)
            found << message;
    }
    return found;
}

// All six values are set in every row, and those the function does not use are 0. The rows stand
// at the edges of the accepted range: 1999 is refused and 2000 taken, 29 February passes in 2024
// but not in 2023, and hour 24 and second 60 are refused.
void tst_PanelSettingFunctions::clock_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QList<int>>("values");   // year, month, day, hour, minute, second
    QTest::addColumn<QString>("set");         // the "date -s" text; "today" for the current date, "" none

    QTest::newRow("last second of a day") << "SetHMITime" << QList<int>{ 0, 0, 0, 23, 59, 59 } << "today 23:59:59";
    QTest::newRow("hour 24") << "SetHMITime" << QList<int>{ 0, 0, 0, 24, 0, 0 } << "";
    QTest::newRow("negative minute") << "SetHMITime" << QList<int>{ 0, 0, 0, 10, -1, 0 } << "";
    QTest::newRow("year 1999") << "SetHMIDate" << QList<int>{ 1999, 1, 1, 0, 0, 0 } << "";
    QTest::newRow("31 April") << "SetHMIDate" << QList<int>{ 2024, 4, 31, 0, 0, 0 } << "";
    QTest::newRow("month 0") << "SetHMIDate" << QList<int>{ 2024, 0, 10, 0, 0, 0 } << "";
    QTest::newRow("last day of 2000") << "SetHMIDate" << QList<int>{ 2000, 12, 31, 0, 0, 0 } << "2000-12-31 now";
    QTest::newRow("leap day") << "SetHMIDateTime" << QList<int>{ 2024, 2, 29, 12, 30, 5 } << "2024-02-29 12:30:05";
    QTest::newRow("29 February 2023") << "SetHMIDateTime" << QList<int>{ 2023, 2, 29, 12, 30, 5 } << "";
    QTest::newRow("second 60") << "SetHMIDateTime" << QList<int>{ 2024, 2, 28, 12, 30, 60 } << "";
}

void tst_PanelSettingFunctions::clock()
{
    QFETCH(QString, function);
    QFETCH(QList<int>, values);
    QFETCH(QString, set);
    // Relies on the six clock tags having consecutive ids: Year is 1, so index 5 sets tag 6,
    // Second.
    for (int i = 0; i < values.size(); ++i)
        setTag(Year + i, values.at(i));
    // The fields are tag ids, not times: "4,5,6" stands for the tags Hour, Minute and Second.
    const QString argument = function == QLatin1String("SetHMITime") ? "4,5,6"
                             : function == QLatin1String("SetHMIDate") ? "1,2,3" : "1,2,3,4,5,6";
    // Taken before the call, because two kinds of row are measured against the present date or
    // time.
    const QDateTime before = UtilsHelper::getCurrentDateTime();
    // The call is direct, as window and test live in the same thread, so the commands are already
    // recorded when it returns. A misspelt function name makes invokeMethod return false.
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), qPrintable(function), Q_ARG(QString, argument)));
    const QStringList commands = m_runner.commandLines();
    if (set.isEmpty()) {
        QVERIFY2(commands.isEmpty(), qPrintable(commands.join('|')));
        return;
    }
    // Setting the clock takes two commands in this order. "hwclock -w" copies the system time to
    // the hardware clock, so run first it would store the old time.
    QCOMPARE(commands.size(), 2);
    QCOMPARE(commands.at(1), QStringLiteral("hwclock -w"));
    const QString given = commands.at(0).mid(QStringLiteral("date -s ").size());
    const QDateTime moment = QDateTime::fromString(given, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QVERIFY2(moment.isValid(), qPrintable(commands.at(0)));
    if (set.startsWith(QLatin1String("today"))) {
        QCOMPARE(moment.date(), before.date());
        // The text after "today " starts at index 6, so "today 23:59:59" gives "23:59:59".
        QCOMPARE(moment.time().toString(QStringLiteral("hh:mm:ss")), set.mid(6));
    } else if (set.endsWith(QLatin1String("now"))) {
        // The time of day is kept.
        QCOMPARE(moment.date().toString(Qt::ISODate), set.left(10));
        // Two seconds allow for the time between reading the clock and the call.
        QVERIFY(qAbs(moment.time().secsTo(before.time())) <= 2);
    } else {
        QCOMPARE(given, set);
    }
}

// The zone is taken from the parentheses, without blanks: "(UTC - 3 : 30) Newfoundland" gives
// "UTC-3:30". It has to begin with UTC and may go on only with an offset, so further text, a quote
// or a three-digit hour refuses the whole argument.
void tst_PanelSettingFunctions::timeZone_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("zone");   // "" refused

    QTest::newRow("display name") << "(UTC+08:00) Beijing, Chongqing" << "UTC+08:00";
    QTest::newRow("blanks inside") << "(UTC - 3 : 30) Newfoundland" << "UTC-3:30";
    QTest::newRow("plain UTC") << "(UTC) Coordinated Universal Time" << "UTC";
    QTest::newRow("shell text") << "(UTC;rm -rf /) x" << "";
    QTest::newRow("quote") << "(UTC+1') x" << "";
    QTest::newRow("no parentheses") << "UTC+08:00" << "";
    QTest::newRow("no UTC") << "(GMT+01:00) Berlin" << "";
    QTest::newRow("three digits") << "(UTC+100) x" << "";
}

void tst_PanelSettingFunctions::timeZone()
{
    QFETCH(QString, argument);
    QFETCH(QString, zone);
    {
        const auto ini = RuntimeIni::open(m_project->path());
        // No row expects "UTC+2", so finding it afterwards proves that a refused argument left the
        // key alone.
        ini->setValue(QStringLiteral("TimeZone"), QStringLiteral("UTC+2"));
    }
    // The file is removed so that its presence afterwards can only come from this row's call.
    QFile::remove(board(QStringLiteral("/etc/timezone")));
    m_window->SetHMITimeZone(argument);
    if (zone.isEmpty()) {
        QCOMPARE(iniValue(QStringLiteral("TimeZone")).toString(), QStringLiteral("UTC+2"));
        QVERIFY(!QFile::exists(board(QStringLiteral("/etc/timezone"))));
        return;
    }
    QCOMPARE(iniValue(QStringLiteral("TimeZone")).toString(), zone);
    QVERIFY(fileText(board(QStringLiteral("/etc/timezone"))).contains(zone));
}

// Minutes are held between 0 and 255: 300 is stored as 255 and -5 as 0. "12%1" takes the number
// from tag 12, which holds 7. The message name is a column of its own because its case can differ
// from the function's.
void tst_PanelSettingFunctions::waitTimes_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("minutes");

    QTest::newRow("saver 300") << "SetScreenSaverTime" << "300" << "ScreenSaver/SCRWaitTime" << "SetScreenSaverTime" << 255;
    QTest::newRow("saver -5") << "SetScreenSaverTime" << "-5" << "ScreenSaver/SCRWaitTime" << "SetScreenSaverTime" << 0;
    QTest::newRow("backlight by tag") << "SetBacklightTime" << "12%1" << "ScreenSaver/BLWaitTime" << "setBacklightTime" << 7;
}

void tst_PanelSettingFunctions::waitTimes()
{
    QFETCH(QString, function);
    QFETCH(QString, argument);
    QFETCH(QString, key);
    QFETCH(QString, message);
    QFETCH(int, minutes);
    setTag(Number, 7);
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), qPrintable(function), Q_ARG(QString, argument)));
    // Checked without waiting: the key has to be stored when the function returns. The message
    // takes the way through the channel and is polled.
    QCOMPARE(iniValue(key).toInt(), minutes);
    QTRY_COMPARE_WITH_TIMEOUT(messagesNamed(message).size(), 1, WaitMs);
    // The supervisor has to get the limited value, the same that was stored, and not the one in
    // the argument.
    QCOMPARE(payloadInt(messagesNamed(message).first().second), minutes);
}

// The message count grows through the test: one setBacklight for the tag value, a second for mode
// 0, and a third from the service call. Each wait asks for the exact total, so a doubled message
// would fail it.
void tst_PanelSettingFunctions::backlightAndVolume()
{
    setTag(Number, 64);
    m_window->SetBacklight(QStringLiteral("12%1"));
    QTRY_COMPARE_WITH_TIMEOUT(messagesNamed("setBacklight").size(), 1, WaitMs);
    QCOMPARE(payloadInt(messagesNamed("setBacklight").first().second), 64);
    m_window->SetBacklightMode(QStringLiteral("0"));
    QTRY_COMPARE_WITH_TIMEOUT(messagesNamed("setBacklight").size(), 2, WaitMs);
    QCOMPARE(payloadInt(messagesNamed("setBacklight").last().second), 0);
    QCOMPARE(fileText(board("/sys/class/backlight/panel/brightness")), QStringLiteral("0"));
    // Only A40i boards have the volume.
    m_window->SetVolume(QStringLiteral("30"));
    // The volume 30 was asked for with device type 2 and 40 with type 110. A single message
    // holding 40 shows that the first call sent nothing.
    HMIMetaInfo::setDeviceType(110);
    m_window->SetVolume(QStringLiteral("40"));
    HMIMetaInfo::setDeviceType(2);
    QTRY_COMPARE_WITH_TIMEOUT(messagesNamed("setVolume").size(), 1, WaitMs);
    QCOMPARE(payloadInt(messagesNamed("setVolume").first().second), 40);
    // The service's own road to the supervisor.
    QVERIFY(HMICustomService::setBacklight(77));
    QTRY_COMPARE_WITH_TIMEOUT(messagesNamed("setBacklight").size(), 3, WaitMs);
    // Four bytes are the qint32 alone, so the service sends the same form as the window's
    // function.
    QCOMPARE(messagesNamed("setBacklight").last().second.size(), 4);
    QCOMPARE(payloadInt(messagesNamed("setBacklight").last().second), 77);
}

// Argument "2" toggles. Both flags start as true, so the first call turns them off and the second
// on again, and the volume file follows with 0 and 100.
void tst_PanelSettingFunctions::keySounds()
{
    {
        const auto ini = RuntimeIni::open(m_project->path());
        ini->setValue(QStringLiteral("BeepWhenClicked"), true);
        ini->setValue(QStringLiteral("BeepWhenAlarm"), true);
    }
    m_window->SetGlobalSoundControl(QStringLiteral("2"));
    QCOMPARE(iniValue(QStringLiteral("BeepWhenClicked")).toBool(), false);
    QCOMPARE(iniValue(QStringLiteral("BeepWhenAlarm")).toBool(), false);
    QVERIFY(!HMIMetaInfo::beepClickEnabled());
    QCOMPARE(fileText(board("/sys/class/sound/panel/volume")), QStringLiteral("0"));
    m_window->SetGlobalSoundControl(QStringLiteral("2"));
    QCOMPARE(iniValue(QStringLiteral("BeepWhenClicked")).toBool(), true);
    QCOMPARE(iniValue(QStringLiteral("BeepWhenAlarm")).toBool(), true);
    QVERIFY(HMIMetaInfo::beepClickEnabled());
    QCOMPARE(fileText(board("/sys/class/sound/panel/volume")), QStringLiteral("100"));
    QTRY_COMPARE_WITH_TIMEOUT(messagesNamed("SetGlobalSoundControl").size(), 2, WaitMs);
    // This message carries no value: the receiver learns that something changed, not what.
    QVERIFY(messagesNamed("SetGlobalSoundControl").first().second.isEmpty());
}

// The argument is mode, address, mask, gateway and status tag, where mode 1 is automatic and 0
// static. The applied column says that commands were run, not that they succeeded: in the last row
// they run, fail with exit code 1, and the status is 12. A malformed part is refused before any
// command.
void tst_PanelSettingFunctions::networkAddress_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("commandExit");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("storedAddress");   // "" none written

    QTest::newRow("automatic") << "SetIPAddress" << "1,,,,10" << 0 << 4 << true << "";
    QTest::newRow("static") << "SetIPAddress" << "0,192.168.1.30,255.255.255.0,192.168.1.1,10" << 0 << 4 << true
                            << "192.168.1.30";
    QTest::newRow("part 300") << "SetIPAddress" << "0,192.168.1.300,255.255.255.0,192.168.1.1,10" << 0 << 12
                              << false << "";
    QTest::newRow("command text") << "SetNet2IPAddress" << "0,1.2.3.4;reboot,255.0.0.0,1.2.3.1,10" << 0 << 12
                                  << false << "";
    QTest::newRow("apply failed") << "SetNet2IPAddress" << "0,10.0.0.5,255.0.0.0,10.0.0.1,10" << 1 << 12 << true
                                  << "";
}

void tst_PanelSettingFunctions::networkAddress()
{
    QFETCH(QString, function);
    QFETCH(QString, argument);
    QFETCH(int, commandExit);
    QFETCH(int, status);
    QFETCH(bool, applied);
    QFETCH(QString, storedAddress);
    {
        const auto ini = RuntimeIni::open(m_project->path());
        // Addresses stored by an earlier row are removed, so a key found later was written by this
        // one.
        ini->remove(QStringLiteral("MainIPAddress"));
        ini->remove(QStringLiteral("MainIPAddress1"));
    }
    setTag(Status, 0);
    m_runner.setResult(commandExit);
    QVERIFY(QMetaObject::invokeMethod(m_window.get(), qPrintable(function), Q_ARG(QString, argument)));
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(Status).toInt(), status, WaitMs);
    // The status may come before everything else is done; the pause gives a late command time to
    // show up in a row that must have none.
    QTest::qWait(QuietMs);
    QCOMPARE(m_runner.commandLines().isEmpty(), !applied);
    if (!storedAddress.isEmpty())
        QCOMPARE(iniValue(QStringLiteral("MainIPAddress")).toString(), storedAddress);
    else
        QVERIFY(!iniValue(QStringLiteral("MainIPAddress")).isValid());
}

// Covers the ways to choose a language: by number, by "0" for the next name, by text tag and by
// number tag. English is set first, so the first step wraps around to Chinese.
void tst_PanelSettingFunctions::languageToggleAndTags()
{
    const auto language = [this] { return iniValue(QStringLiteral("StartLanguage")).toString(); };
    m_window->SetLanguage(QStringLiteral("1"));
    QTRY_COMPARE(language(), QStringLiteral("English"));
    // In name order, wrapping: Chinese, Deutsch, English.
    for (const char *next : { "Chinese", "Deutsch", "English", "Chinese" }) {
        m_window->SetLanguage(QStringLiteral("0"));
        QTRY_COMPARE(language(), QString::fromLatin1(next));
    }
    QCOMPARE(HMIMetaInfo::currentI18n(), QStringLiteral("zh_CN"));
    // Date-time fields name the days in the language's own locale.
    QCOMPARE(DateTimeField::localeName(), QStringLiteral("zh_CN"));
    // A text tag names the language; a number tag numbers it.
    setTag(Text, QStringLiteral("Deutsch"));
    m_window->SetLanguage(QStringLiteral("11%1"));
    QTRY_COMPARE(language(), QStringLiteral("Deutsch"));
    // An unknown name leaves the language as it was. Deutsch was chosen just before, so the stored
    // name has to stay Deutsch.
    setTag(Text, QStringLiteral("Klingon"));
    m_window->SetLanguage(QStringLiteral("11%1"));
    QTRY_COMPARE(language(), QStringLiteral("Deutsch"));
    setTag(Number, 1);
    m_window->SetLanguage(QStringLiteral("12%1"));
    QTRY_COMPARE(language(), QStringLiteral("English"));
    // Registers 9178 on hold the name.
    RegAddr addr;
    addr.area = 1;
    addr.address = MainWindow::kRegisterLanguage;
    // Twelve registers hold 24 bytes. "English" fills 7 of them, and the other 17 have to be zero,
    // so that nothing of a longer name could remain behind it.
    addr.count = 12;
    QByteArray words(24, '\0');
    service()->readInternalRegisters(addr, words.data(), words.size());
    QCOMPARE(words.left(7), QByteArray("English"));
    QCOMPARE(words.mid(7), QByteArray(17, '\0'));
}

void tst_PanelSettingFunctions::languageNameCutAtAWholeCharacter()
{
    QTextCodec *gbk = UtilsHelper::getTextCodec("GBK");
    QVERIFY(gbk);
    // 300 two-byte characters and one ASCII letter in front: 601 bytes.
    const QString name = QStringLiteral("a") + QString(300, QChar(0x4E2D));
    // With a limit of 256, the letter takes 1 byte and 127 two-byte characters take 254, together
    // 255. One more character would need byte 257, so it is left out whole, and 128 characters
    // remain.
    const QByteArray cut = SettingField::encodeWhole(gbk, name, 256);
    QCOMPARE(cut.size(), 255);   // a half character never ends it
    QCOMPARE(gbk->toUnicode(cut), name.left(128));
    // A text below the limit comes back unpadded.
    QCOMPARE(SettingField::encodeWhole(gbk, QStringLiteral("English"), 256), QByteArray("English"));
}

// A sheet can be chosen by name, by number or through a tag, and "0" steps to the next. The cycle
// starts from Green, so it goes on with the empty sheet, then Blue and Green.
void tst_PanelSettingFunctions::styleToggle()
{
    const QString blue = QStringLiteral("QWidget { color: blue; }");
    const QString green = QStringLiteral("QWidget { color: green; }");
    m_window->SetStyle(QStringLiteral("Green"));
    QCOMPARE(qApp->styleSheet(), green);   // up to the zero byte
    // In name order, never the keypad's or "stylesheet.css", "original.css" last.
    const QStringList cycle{ QString(), blue, green, QString(), blue };
    for (const QString &sheet : cycle) {
        m_window->SetStyle(QStringLiteral("0"));
        QCOMPARE(qApp->styleSheet(), sheet);
    }
    m_window->SetStyle(QStringLiteral("2"));
    QCOMPARE(qApp->styleSheet(), green);
    setTag(Number, 1);
    m_window->SetStyle(QStringLiteral("12%1"));
    QCOMPARE(qApp->styleSheet(), blue);
    m_window->SetStyle(QStringLiteral("Purple"));   // no such sheet: nothing changes
    QCOMPARE(qApp->styleSheet(), blue);
    // The style sheet belongs to the application, so without this it would stay for the tests that
    // follow.
    qApp->setStyleSheet(QString());
}

void tst_PanelSettingFunctions::readerDataReachItsTag()
{
    // Ties reader 1 to tag 13, which has to be done before its data come in. In the message "1
    // A-4711" the part before the blank names the reader, and only the rest goes into the tag.
    m_window->SetUsbConnectData(QStringLiteral("1,13"));
    QVERIFY(m_supervisor->sendMessage(QStringLiteral("UsbIdToReadData"), QByteArray("1 A-4711")));
    QTRY_COMPARE_WITH_TIMEOUT(service()->tagValue(Reader).toString(), QStringLiteral("A-4711"), WaitMs);
}

void tst_PanelSettingFunctions::actions()
{
    // Sync: the retained data reach their file.
    const QString retained = RetainedDataFile::defaultDirectory() + QStringLiteral("/rw.dat");
    // With the old file gone, its presence after Sync shows that this call wrote it. It is checked
    // without a wait, so the writing has to be done on return.
    QFile::remove(retained);
    HMIMetaInfo::setRWRetain(true);
    RegAddr addr;
    addr.area = 2;
    addr.address = 20;
    addr.count = 1;
    qint16 word = 41;
    service()->writeInternalRegisters(addr, &word, int(sizeof word), false);
    m_window->Sync();
    QVERIFY(QFile::exists(retained));
    // One short sound.
    m_window->Beep();
    // The sound starts inside the call, so "1" is there at once. It ends later, while the polling
    // below runs the event loop.
    QCOMPARE(fileText(board("/sys/class/leds/beep/brightness")), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(fileText(board("/sys/class/leds/beep/brightness")), QStringLiteral("0"), WaitMs);
    // The IoT module: only IoT boards ask, and the runtime stays.
    const int before = IOTFunCode::instance()->rebootRequests();
    {
        ModalAcceptor accept;
        m_window->RebootIot();
        QVERIFY(accept.seen().isEmpty());
        HMIMetaInfo::setDeviceType(120);
        m_window->RebootIot();
        HMIMetaInfo::setDeviceType(2);
        QCOMPARE(accept.seen().size(), 1);
        QVERIFY(accept.seen().first().texts.contains(QStringLiteral("Do you want to reboot the iot module?")));
    }
    // Two calls but one request: with device type 2 the call neither asked nor counted.
    QCOMPARE(IOTFunCode::instance()->rebootRequests(), before + 1);
    QVERIFY(m_window->isVisible());
    QVERIFY(!qApp->property("reboot").toBool());
    // The clock synchronisation flag: the project's iot.ini when it has one.
    QVERIFY(UtilsHelper::setNTP(false));
    QCOMPARE(QSettings(board("/etc/iot.ini"), QSettings::IniFormat).value("NTP").toBool(), false);
    const QString projectIni = m_project->path() + QStringLiteral("/iot.ini");
    {
        // The block closes the file, so its text is on disk before setNTP opens it.
        QFile file(projectIni);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nNTP=false\nOther=5\n");
    }
    QVERIFY(UtilsHelper::setNTP(true));
    QSettings project(projectIni, QSettings::IniFormat);
    // With an iot.ini in the project the flag goes there. The unrelated key Other has to survive
    // the rewrite, and the board's file has to keep the false written earlier.
    QCOMPARE(project.value("NTP").toBool(), true);
    QCOMPARE(project.value("Other").toInt(), 5);
    QCOMPARE(QSettings(board("/etc/iot.ini"), QSettings::IniFormat).value("NTP").toBool(), false);
}

QTEST_MAIN(tst_PanelSettingFunctions)
#include "tst_PanelSettingFunctions.moc"
