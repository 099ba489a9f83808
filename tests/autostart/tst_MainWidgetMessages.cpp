/*
 * Drives MainWidget end to end: a test prepares a throwaway root folder, starts the widget, sends
 * it messages over a local socket or calls it directly, then compares the outcome. Outcomes are
 * read from the answers, from runtime.ini, from plain files that stand for board nodes, and from
 * the recorded command lines. Settings, meta data, server, logger and command runner are
 * process-wide, so init() points them at the new root and cleanup() detaches them. What the widget
 * reads at start, such as settings, marker files or the identity record, must be in place before
 * makeWidget(). What its start sets itself, such as the device type, is overridden only
 * afterwards.
 */
#include "ConfigPanel.h"
#include "DiskComboBox.h"
#include "DownloadPage.h"
#include "ModalScript.h"
#include "RemovableDisk.h"
#include "DownloadPasswordPage.h"
#include "HMIMetaInfo.h"
#include "LoginPage.h"
#include "MainPanel.h"
#include "MainWidget.h"
#include "InstalledProjectSteps.h"
#include "IotSysValue.h"
#include "PanelAutostartMetaDate.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PanelScreen.h"
#include "PasswordDigest.h"
#include "PasswordLineEdit.h"
#include "RecordingCommandRunner.h"
#include "RuntimeSettings.h"
#include "SMessageDlg.h"
#include "SPasswordLineEdit.h"
#include "StreamVersion.h"
#include "TLoger.h"
#include "TcpClient.h"
#include "BacklightAndSaver.h"
#include "ConfigPanel.h"
#include "MessageDlg.h"
#include "TcpServer.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QDataStream>
#include <QFontInfo>
#include <QFile>
#include <QGridLayout>
#include <QSettings>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// An upper bound, not a delay: the waits that use it poll and end as soon as their condition
// holds, so a generous value costs time only when a test fails.
constexpr int WaitMs = 10000;

// Builds a message payload by letting the caller write into a stream. The project's stream version
// is set before the first write, because the byte layout of Qt types depends on it and both ends
// must agree.
QByteArray stream(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    setProjectStreamVersion(out);
    write(out);
    return bytes;
}

QByteArray intPayload(int value)
{
    return stream([value](QDataStream &out) { out << qint32(value); });
}

// Reads back what intPayload() writes. An empty or short payload reads as 0, since QDataStream
// clears the target before it reads.
int readInt(const QByteArray &payload)
{
    QDataStream in(payload);
    setProjectStreamVersion(in);
    qint32 value = -1;
    in >> value;
    return value;
}

// A file that is missing, unreadable or empty gives the same empty array. Tests that expect
// nothing to have been written rely on this, whether the node was created empty by init() or does
// not exist.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Notes, at the moment the address is applied, what runtime.ini holds then.
class AddressWatcher : public RecordingCommandRunner
{
public:
    QString addressAtApply;
    CommandResult run(const QString &program, const QStringList &arguments, int timeoutMs) override
    {
        // Notes the first ifconfig call alone. The bar is added even when both halves are empty,
        // so the string is no longer empty afterwards and a later call cannot overwrite it.
        if (program == QLatin1String("ifconfig") && addressAtApply.isEmpty())
            addressAtApply = RuntimeSettings::getValue("MainIPAddress").toString() + QLatin1Char('|') + arguments.value(1);
        // Passed on in each case, so that commandLines() still lists the ifconfig calls as well.
        return RecordingCommandRunner::run(program, arguments, timeoutMs);
    }
};

} // namespace

// The supervisor's main widget in this process, a channel client playing the
// runtime: what each runtime message does and what it answers.
class tst_MainWidgetMessages : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init() and cleanup() around each data row, not just around each test function,
    // so no row sees the files or settings of the one before. A slot ending in _data supplies the
    // rows for the slot of the same name.
    void init();
    void cleanup();
    void backlightIsClamped_data();
    void backlightIsClamped();
    void volumeOnlyOnA40i_data();
    void volumeOnlyOnA40i();
    void saverTimesAnswered_data();
    void saverTimesAnswered();
    void displayStateFallsBackToEnglish();
    void saverFollowsTheRuntime();
    void exportResultShown_data();
    void exportResultShown();
    void unansweredExportGivesThePageBack_data();
    void unansweredExportGivesThePageBack();
    void powerDropTellsTheRuntime();
    void malformedAddressWrittenBackBeforeApplied();
    void passwordsNeverStayClear_data();
    void passwordsNeverStayClear();
    void factoryRestoreAsksDownloadPassword_data();
    void factoryRestoreAsksDownloadPassword();
    void openControlPanelAsksForLogonFirst_data();
    void openControlPanelAsksForLogonFirst();
    void deviceTypeFromIdentity_data();
    void deviceTypeFromIdentity();
    void boardPreparedAtStart_data();
    void boardPreparedAtStart();
    void timeZoneAtStart_data();
    void timeZoneAtStart();
    void t113RestoreStopsTheWatchdogFirst_data();
    void t113RestoreStopsTheWatchdogFirst();
    void rotationRelaysThePanel_data();
    void rotationRelaysThePanel();
    void installedProjectStepsClearTheWay();
    void iotReportsReachTheStore_data();
    void iotReportsReachTheStore();

private:
    void makeWidget();
    // Sends one message and waits until the widget has handled it: a saver
    // time, which always answers, follows it.
    QList<QPair<QString, QByteArray>> exchange(const QString &name, const QByteArray &payload);
    // The file that tests fill through their own QSettings, and that RuntimeSettings then reads.
    // Such a QSettings must be synced or destroyed before makeWidget(), or the values may not be
    // on disk yet.
    QString projectIni() const { return m_install->projectFolder() + QStringLiteral("/runtime.ini"); }

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<TcpClient> m_client;
    std::unique_ptr<MainWidget> m_widget;
    std::unique_ptr<TLoger> m_logger;
    // Held by value and registered by address, so it is the same object for all tests and init()
    // has to empty it.
    AddressWatcher m_commands;
    QString logText() const { return QString::fromUtf8(readFile(m_root->filePath(QStringLiteral("/logs/main.txt")))); }
};

// Builds the surroundings but not the widget, so that a test can still change what the widget
// finds at start. The root comes first because the install, the log and the socket all lie inside
// it.
void tst_MainWidgetMessages::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    // The board's backlight and sound nodes.
    QVERIFY(m_root->makeDir(QStringLiteral("/sys/class/backlight/panel")));
    QVERIFY(m_root->makeDir(QStringLiteral("/sys/class/sound/panel")));
    // The nodes are created empty. A test can then tell a node that was left alone, which reads as
    // empty, from one that got a level.
    for (const char *node : { "/sys/class/backlight/panel/brightness", "/sys/class/sound/panel/volume" }) {
        QFile file(m_root->filePath(QLatin1String(node)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QSettings ini(projectIni(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("BlackLight"), 80);
    // The texts these tests compare are the English ones (the built-in
    // start language is Chinese).
    ini.setValue(QStringLiteral("StartLanguage"), QStringLiteral("en_US"));
    // QSettings would otherwise write the file only later, from the event loop or its destructor.
    ini.sync();
    QVERIFY(m_root->makeDir(QStringLiteral("/logs")));
    m_logger = std::make_unique<TLoger>(m_root->filePath(QStringLiteral("/logs/main.txt")));
    PanelAutostartMetaDate::setLogger(m_logger.get());
    m_commands.clear();
    // Emptied separately, because clear() belongs to the base class and does not know this field.
    m_commands.addressAtApply.clear();
    CommandRunner::setInstance(&m_commands);
    // The socket file appears in the root's /tmp, where installedProjectStepsClearTheWay() expects
    // to find it again by the name "channel".
    const QString socket = m_root->filePath(QStringLiteral("/tmp/channel"));
    QVERIFY2(TcpServer::instance()->listen(socket), qPrintable(TcpServer::instance()->errorString()));
    m_client = std::make_unique<TcpClient>(socket);
}

// Called by the test once its settings and files are ready. The connection is completed by the
// event loop, so the wait makes sure that a message the widget sends right afterwards has a client
// to go to.
void tst_MainWidgetMessages::makeWidget()
{
    m_widget = std::make_unique<MainWidget>();
    QTRY_VERIFY_WITH_TIMEOUT(TcpServer::instance()->hasClient(), WaitMs);
}

// The widget goes first, while the channel, the command runner and the settings it works with
// still exist. The logger is unregistered before it is deleted, so no dangling pointer stays
// behind, and the root folder goes last because the others have files in it.
void tst_MainWidgetMessages::cleanup()
{
    m_widget.reset();
    m_client.reset();
    TcpServer::setClean();
    CommandRunner::setInstance(nullptr);
    RuntimeSettings::releaseSystemSettings();
    HMIMetaInfo::setClean();
    PanelAutostartMetaDate::setLogger(nullptr);
    m_logger.reset();
    m_install.reset();
    m_root.reset();
}

// Returns the answers that came before the one to the trailing saver time. Messages on one
// connection keep their order, so "SaverChanged" in last place marks the end: for "setBacklight"
// the list grows to BlackLightChange, SaverChanged and comes back as BlackLightChange alone. A
// message that is itself answered with SaverChanged cannot be tested this way, as the wait could
// end on the wrong answer.
QList<QPair<QString, QByteArray>> tst_MainWidgetMessages::exchange(const QString &name, const QByteArray &payload)
{
    QList<QPair<QString, QByteArray>> answers;
    auto connection = connect(m_client.get(), &TcpClient::received, this,
                              [&answers](const QString &n, const QByteArray &p) { answers.append({ n, p }); });
    m_client->sendMessage(name, payload);
    // Sends the wait the widget has at this moment, so the marker normally changes nothing. If the
    // first message sets a new saver time, the marker puts the old one back, and a test of that
    // value has to use sendMessage() directly.
    m_client->sendMessage(QStringLiteral("SetScreenSaverTime"), intPayload(m_widget->screenSaverWait()));
    (void)QTest::qWaitFor([&answers] { return !answers.isEmpty() && answers.last().first == QLatin1String("SaverChanged"); }, WaitMs);
    // The lambda refers to a local list while the client outlives this call, so a later message
    // would write into a list that is gone.
    disconnect(connection);
    // On a timeout an extra entry is added instead, so that callers comparing the size or
    // expecting an empty list fail rather than take silence for a result.
    if (!answers.isEmpty() && answers.last().first == QLatin1String("SaverChanged"))
        answers.removeLast();
    else
        answers.append({ QStringLiteral("no answer in time"), QByteArray() });
    return answers;
}

void tst_MainWidgetMessages::backlightIsClamped_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("level");

    // The range is 30 to 100. The rows at 30 and 31 pin the lower edge: both come through
    // unchanged, while 0 is raised to 30 and 150 is cut to 100.
    QTest::newRow("0") << 0 << 30;
    QTest::newRow("30") << 30 << 30;
    QTest::newRow("31") << 31 << 31;
    QTest::newRow("150") << 150 << 100;
}

// Follows one level through the places it must reach: the answer, the widget, runtime.ini and the
// brightness node. All four have to show the clamped value, so 150 must appear as 100 everywhere.
void tst_MainWidgetMessages::backlightIsClamped()
{
    QFETCH(int, asked);
    QFETCH(int, level);
    makeWidget();
    QCOMPARE(m_widget->backlightLevel(), 80);   // from runtime.ini at start

    const auto answers = exchange(QStringLiteral("setBacklight"), intPayload(asked));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.at(0).first, QStringLiteral("BlackLightChange"));
    QCOMPARE(readInt(answers.at(0).second), level);
    QCOMPARE(m_widget->backlightLevel(), level);
    QCOMPARE(RuntimeSettings::getValue("BlackLight").toInt(), level);
    QCOMPARE(readFile(m_root->filePath(QStringLiteral("/sys/class/backlight/panel/brightness"))), QByteArray::number(level));
}

void tst_MainWidgetMessages::volumeOnlyOnA40i_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("volume");
    QTest::addColumn<QStringList>("answers");

    // The 90 is the volume before the message: this board ignores the request, so 150 changes
    // neither the widget nor the setting. On the A40i the value is held within 0 to 100, so 150
    // gives 100 and -5 gives 0.
    QTest::newRow("plain board") << 2 << 150 << 90 << QStringList();
    QTest::newRow("A40i, 150") << 110 << 150 << 100 << QStringList { QStringLiteral("VolumeChange") };
    QTest::newRow("A40i, -5") << 110 << -5 << 0 << QStringList { QStringLiteral("VolumeChange") };
}

void tst_MainWidgetMessages::volumeOnlyOnA40i()
{
    QFETCH(int, deviceType);
    QFETCH(int, asked);
    QFETCH(int, volume);
    QFETCH(QStringList, answers);
    makeWidget();
    // Set after makeWidget(), because the widget settles the device type itself while it starts
    // and would replace an earlier value.
    HMIMetaInfo::setDeviceType(deviceType);

    QStringList names;
    for (const auto &answer : exchange(QStringLiteral("setVolume"), intPayload(asked)))
        names << answer.first;
    QCOMPARE(names, answers);
    QCOMPARE(m_widget->volume(), volume);
    QCOMPARE(RuntimeSettings::getValue("Volume").toInt(), volume);
    const QByteArray node = readFile(m_root->filePath(QStringLiteral("/sys/class/sound/panel/volume")));
    // An ignored request must leave the node as empty as init() made it; otherwise the node holds
    // the clamped volume as decimal text.
    QCOMPARE(node, answers.isEmpty() ? QByteArray() : QByteArray::number(volume));
}

void tst_MainWidgetMessages::saverTimesAnswered_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("saverWait");
    QTest::addColumn<int>("backlightWait");

    // Each message moves its own time to 42 and leaves the other at its start value, 3 for the
    // saver and 5 for the backlight.
    QTest::newRow("saver time") << "SetScreenSaverTime" << 42 << 5;
    QTest::newRow("backlight time") << "setBacklightTime" << 3 << 42;
}

void tst_MainWidgetMessages::saverTimesAnswered()
{
    QFETCH(QString, name);
    QFETCH(int, saverWait);
    QFETCH(int, backlightWait);
    makeWidget();

    // Uses a spy instead of exchange(), whose end marker is the very answer expected here.
    QSignalSpy received(m_client.get(), &TcpClient::received);
    m_client->sendMessage(name, intPayload(42));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, WaitMs);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("SaverChanged"));
    QCOMPARE(m_widget->screenSaverWait(), saverWait);
    QCOMPARE(m_widget->backlightWait(), backlightWait);
    // Still the start value after either message: the time applies to the running widget and does
    // not go into the file.
    QCOMPARE(RuntimeSettings::getValue("ScreenSaver/SCRWaitTime").toInt(), 3);   // not stored
}

void tst_MainWidgetMessages::saverFollowsTheRuntime()
{
    makeWidget();
    BacklightAndSaver *idle = m_widget->screenSaver();
    QVERIFY(idle);
    QCOMPARE(idle->saverMinutes(), 3);   // runtime.ini's defaults at start
    // The fields are read by position: saver minutes, backlight minutes, backlight level, cursor
    // visible, click beep, language. Any change of order or type has to be made at both ends.
    const QByteArray state = stream([](QDataStream &out) {
        out << qint32(7) << qint32(9) << qint32(55) << true << false << QStringLiteral("en_US");
    });
    // Sent without exchange(), because its trailing saver time would set the 7 minutes back to 3.
    m_client->sendMessage(QStringLiteral("screenSaver"), state);
    // One message carries all the fields, so once the backlight time has changed the other values
    // can be read without a further wait.
    QTRY_COMPARE_WITH_TIMEOUT(idle->backlightMinutes(), 9, WaitMs);
    QCOMPARE(idle->saverMinutes(), 7);
    QVERIFY(m_widget->cursorVisible());
    m_client->sendMessage(QStringLiteral("setBacklightTime"), intPayload(12));
    QTRY_COMPARE_WITH_TIMEOUT(idle->backlightMinutes(), 12, WaitMs);
    // "deleteSaver" wakes a sleeping panel.
    QVERIFY(idle->save());
    // Checked before the wake-up is sent; otherwise the final test would also pass on a panel that
    // had not gone to sleep.
    QVERIFY(idle->isAsleep());
    m_client->sendMessage(QStringLiteral("deleteSaver"), QByteArray());
    QTRY_VERIFY_WITH_TIMEOUT(!idle->isAsleep(), WaitMs);
}

void tst_MainWidgetMessages::exportResultShown_data()
{
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("text");

    QTest::newRow("done") << true << "export successful!";
    QTest::newRow("failed") << false << "export failure!";
}

// The alarm logs of a running runtime: the page hands folder and codec over,
// the runtime's progress moves its bar, its controls stay off until the
// result, which the panel tells.
void tst_MainWidgetMessages::exportResultShown()
{
    QFETCH(bool, done);
    QFETCH(QString, text);
    RemovableDisk disk(*m_root);
    QVERIFY(disk.insert());
    {
        // The inner scope destroys the QSettings, which writes the file before the widget is made.
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), QString());
    }
    makeWidget();
    m_widget->show();
    ConfigPanel *panel = m_widget->configPanel();
    panel->slot_changePage(6);
    auto *page = qobject_cast<DownloadPage *>(panel->findPage(6));
    QVERIFY(page && page->isVisible());
    // Works on a copy, so the page's other steps stay as they are and only the question whether a
    // runtime is running gets a fixed answer. No runtime process exists here; the test's client
    // takes its part.
    ImportExportPage::UpdateSteps steps = page->updateSteps();
    steps.runtimeRunning = [] { return true; };
    page->setUpdateSteps(steps);
    page->codecSelector()->setCurrentText(QStringLiteral("UTF-8"));
    // Entry 1 is the disk inserted above, as the folder in the request confirms.
    page->diskSelector()->setCurrentIndex(1);
    QSignalSpy received(m_client.get(), &TcpClient::received);
    {
        // The dialogs run inside the mouse click, which returns only when they are closed. Their
        // answers therefore have to be prepared beforehand: entry 1 in the choice, then yes to the
        // question.
        ModalScript script({ ModalScript::choose(1), ModalScript::yes() });
        QTest::mouseClick(page->recordButton(), Qt::LeftButton);
    }
    // Searches by name, since other messages may arrive as well, and gives an empty array until
    // the request is there. The wait below calls it again on each poll.
    const auto sent = [&received] {
        for (const QList<QVariant> &message : qAsConst(received)) {
            if (message.at(0).toString() == QLatin1String("exportAlarmRecord"))
                return message.at(1).toByteArray();
        }
        return QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!sent().isEmpty(), WaitMs);
    QDataStream in(sent());
    setProjectStreamVersion(in);
    QString folder;
    QString codec;
    in >> folder >> codec;
    QCOMPARE(folder, disk.mountPoint());
    QCOMPARE(codec, QStringLiteral("UTF-8"));
    // From the request until the result the button stays off, so that a second export cannot be
    // started over the first. It is checked again after the progress message, which must not
    // release it.
    QVERIFY(!page->recordButton()->isEnabled());

    m_client->sendMessage(QStringLiteral("exportAlarmProcess"), intPayload(40));
    QTRY_COMPARE_WITH_TIMEOUT(page->progressBar()->value(), 40, WaitMs);
    QVERIFY(page->progressBar()->isVisible());
    QVERIFY(!page->recordButton()->isEnabled());

    m_client->sendMessage(QStringLiteral("exportAlarmResult"), stream([done](QDataStream &out) { out << done; }));
    // The result appears in the panel's own box. The page's box is the one used when no answer
    // comes.
    MessageDlg *box = panel->messageBox();
    QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), WaitMs);
    QCOMPARE(box->text(), text);
    QVERIFY(page->recordButton()->isEnabled());
    QVERIFY(!page->progressBar()->isVisible());
    box->reject();
}

void tst_MainWidgetMessages::unansweredExportGivesThePageBack_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::newRow("stalled: no word at all") << "silent";
    QTest::newRow("stalled after 40 %") << "stops";
    QTest::newRow("not on the channel: the panel exports itself") << "gone";
}

// The runtime counted as running but giving no answer: the page does not
// stay locked. After the bound without a word from it the controls come
// back with a message; with no runtime on the channel at all the panel
// writes the alarm logs itself.
void tst_MainWidgetMessages::unansweredExportGivesThePageBack()
{
    // Covers three ways of getting no result. The silent runtime takes the request and says
    // nothing, the stopping one reports 40 % first, and for the third the channel is closed before
    // the button is pressed, which leads to an export inside the click.
    QFETCH(QString, runtime);
    RemovableDisk disk(*m_root);
    QVERIFY(disk.insert());
    {
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), QString());
    }
    makeWidget();
    m_widget->show();
    ConfigPanel *panel = m_widget->configPanel();
    panel->slot_changePage(6);
    auto *page = qobject_cast<DownloadPage *>(panel->findPage(6));
    QVERIFY(page && page->isVisible());
    ImportExportPage::UpdateSteps steps = page->updateSteps();
    steps.runtimeRunning = [] { return true; };
    page->setUpdateSteps(steps);
    // Half a second, far below WaitMs, so that the page gives up well before the test's own wait
    // runs out.
    page->setRuntimeExportWait(500);
    page->diskSelector()->setCurrentIndex(1);
    if (runtime == QLatin1String("gone")) {
        m_client.reset();
        // The server learns of the lost connection only through the event loop. A click before
        // that would still find a client and take the path of a runtime that is present.
        QTRY_VERIFY_WITH_TIMEOUT(!TcpServer::instance()->hasClient(), WaitMs);
    }
    // Stays null in the "gone" row, which returns before anything reads it.
    std::unique_ptr<QSignalSpy> received;
    if (m_client)
        received = std::make_unique<QSignalSpy>(m_client.get(), &TcpClient::received);
    // Kept until the end of the test, unlike in exportResultShown(), because its texts are looked
    // at after the click.
    ModalScript script({ ModalScript::choose(1), ModalScript::yes() });
    QTest::mouseClick(page->recordButton(), Qt::LeftButton);
    if (runtime == QLatin1String("gone")) {
        // The panel's own export ran inside the press and told its result.
        QCOMPARE(script.texts().size(), 3);
        // The first two texts belong to the scripted choice and question; the third is the result
        // the panel reported itself, and it names the alarm log.
        QVERIFY2(script.texts().at(2).contains(QStringLiteral("AlarmLog")), qPrintable(script.texts().at(2)));
        QVERIFY(page->recordButton()->isEnabled());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(received->count() > 0, WaitMs);
    QCOMPARE(received->at(0).at(0).toString(), QStringLiteral("exportAlarmRecord"));
    QVERIFY(!page->recordButton()->isEnabled());
    if (runtime == QLatin1String("stops")) {
        m_client->sendMessage(QStringLiteral("exportAlarmProcess"), intPayload(40));
        // Makes sure the progress has been taken in before the silence begins, so the page gives
        // up in the middle of an export and not before its first word.
        QTRY_COMPARE_WITH_TIMEOUT(page->progressBar()->value(), 40, WaitMs);
    }
    MessageDlg *box = page->messageBox();
    QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), WaitMs);
    QVERIFY2(box->text().startsWith(QStringLiteral("PanelRuntime did not answer\nthe alarm export")), qPrintable(box->text()));
    QVERIFY(page->recordButton()->isEnabled());
    QVERIFY(!page->progressBar()->isVisible());
    QVERIFY(!page->awaitsRuntimeExport());
    // A word that comes late moves nothing.
    exchange(QStringLiteral("exportAlarmProcess"), intPayload(60));
    // exchange() comes back after the late message has been handled, so a hidden bar here is a
    // real outcome and not just a message still on its way.
    QVERIFY(!page->progressBar()->isVisible());
    box->reject();
}

void tst_MainWidgetMessages::displayStateFallsBackToEnglish()
{
    makeWidget();
    // init() starts the widget in English, so without this switch the fallback from fr_FR to en_US
    // would not show as a change.
    HMIMetaInfo::setCurrentI18n(QStringLiteral("zh_CN"));
    const QByteArray state = stream([](QDataStream &out) {
        out << qint32(7) << qint32(9) << qint32(55) << true << false << QStringLiteral("fr_FR");
    });
    // The display state is taken over without an answer.
    QVERIFY(exchange(QStringLiteral("screenSaver"), state).isEmpty());
    QCOMPARE(HMIMetaInfo::currentI18n(), QStringLiteral("en_US"));
    QCOMPARE(m_widget->backlightLevel(), 55);
    QCOMPARE(HMIMetaInfo::beepClickEnabled(), false);
    // The level of 55 applies to the running widget, while the file keeps the 80 from init().
    QCOMPARE(RuntimeSettings::getValue("BlackLight").toInt(), 80);   // nothing written
}

void tst_MainWidgetMessages::powerDropTellsTheRuntime()
{
    makeWidget();
    QSignalSpy received(m_client.get(), &TcpClient::received);
    // The slot is called directly in place of a real drop in power; what counts is that the
    // message leaves through the channel.
    m_widget->slot_poweroff();
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, WaitMs);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("Poweroff"));
}

void tst_MainWidgetMessages::malformedAddressWrittenBackBeforeApplied()
{
    QSettings ini(projectIni(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("AutoChangeIPEnable"), true);
    ini.setValue(QStringLiteral("AutoIp"), false);
    ini.setValue(QStringLiteral("MainIPAddress"), QStringLiteral("192.168.1.300"));
    ini.setValue(QStringLiteral("MainGateWayAddress"), QStringLiteral("10.0.0.1"));
    ini.sync();
    makeWidget();
    // The left half comes from runtime.ini, the right half from the ifconfig call. Had the file
    // been corrected only after the call, the left half would still read 192.168.1.300.
    QCOMPARE(m_commands.addressAtApply, QStringLiteral("192.168.1.100|192.168.1.100"));
    QCOMPARE(RuntimeSettings::getValue("MainGateWayAddress").toString(), QStringLiteral("10.0.0.1"));
    QVERIFY(m_commands.commandLines().contains(QStringLiteral("route add default gw 10.0.0.1 eth0")));
}

void tst_MainWidgetMessages::passwordsNeverStayClear_data()
{
    QTest::addColumn<QString>("stored");     // "default": not in runtime.ini
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("warned");

    // The word "default" is a marker for the test, which then leaves the key out of the file. This
    // is also the one row in which the log must carry the warning.
    QTest::newRow("built-in default") << "default" << "583920" << true << true;
    QTest::newRow("clear from the PC tool") << "4242" << "4242" << true << false;
    QTest::newRow("clear, wrong entry") << "4242" << "1111" << false << false;
    QTest::newRow("digest") << PasswordDigest::hash(QStringLiteral("77")) << "77" << true << false;
    QTest::newRow("digest, wrong entry") << PasswordDigest::hash(QStringLiteral("77")) << "78" << false << false;
    QTest::newRow("empty takes empty") << "" << "" << true << false;
    QTest::newRow("empty refuses digits") << "" << "1" << false << false;
}

// checkPassword() not only compares: a right entry against a clear password also replaces the
// stored text with its digest. So "4242" entered for a stored "4242" leaves a digest in the file,
// while "1111" is refused and leaves "4242" as it was.
void tst_MainWidgetMessages::passwordsNeverStayClear()
{
    QFETCH(QString, stored);
    QFETCH(QString, entry);
    QFETCH(bool, right);
    QFETCH(bool, warned);

    if (stored != QLatin1String("default")) {
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("password/local"), stored);
        ini.sync();
    }
    QCOMPARE(RuntimeSettings::checkPassword("/password/local", entry), right);
    // Read after the check, because the check may have rewritten it.
    const QString now = RuntimeSettings::getValue("/password/local").toString();
    if (right && !entry.isEmpty()) {
        QVERIFY2(PasswordDigest::isStoredForm(now), qPrintable(now));
        QVERIFY(PasswordDigest::verify(entry, now));
        // Nowhere in the file but by chance inside the digest's base64 (the
        // digits "77" are there in about one run of sixty).
        QVERIFY(!readFile(projectIni()).replace(now.toLatin1(), QByteArray()).contains(entry.toLatin1()));
        // Still right the second time, from the digest.
        QVERIFY(RuntimeSettings::checkPassword("/password/local", entry));
    } else if (stored != QLatin1String("default")) {
        // After a wrong entry, or with an empty password, the stored text must be exactly what it
        // was.
        QCOMPARE(now, stored);
    }
    QCOMPARE(logText().contains(QStringLiteral("still the built-in default")), warned);
    // Each string contains the empty one, so the search makes sense only for an entry with digits.
    if (!entry.isEmpty())
        QVERIFY(!logText().contains(entry));

    // Setting a password must give a digest straight away, whatever was stored before, without
    // waiting for a first successful check.
    RuntimeSettings::setPassword("/password/local", QStringLiteral("9876"));
    QVERIFY(!readFile(projectIni()).contains("9876"));
    QVERIFY(RuntimeSettings::checkPassword("/password/local", QStringLiteral("9876")));
}

void tst_MainWidgetMessages::factoryRestoreAsksDownloadPassword_data()
{
    QTest::addColumn<QString>("password");      // stored in clear when not empty (the PC tool's way)
    QTest::addColumn<QStringList>("steps");     // digits to type then "ok", or "cancel"
    QTest::addColumn<QStringList>("notices");   // error box text after each step
    QTest::addColumn<bool>("restored");

    QTest::newRow("no download password") << "" << QStringList() << QStringList() << true;
    QTest::newRow("wrong, then right")
        << "1234" << QStringList { QStringLiteral("9999"), QStringLiteral("1234") }
        << QStringList { QStringLiteral("input password is wrong"), QString() } << true;
    QTest::newRow("cancel") << "1234" << QStringList { QStringLiteral("cancel") } << QStringList { QString() } << false;
}

// The request may open a password prompt, so the answers are given by a timer while the test waits
// in the event loop. The steps typed, the error texts seen after them and the commands run are
// compared at the end.
void tst_MainWidgetMessages::factoryRestoreAsksDownloadPassword()
{
    QFETCH(QString, password);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, notices);
    QFETCH(bool, restored);

    QSettings ini(projectIni(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("password/download"), password);
    ini.setValue(QStringLiteral("isPasswordForFactoryRecovery"), true);
    ini.sync();
    makeWidget();
    QSignalSpy quitting(m_widget.get(), &MainWidget::quitting);

    // The operator at the prompt, one step each time it is up.
    DownloadPasswordPage *page = m_widget->passwordPage();
    QStringList seen;
    QTimer operatorHand;
    connect(&operatorHand, &QTimer::timeout, this, [&] {
        // One step per tick, and none while the prompt is hidden or the list is used up. An error
        // left by the step just noted does not hold the next one back: after 9999 the box is still
        // up when 1234 is typed. An error that turns up after a step noted as clear does stop the
        // hand.
        if (!page->isVisible() || steps.isEmpty() || (page->errorBox()->isVisible() && seen.size() > 0 && seen.last().isEmpty()))
            return;
        // Taken off the list before the clicks, so that a tick arriving during them could not
        // repeat the step.
        const QString step = steps.takeFirst();
        if (step == QLatin1String("cancel")) {
            page->cancelButton()->click();
        } else {
            page->passwordEdit()->clear();
            // Typing "9999ab" must leave "9999", and the check below fails if a letter got
            // through.
            QTest::keyClicks(page->passwordEdit(), step + QStringLiteral("ab"));   // letters are refused
            QCOMPARE(page->passwordEdit()->text(), step);
            page->okButton()->click();
        }
        seen << (page->errorBox()->isVisible() ? page->errorBox()->text() : QString());
    });
    operatorHand.start(50);
    m_client->sendMessage(QStringLiteral("restoreFactorySettings"), QByteArray());
    if (restored)
        QTRY_VERIFY2_WITH_TIMEOUT(quitting.count() == 1, qPrintable(seen.join(QLatin1Char('|'))), WaitMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(steps.isEmpty() && !page->isVisible(), WaitMs);
    // Room for two more ticks of 50 ms, so that an extra quit signal or an unexpected step would
    // still be noticed.
    QTest::qWait(100);
    operatorHand.stop();

    QCOMPARE(seen, notices);
    QCOMPARE(m_commands.commandLines().contains(QStringLiteral("factory_restore")), restored);
    if (restored)
        QCOMPARE(quitting.at(0).at(0).toInt(), 0);
    else
        QCOMPARE(quitting.count(), 0);
    // The right entry was checked against the clear text, so runtime.ini must no longer hold it.
    // After a cancel there was no such check, and the row is left out.
    if (!password.isEmpty() && restored)
        QVERIFY(!readFile(projectIni()).contains(password.toLatin1()));
}

void tst_MainWidgetMessages::openControlPanelAsksForLogonFirst_data()
{
    QTest::addColumn<QString>("password");   // logged on with it first; none: logged off
    QTest::addColumn<int>("page");
    // The page numbers are 0 for the log-in, 1 for the menu and 3 for the change of password.
    QTest::newRow("logged off: the log-in page") << QString() << 0;
    QTest::newRow("logged on elsewhere: the menu") << "4711" << 1;
    QTest::newRow("logged on with the built-in password: its change") << "583920" << 3;
}

// The project's "Settings" button: the panel opens on its menu, behind the
// local password while no one is logged on.
void tst_MainWidgetMessages::openControlPanelAsksForLogonFirst()
{
    QFETCH(QString, password);
    QFETCH(int, page);
    // Only this password is stored. The built-in one is left unset, because logging on with it
    // while nothing is set is what leads to page 3.
    if (password == QLatin1String("4711"))
        RuntimeSettings::setPassword("/password/local", password);
    makeWidget();
    ConfigPanel *panel = m_widget->configPanel();
    QVERIFY(panel);
    QVERIFY(!panel->isLogon());
    if (!password.isEmpty()) {
        // Shown just for the log-on by mouse and hidden again, so that a visible widget further
        // down is the work of the message.
        m_widget->show();
        panel->loginPage()->passwordEdit()->setText(password);
        QTest::mouseClick(panel->loginPage()->loginButton(), Qt::LeftButton);
        QVERIFY(panel->isLogon());
        m_widget->hide();
    }
    QVERIFY(!m_widget->isVisible());
    // The panel opens without an answer, and the wait in exchange() makes sure the request has
    // been handled before the pages are looked at.
    QCOMPARE(exchange(QStringLiteral("openControlPanel"), QByteArray()), (QList<QPair<QString, QByteArray>>()));
    QVERIFY(m_widget->isVisible());
    QCOMPARE(panel->currentPageId(), page);
    QCOMPARE(panel->mainPanel()->isVisible(), page == 1);
    QCOMPARE(panel->loginPage()->isVisible(), page == 0);
}

void tst_MainWidgetMessages::t113RestoreStopsTheWatchdogFirst_data()
{
    QTest::addColumn<bool>("t113");
    QTest::newRow("T113 board") << true;
    QTest::newRow("other board") << false;
}

void tst_MainWidgetMessages::t113RestoreStopsTheWatchdogFirst()
{
    QFETCH(bool, t113);
    if (t113) {
        QVERIFY(m_root->makeDir(QStringLiteral("/etc")));
        // The board is recognised by the mere presence of this file, which stays empty. It has to
        // exist before the widget is made.
        QFile marker(m_root->filePath(QStringLiteral("/etc/HMI_T113")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    makeWidget();
    QSignalSpy quitting(m_widget.get(), &MainWidget::quitting);
    QStringList stops;   // what had run when the watchdog was stopped
    // Takes the place of the real stop and notes which commands had run by then. If the restore
    // came first, the noted text would contain "factory_restore" and the last check would fail.
    m_widget->setWatchdogStop([&] { stops << m_commands.commandLines().join(QLatin1Char('|')); });
    m_client->sendMessage(QStringLiteral("restoreFactorySettings"), QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(quitting.count(), 1, WaitMs);
    QVERIFY(m_commands.commandLines().contains(QStringLiteral("factory_restore")));
    // On another board the stop must not be called at all.
    QCOMPARE(stops.size(), t113 ? 1 : 0);
    if (t113)
        QVERIFY2(!stops.first().contains(QLatin1String("factory_restore")), qPrintable(stops.first()));
}

void tst_MainWidgetMessages::rotationRelaysThePanel_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<bool>("calibrate");
    QTest::addColumn<int>("columns");      // of the menu afterwards
    QTest::addColumn<bool>("calibrated");

    // Calibration needs three things together: type 13, the request, and a rotation that really
    // changes. The other rows each take one of them away, except the one turned upside down, which
    // shows that the menu keeps five columns while the panel lies flat.
    QTest::newRow("type 13 upright: calibrated") << 13 << 1 << true << 3 << true;
    QTest::newRow("type 13 upside down") << 13 << 2 << true << 5 << true;
    QTest::newRow("type 13 without the request") << 13 << 3 << false << 3 << false;
    QTest::newRow("other type upright") << 2 << 1 << true << 3 << false;
    QTest::newRow("unchanged") << 13 << 0 << true << 5 << false;
}

void tst_MainWidgetMessages::rotationRelaysThePanel()
{
    QFETCH(int, deviceType);
    QFETCH(int, rotation);
    QFETCH(bool, calibrate);
    QFETCH(int, columns);
    QFETCH(bool, calibrated);
    {
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("IsRotate"), rotation);
    }
    makeWidget();
    const int before = HMIMetaInfo::deviceType();
    HMIMetaInfo::setDeviceType(deviceType);
    // Puts the global type back however the test ends, a failed comparison included.
    auto typeBack = qScopeGuard([before] { HMIMetaInfo::setDeviceType(before); });
    // The new type does not resize the widget by itself, so the size before turning is fixed here.
    m_widget->resize(800, 480);
    // Drops the commands from the start, so that a calibration found later can only come from
    // applyRotation().
    m_commands.clear();
    m_widget->applyRotation(calibrate);
    QCOMPARE(m_widget->currentRotation(), rotation);
    // Odd rotations stand upright and swap the sides, so 1 and 3 turn 800 x 480 into 480 x 800,
    // while 0 and 2 keep it.
    QCOMPARE(m_widget->size(), rotation % 2 ? QSize(480, 800) : QSize(800, 480));
    auto *menuBox = m_widget->configPanel()->mainPanel()->layout();
    // The menu's grid is nested as the first item of the page's layout. If the layout is built
    // differently, the pointer is null and the check below stops the test.
    auto *grid = menuBox ? qobject_cast<QGridLayout *>(menuBox->itemAt(0)->layout()) : nullptr;
    QVERIFY(grid);
    QCOMPARE(grid->columnCount(), columns);
    QCOMPARE(m_commands.commandLines().contains(QStringLiteral("ts_calibrate")), calibrated);
}

void tst_MainWidgetMessages::iotReportsReachTheStore_data()
{
    QTest::addColumn<int>("identity");
    QTest::addColumn<bool>("kept");
    QTest::newRow("A40i IoT") << 122 << true;
    QTest::newRow("4G module") << 100 << true;
    QTest::newRow("no IoT module") << 2 << false;
}

// The runtime's three IoT reports reach the store on panels with an IoT
// module; elsewhere there is no store and they are dropped.
void tst_MainWidgetMessages::iotReportsReachTheStore()
{
    QFETCH(int, identity);
    QFETCH(bool, kept);
    DeviceIdentify record;
    record.deviceType = quint8(identity);
    // Written before the widget is made, since the widget decides at start whether it has a store
    // for these reports.
    QVERIFY(UtilsHelper::setDeviceIdentify(record));
    makeWidget();
    QCOMPARE(m_widget->iotSysValue() != nullptr, kept);
    m_client->sendMessage(QStringLiteral("IotSysVal"), QByteArray(1, 1));
    m_client->sendMessage(QStringLiteral("LinkStatus"), QByteArray(1, 0));
    m_client->sendMessage(QStringLiteral("IotSysErr"), QByteArray::fromHex("680001") + "Can not get ip");
    (void)exchange(QStringLiteral("deleteSaver"), QByteArray());
    // The exchange served as a barrier: the reports went out earlier on the same connection, so
    // they have been handled by now. Without a store there is nothing to compare, and having come
    // through the three messages is the test.
    if (!kept)
        return;
    const IotSysValue *values = m_widget->iotSysValue();
    QCOMPARE(values->byteAt(IotSysValue::OnlineState), quint8(1));
    QCOMPARE(values->linkBytes(), QByteArray(1, 0));
    // The one error report must count once as active and leave one entry in the list.
    QCOMPARE(values->activeErrors(), 1);
    QCOMPARE(values->errors().size(), 1);
}

// The definitions below may follow main(), because the generated code included here needs only the
// class declaration, which is complete at this point.
QTEST_MAIN(tst_MainWidgetMessages)
#include "tst_MainWidgetMessages.moc"

void tst_MainWidgetMessages::deviceTypeFromIdentity_data()
{
    QTest::addColumn<int>("identity");   // 0: no record
    QTest::addColumn<QSize>("screen");   // the panel's screen; empty: none
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("fontPixels");

    // Without a record or a screen the type is 2. A screen of 1024 x 768 makes it 10, but a record
    // wins over the screen: identity 16 gives 480 x 272 even there.
    QTest::newRow("no identity: the desktop's type") << 0 << QSize() << 2 << QSize(800, 480) << 18;
    QTest::newRow("no identity at 1024 x 768") << 0 << QSize(1024, 768) << 10 << QSize(1024, 768) << 18;
    QTest::newRow("identity over the screen") << 16 << QSize(1024, 768) << 16 << QSize(480, 272) << 12;
    QTest::newRow("two ports") << 114 << QSize() << 114 << QSize(1024, 600) << 26;
    QTest::newRow("15-inch") << 10 << QSize() << 10 << QSize(1024, 768) << 18;
}

void tst_MainWidgetMessages::deviceTypeFromIdentity()
{
    QFETCH(int, identity);
    QFETCH(QSize, screen);
    QFETCH(int, deviceType);
    QFETCH(QSize, size);
    QFETCH(int, fontPixels);
    std::unique_ptr<PanelScreen> panel;
    if (screen.isValid()) {
        // The screen has to be registered before makeWidget(), as the size is taken while the
        // widget starts.
        panel = std::make_unique<PanelScreen>(screen);
        PanelAutostartMetaDate::setPanelScreen(panel.get());
    }
    // Declared after the screen and so run before the screen is destroyed: first the widget goes,
    // then the registration, so neither is left with a pointer to a deleted screen. The reset in
    // cleanup() then finds no widget, which does no harm.
    auto forget = qScopeGuard([this] {
        m_widget.reset();
        PanelAutostartMetaDate::setPanelScreen(nullptr);
    });
    if (identity) {
        DeviceIdentify record;
        record.deviceType = quint8(identity);
        QVERIFY(UtilsHelper::setDeviceIdentify(record));
    }
    // With a record both sizes give the recorded type. Without one the size decides: 10 for 1024 x
    // 768 and 16 for 480 x 272.
    QCOMPARE(MainWidget::readDeviceType(QSize(1024, 768)), identity ? identity : 10);
    QCOMPARE(MainWidget::readDeviceType(QSize(480, 272)), identity ? identity : 16);
    // The font belongs to the whole application and is changed by the widget's start, so it is
    // kept here and put back at the end for the tests that follow.
    const QFont before = QApplication::font();
    makeWidget();
    QCOMPARE(HMIMetaInfo::deviceType(), deviceType);
    QCOMPARE(m_widget->geometry(), QRect(QPoint(0, 0), size));
    QCOMPARE(HMIMetaInfo::screenSize(), size);
    QCOMPARE(QApplication::font().pixelSize(), fontPixels);
    // Compared with the family Qt resolves the name to, because the machine running the test may
    // not have that font and would use a substitute.
    QCOMPARE(QApplication::font().family(), QFontInfo(QFont(QStringLiteral("Droid Sans Fallback"))).family());
    QApplication::setFont(before);
}

void tst_MainWidgetMessages::boardPreparedAtStart_data()
{
    QTest::addColumn<bool>("wifi");
    QTest::addColumn<bool>("newRamFs");

    QTest::newRow("older board") << false << false;
    QTest::newRow("Wi-Fi module") << true << false;
    QTest::newRow("new RAM file system") << true << true;
}

void tst_MainWidgetMessages::boardPreparedAtStart()
{
    QFETCH(bool, wifi);
    QFETCH(bool, newRamFs);
    // Stored before the start, because the driver is loaded while the widget is being made.
    RuntimeSettings::setValue("EnableWifi", wifi);
    if (newRamFs) {
        QVERIFY(m_root->makeDir(QStringLiteral("/etc")));
        QFile marker(m_root->filePath(QStringLiteral("/etc/HMI_NEWFS")));
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    makeWidget();
    QCOMPARE(m_commands.commandLines().contains(QStringLiteral("insmod /lib/modules/3.2.0/8188eu.ko")), wifi);
    // On a real board, writing 52 to "export" makes the kernel provide the gpio52 folder, whose
    // "direction" then takes "out". Here they are plain files, so what was written can be read
    // back; with the new file system neither may have any content.
    QCOMPARE(readFile(m_root->filePath(QStringLiteral("/sys/class/gpio/export"))), newRamFs ? QByteArray() : QByteArray("52"));
    QCOMPARE(readFile(m_root->filePath(QStringLiteral("/sys/class/gpio/gpio52/direction"))),
             newRamFs ? QByteArray() : QByteArray("out"));
}

void tst_MainWidgetMessages::timeZoneAtStart_data()
{
    QTest::addColumn<QString>("projectZone");   // empty: not set
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QByteArray>("file");       // "/etc/timezone" before; empty: none
    QTest::addColumn<QString>("applied");       // empty: refused, the file stays
    QTest::addColumn<QString>("stored");        // empty: not set afterwards

    QTest::newRow("project's zone") << "UTC+8" << true << QByteArray("export TZ='UTC-3'\n") << "UTC+8" << "UTC+8";
    // With the project's zone switched off the board's file decides. The spaces inside the quotes
    // are dropped, and the result also replaces the UTC+8 in runtime.ini.
    QTest::newRow("board's zone kept by the project")
        << "UTC+8" << false << QByteArray("export TZ=' UTC-3 '\n") << "UTC-3" << "UTC-3";
    // The board's zone is accepted without "export" and without a line end, and is written back in
    // the full form. The project's setting stays unset.
    QTest::newRow("no project zone") << "" << true << QByteArray("TZ='UTC+5:30'") << "UTC+5:30" << "";
    QTest::newRow("no zone anywhere") << "" << true << QByteArray() << "UTC" << "";
    // The file is shell text with the zone in single quotes. A quote inside the zone would end the
    // value early and leave the rest to run as a command, so the file keeps its old content and
    // the setting is left as it was.
    QTest::newRow("unsafe zone refused")
        << "UTC';reboot;'" << true << QByteArray("export TZ='UTC+1'\n") << "" << "UTC';reboot;'";
}

void tst_MainWidgetMessages::timeZoneAtStart()
{
    QFETCH(QString, projectZone);
    QFETCH(bool, enabled);
    QFETCH(QByteArray, file);
    QFETCH(QString, applied);
    QFETCH(QString, stored);
    // TZ is shared by the whole process, so it is put back after each row. A null value means that
    // it was not set, which is restored by removing it rather than by setting it empty.
    const QByteArray oldTz = qgetenv("TZ");
    auto restoreTz = qScopeGuard([oldTz] {
        if (oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
    });
    {
        QSettings ini(projectIni(), QSettings::IniFormat);
        if (!projectZone.isEmpty())
            ini.setValue(QStringLiteral("TimeZone"), projectZone);
        ini.setValue(QStringLiteral("TimeZoneEnable"), enabled);
    }
    const QString zoneFile = m_root->filePath(QStringLiteral("/etc/timezone"));
    if (!file.isEmpty()) {
        QVERIFY(m_root->makeDir(QStringLiteral("/etc")));
        QFile out(zoneFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    makeWidget();
    // Either the exact old bytes, when the zone was refused, or the one normal form: "UTC+8" gives
    // export TZ='UTC+8' and a line end.
    QCOMPARE(readFile(zoneFile), applied.isEmpty() ? file : "export TZ='" + applied.toLatin1() + "'\n");
    QCOMPARE(RuntimeSettings::contains("TimeZone"), !stored.isEmpty());
    if (!stored.isEmpty())
        QCOMPARE(RuntimeSettings::getValue("TimeZone").toString(), stored);
}

// Puts the panel into an awkward state, with the widget shown, a question open, the saver asleep
// and leftovers in /tmp. It then runs the steps and checks that the way is free for the next
// runtime and that the new project's settings are in force.
void tst_MainWidgetMessages::installedProjectStepsClearTheWay()
{
    makeWidget();
    m_widget->show();
    MessageDlg *question = m_widget->configPanel()->messageBox();
    question->show();
    QVERIFY(question->isVisible());
    m_widget->screenSaver()->save();
    QVERIFY(m_widget->screenSaver()->isAsleep());
    const QString tmp = m_root->filePath(QStringLiteral("/tmp"));
    QVERIFY(QDir().mkpath(tmp + QStringLiteral("/qtembedded-0")));
    // One file that must go and one that must stay: the package is used up, while the lock lies in
    // the display's own folder.
    for (const QString &name : { QStringLiteral("/project.zip"), QStringLiteral("/qtembedded-0/wayland-panel.lock") }) {
        QFile file(tmp + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // What the new project brought.
    {
        // Written after the widget has started with the old values, so the new ones can only
        // arrive through the steps. The closing scope puts them on disk first.
        QSettings ini(projectIni(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("IsRotate"), 1);
        ini.setValue(QStringLiteral("ScreenSaver/SCRWaitTime"), 7);
        ini.setValue(QStringLiteral("ScreenSaver/BLWaitTime"), 9);
    }

    InstalledProjectSteps::run(m_widget.get());
    QCOMPARE(m_widget->currentRotation(), 1);
    QVERIFY(!m_widget->isVisible());
    QVERIFY(!question->isVisible());
    QVERIFY(!m_widget->screenSaver()->isAsleep());
    QCOMPARE(m_widget->screenSaver()->saverMinutes(), 7);
    QCOMPARE(m_widget->screenSaver()->backlightMinutes(), 9);
    QCOMPARE(m_widget->screenSaverWait(), 7);
    // QDir::System is needed because a socket is not listed as an ordinary file. The list is
    // sorted by name, so the order of the expected entries matters.
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{ QStringLiteral("channel"), QStringLiteral("qtembedded-0") }));
    QVERIFY(QFile::exists(tmp + QStringLiteral("/qtembedded-0/wayland-panel.lock")));
    // The runtime's channel is still there for the runtime that comes next.
    QVERIFY(TcpServer::instance()->hasClient());
}
