/*
 * Runs a ConfigPanel inside the test process against a private folder tree and checks what the
 * operator sees, which commands are issued and what ends up on disk. Before a test body runs, a
 * fresh root, install, logger and shared segment are built and hooked into static setters. The
 * body then stores a password, optionally makes a loader, and creates the panel last, since the
 * panel starts from what it finds. Input goes through QTest or hand-made events, and results are
 * read back from the panel, the loader's start count, the recorded command lines and the segment's
 * first word. Static state outlives a test, so cleanup() and scope guards put it back.
 */
#include "ActivityCounter.h"
#include "ConfigPanel.h"
#include "FlashToolsPage.h"
#include "DeviceIdentify.h"
#include "DownloadPasswordPage.h"
#include "HMILoader.h"
#include "LoginPage.h"
#include "HMIStyle.h"
#include "MainWidget.h"
#include "MainPanel.h"
#include "MessageDlg.h"
#include "PanelAutostartMetaDate.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PasswordDigest.h"
#include "PasswordLineEdit.h"
#include "RecordingCommandRunner.h"
#include "RuntimeSettings.h"
#include "HMIMetaInfo.h"
#include "SPasswordLineEdit.h"
#include "SecurityPage.h"
#include "SettingsPages.h"
#include "SupervisorSegment.h"
#include "TLoger.h"
#include "UtilsHelper.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

namespace {

// Upper limit in milliseconds for the QTRY waits. They return as soon as their condition holds, so
// the length costs time when a test fails, not when it passes.
constexpr int WaitMs = 10000;

// A file that cannot be opened and an empty file both give an empty array, so a caller that must
// tell them apart has to put known content in first.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Input as the platform delivers it (spontaneous), for the kinds QTest has no
// widget function for.
void deliver(QWidget *widget, QEvent *event)
{
    // Must come before notify(): an event built by hand counts as sent by the program itself until
    // it is marked, and the receiver sees the flag during delivery.
    QSpontaneKeyEvent::setSpontaneous(event);
    qApp->notify(widget, event);
}

void moveOver(QWidget *widget)
{
    // No button is held, so this is plain movement and not a drag. The global position is derived
    // from the same local point, which keeps the two consistent.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget->mapToGlobal(QPoint(2, 2)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    deliver(widget, &move);
}

void wheelOver(QWidget *widget)
{
    // The pixel delta stays null and the angle delta is 120, which is one notch of an ordinary
    // wheel in Qt's eighths of a degree (15 degrees).
    QWheelEvent wheel(QPointF(2, 2), QPointF(widget->mapToGlobal(QPoint(2, 2))), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    deliver(widget, &wheel);
}

// Answers the panel's question box with `button` as soon as it is up (it runs
// modally: this fires inside its loop).
void answerWhenAsked(MessageDlg *box, QPushButton *button)
{
    // Call this before the input that opens the box, because that input does not return until the
    // box is closed. With `box` as context the timer dies with the box, and when no box came up
    // nothing is clicked, so the caller's own checks show the failure.
    QTimer::singleShot(0, box, [box, button] {
        if (box->isVisible())
            button->click();
    });
}

} // namespace

// The settings panel in this process, driven with QTest input: the page rules,
// log-on and log-off, the activity word, the calibration countdown, the
// reboot question.
class tst_ConfigPanel : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init() and cleanup() around each data row, not just around each test function,
    // so no row sees the folders, panel or log of the one before.
    void init();
    void cleanup();
    void pageRules_data();
    void pageRules();
    void leavingHidesOrStartsTheRuntime();
    void leavingKeepsThePanelWhenNoRuntimeStarts();
    void rebootIsAskedFirst_data();
    void rebootIsAskedFirst();
    void autoLogoff_data();
    void autoLogoff();
    void pressKeepsTheLogonAlive_data();
    void pressKeepsTheLogonAlive();
    void runtimeUseEndsTheLogon();
    void activityWordCountsInput_data();
    void activityWordCountsInput();
    void activityWordWraps();
    void clickBeep_data();
    void clickBeep();
    void countdownThenCalibration();
    void pressStopsCountdownForGood();
    void passwordEditorsTakeDigitsOnly_data();
    void passwordEditorsTakeDigitsOnly();
    void logonChecksStoredPassword_data();
    void logonChecksStoredPassword();
    void firstUseChangeCannotBeLeft();
    void menuFollowsTheModel_data();
    void menuFollowsTheModel();
    void identityWrittenLeavesTheMenu();
    void menuLabelsAreWhole_data();
    void menuLabelsAreWhole();
    void pagesLieOnTheScreen_data();
    void pagesLieOnTheScreen();

private:
    // The log-in page's tick is long unless a test wants it to run.
    void makePanel(int tickMs = 3600000);
    // Changes the style, style sheet and font of the whole application. A caller has to save them
    // first and put them back, also when this returns false, as the style is already replaced by
    // then.
    bool useSupervisorLook(int type);
    void makeLoader(bool withRuntime);
    void storeLocalPassword(const QString &clearValue);
    // Looks for a recorded line that equals the command exactly; the same word with arguments
    // would not match.
    bool calibrated() const { return m_commands.commandLines().contains(QStringLiteral("ts_calibrate")); }
    // The file storeLocalPassword() writes to, and the one searched for passwords left in clear.
    QString projectIni() const { return m_install->projectFolder() + QStringLiteral("/runtime.ini"); }
    // Reads the log from disk at each call, so it holds what the logger has written out up to
    // then.
    QString logText() const { return QString::fromUtf8(readFile(m_root->filePath(QStringLiteral("/logs/main.txt")))); }

    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<TLoger> m_logger;
    std::unique_ptr<SupervisorSegment> m_segment;
    std::unique_ptr<HMILoader> m_loader;
    std::unique_ptr<ConfigPanel> m_panel;
    // A plain member, so it lives as long as the test object and has to be emptied in init(); the
    // pointers above are made anew for each row.
    RecordingCommandRunner m_commands;
};

void tst_ConfigPanel::init()
{
    // The root comes first because the install is built on it, and the folders are announced
    // before a test creates a panel, which then finds its settings in this tree.
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    QVERIFY(m_root->makeDir(QStringLiteral("/logs")));
    m_logger = std::make_unique<TLoger>(m_root->filePath(QStringLiteral("/logs/main.txt")));
    PanelAutostartMetaDate::setLogger(m_logger.get());
    // Made before the panel, so the panel's activity counter attaches to a segment that exists
    // already and the tests can read the counts from their own end.
    m_segment = std::make_unique<SupervisorSegment>(nullptr);
    QVERIFY(m_segment->isAttached());
    // Drops command lines recorded by the row before; several tests compare the whole list and
    // would fail on a leftover.
    m_commands.clear();
    CommandRunner::setInstance(&m_commands);
}

void tst_ConfigPanel::cleanup()
{
    // The panel goes first, while the loader, logger and command runner it may use still exist.
    // Below, each static pointer is cleared before its object is deleted, so nothing is left
    // pointing at freed memory. reset() on an empty pointer does nothing, which covers tests that
    // made no loader or no panel and the one that drops its logger early.
    m_panel.reset();
    PanelAutostartMetaDate::setHmiLoader(nullptr);
    m_loader.reset();
    CommandRunner::setInstance(nullptr);
    PanelAutostartMetaDate::setLogger(nullptr);
    m_logger.reset();
    m_segment.reset();
    m_install.reset();
    m_root.reset();
}

// The supervisor's look: its style, its style sheet and its font.
bool tst_ConfigPanel::useSupervisorLook(int type)
{
    // The application takes ownership of the style and deletes the one it had. Callers therefore
    // remember the former style by name; a saved pointer would dangle.
    qApp->setStyle(new HMIStyle(false));
    // The path is resolved at run time from the test's source location, so the sheet is the one in
    // the source tree and needs no copy beside the test program.
    QFile skin(QFINDTESTDATA("../../autostart/resources/images/skin.css"));
    if (!skin.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
    // QFontInfo gives the family actually matched on this machine. When the asked family is absent
    // the font is set to the substitute, so text is measured with what is really drawn.
    QFont font(QFontInfo(QFont(QStringLiteral("Droid Sans Fallback"))).family());
    font.setPixelSize(MainWidget::fontPixelSize(type));
    QApplication::setFont(font);
    return true;
}

void tst_ConfigPanel::makePanel(int tickMs)
{
    m_panel = std::make_unique<ConfigPanel>();
    // Set before show(), since the countdown runs while the log-in page is visible. The default of
    // 3600000 ms is one hour, so in most tests no tick comes and no calibration disturbs the
    // recorded commands.
    m_panel->loginPage()->setTickInterval(tickMs);
    m_panel->resize(800, 480);
    m_panel->show();
    // Waits until the window is really on screen; visibility checks and input before that would
    // depend on timing.
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
}

// With a runtime, PanelRuntimeStandIn is installed under the name PanelRuntime and an empty
// runtime.db is put into the project. Without one the loader has nothing to run, but its start
// count still rises when the panel asks for a start, which is what the page tests look at.
void tst_ConfigPanel::makeLoader(bool withRuntime)
{
    if (withRuntime) {
        QVERIFY(m_install->installProgram(QStringLiteral("PanelRuntimeStandIn"), QStringLiteral("PanelRuntime")));
        QFile database(m_install->projectFolder() + QStringLiteral("/runtime.db"));
        QVERIFY(database.open(QIODevice::WriteOnly));
    }
    m_loader = std::make_unique<HMILoader>();
    m_loader->setProgramFolder(m_install->programFolder());
    // The panel reaches the loader through this static pointer, so it is set once the program
    // folder is known. cleanup() clears it again before the loader is deleted.
    PanelAutostartMetaDate::setHmiLoader(m_loader.get());
}

// As the PC tool leaves it: in clear (empty: no password).
void tst_ConfigPanel::storeLocalPassword(const QString &clearValue)
{
    // The settings object is local: its destructor writes the file on return, so a panel made
    // afterwards reads the new value. Calling this after makePanel() would be too late for the
    // state the panel starts in. Not calling it at all leaves the key out, which selects the
    // built-in password.
    QSettings ini(projectIni(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("password/local"), clearValue);
}

void tst_ConfigPanel::pageRules_data()
{
    QTest::addColumn<QString>("password");
    // Requests are made in this order on one panel, and the expectations hold after the last. For
    // { 4, 21 } the first opens page 4 and the second, Back, returns to page 1 with no start; { 21
    // } alone is asked on the menu itself, so it leaves and one start is counted.
    QTest::addColumn<QList<int>>("ids");
    // Page 0 is the log-in page and page 1 the menu; other values are the id of the page that was
    // asked for.
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("starts");       // runtime starts asked by leaving
    QTest::addColumn<QStringList>("commands");

    // These ids have no page of their own, so three requests in a row must leave the menu where it
    // is.
    const QList<int> notBuilt { 20, 22, 1000 };
    QTest::newRow("no password: the menu") << "" << QList<int>() << 1 << 0 << QStringList();
    QTest::newRow("logged off: the menu asked") << "583920" << QList<int> { 1 } << 0 << 0 << QStringList();
    QTest::newRow("logged off: a page asked") << "583920" << QList<int> { 3, 13, 10 } << 0 << 0 << QStringList();
    QTest::newRow("pages not built act as 20") << "" << notBuilt << 1 << 0 << QStringList();
    QTest::newRow("calibrate stays on the menu") << "" << QList<int> { 10 } << 1 << 0 << QStringList { "ts_calibrate" };
    QTest::newRow("Back on the menu leaves") << "" << QList<int> { 21 } << 1 << 1 << QStringList();
    // Leaving needs no log-on. The page stays 0 because the loader has no runtime to start, so the
    // panel remains on screen.
    QTest::newRow("Back on the log-in page leaves") << "1" << QList<int> { 21 } << 0 << 1 << QStringList();
    QTest::newRow("a negative id leaves") << "" << QList<int> { -1 } << 1 << 1 << QStringList();
    QTest::newRow("the security page") << "" << QList<int> { 3 } << 3 << 0 << QStringList();
    QTest::newRow("brightness, then Back") << "" << QList<int> { 4, 21 } << 1 << 0 << QStringList();
    QTest::newRow("buzzer to saver") << "" << QList<int> { 5, 11 } << 11 << 0 << QStringList();
    QTest::newRow("language, start screen") << "" << QList<int> { 9, 8 } << 8 << 0 << QStringList();
    QTest::newRow("identity, controller, statement") << "" << QList<int> { 14, 15, 19 } << 19 << 0 << QStringList();
    QTest::newRow("import and export, then Back") << "" << QList<int> { 6, 21 } << 1 << 0 << QStringList();
    QTest::newRow("the network page") << "" << QList<int> { 12 } << 12 << 0 << QStringList();
    QTest::newRow("the date and time page") << "" << QList<int> { 2 } << 2 << 0 << QStringList();
    QTest::newRow("the IoT status page") << "" << QList<int> { 17 } << 17 << 0 << QStringList();
}

void tst_ConfigPanel::pageRules()
{
    QFETCH(QString, password);
    QFETCH(QList<int>, ids);
    QFETCH(int, page);
    QFETCH(int, starts);
    QFETCH(QStringList, commands);

    storeLocalPassword(password);
    makeLoader(false);
    makePanel();
    // Without a password the panel counts as logged on from the start; with one it waits on the
    // log-in page.
    QCOMPARE(m_panel->isLogon(), password.isEmpty());
    for (int id : ids)
        m_panel->slot_changePage(id);
    QCOMPARE(m_panel->currentPageId(), page);
    QCOMPARE(m_panel->mainPanel()->isVisible(), page == 1);
    QCOMPARE(m_panel->loginPage()->isVisible(), page == 0);
    QCOMPARE(m_panel->messageBox()->isVisible(), false);
    QCOMPARE(m_loader->startCount(), starts);
    // The whole list is compared, so a command nobody asked for fails the row just as a missing
    // one does.
    QCOMPARE(m_commands.commandLines(), commands);
    // Every request that stays restarts the log-off time; leaving does not.
    QCOMPARE(m_panel->logoffTimer()->isActive(), !ids.isEmpty() && starts == 0);
    // A row without requests expects the timer to be off: showing the panel does not start the
    // log-off time by itself. { 4, 21 } stays on the panel and expects it running, { 21 } leaves
    // and expects it stopped.
    if (m_panel->logoffTimer()->isActive())
        QCOMPARE(m_panel->logoffTimer()->interval(), ConfigPanel::kLogoffMs);
}

void tst_ConfigPanel::leavingHidesOrStartsTheRuntime()
{
    storeLocalPassword(QString());
    makeLoader(true);
    makePanel();
    QTest::mouseClick(m_panel->backButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_loader->isRunning(), WaitMs);
    QCOMPARE(m_loader->startCount(), 1);
    QVERIFY2(!m_panel->isVisible(), "a started runtime is not left covered");

    // Second round with the runtime already running: Back just has to uncover it. The count
    // staying at 1 shows that no second start was asked for.
    m_panel->show();
    QTest::mouseClick(m_panel->backButton(), Qt::LeftButton);
    QVERIFY(!m_panel->isVisible());
    QCOMPARE(m_loader->startCount(), 1);
    // Ends the started process within the test, while the install folder it runs from is still
    // there.
    m_loader->stop();
}

// A project but no runtime program that runs (a damaged update): Back asks
// for a start that fails, and the panel stays, the operator's only way on.
void tst_ConfigPanel::leavingKeepsThePanelWhenNoRuntimeStarts()
{
    storeLocalPassword(QString());
    makeLoader(false);
    // A database without a program is a mix makeLoader() does not offer: it creates both or
    // neither.
    QFile database(m_install->projectFolder() + QStringLiteral("/runtime.db"));
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.close();
    makePanel();
    QTest::mouseClick(m_panel->backButton(), Qt::LeftButton);
    QCOMPARE(m_loader->startCount(), 1);
    QVERIFY(!m_loader->isRunning());
    QVERIFY2(m_panel->isVisible(), "the panel hid over a runtime that did not start");
    // The logger is still open here, so this also requires the line to have reached the file by
    // the time leaving was refused.
    QVERIFY(logText().contains(QStringLiteral("settings panel stays: no runtime started")));
}

void tst_ConfigPanel::rebootIsAskedFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No stays") << false;
    QTest::newRow("Yes reboots") << true;
}

void tst_ConfigPanel::rebootIsAskedFirst()
{
    QFETCH(bool, yes);
    storeLocalPassword(QString());
    makePanel();
    MessageDlg *box = m_panel->messageBox();
    // Has to be arranged before the click below, which blocks in the question's own event loop
    // until somebody answers.
    answerWhenAsked(box, yes ? box->yesButton() : box->noButton());
    // Buttons are looked up by the entry's text as written in the source, and a missing entry
    // gives null, hence the check before it is clicked.
    QToolButton *reboot = m_panel->mainPanel()->button("Reboot");
    QVERIFY(reboot && reboot->isEnabled());
    QTest::mouseClick(reboot, Qt::LeftButton);
    QCOMPARE(box->text(), QStringLiteral("Do you want to reboot the device?"));
    QVERIFY(!box->isVisible());
    // The answer No must leave the list empty, not merely without a reboot. Either way the panel
    // is on the menu afterwards, as the question is not a page of its own.
    QCOMPARE(m_commands.commandLines(), yes ? QStringList { "reboot" } : QStringList());
    QCOMPARE(m_panel->currentPageId(), 1);
    QVERIFY(m_panel->mainPanel()->isVisible());
}

void tst_ConfigPanel::autoLogoff_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("questionOpen");
    QTest::addColumn<int>("page");
    // True for the row that never logs on: there the time runs out on the log-in page and the
    // panel asks the loader for a start instead of changing page.
    QTest::addColumn<bool>("left");

    QTest::newRow("on the menu: the log-in page") << "1" << false << 0 << false;
    QTest::newRow("question open: rejected, the log-in page") << "1" << true << 0 << false;
    QTest::newRow("on the log-in page: left") << "1" << false << 0 << true;
    QTest::newRow("no password: the log-in page takes an empty entry") << "" << false << 0 << false;
}

void tst_ConfigPanel::autoLogoff()
{
    QFETCH(QString, password);
    QFETCH(bool, questionOpen);
    QFETCH(int, page);
    QFETCH(bool, left);

    storeLocalPassword(password);
    makeLoader(false);
    makePanel();
    // Shortened before the timer is started further down, so the 50 ms apply to the run being
    // tested.
    m_panel->setLogoffInterval(50);
    QSignalSpy closing(m_panel.get(), &ConfigPanel::closeMessageBox);
    // After this log-off the full time applies again (the log-in page would be left next).
    connect(m_panel.get(), &ConfigPanel::closeMessageBox, this,
            [this] { m_panel->setLogoffInterval(ConfigPanel::kLogoffMs); });
    // Logs on through the page when a password is stored. With no password the panel is logged on
    // already and there is no entry to make.
    if (!left && !m_panel->isLogon()) {
        m_panel->loginPage()->passwordEdit()->setText(password);
        QTest::mouseClick(m_panel->loginPage()->loginButton(), Qt::LeftButton);
    }
    QCOMPARE(m_panel->isLogon(), !left);
    if (left)
        m_panel->slot_changePage(1);   // logged off: the log-in page again, the time runs
    else
        QTest::mousePress(m_panel->titleLabel(), Qt::LeftButton);   // logged on: a touch, the time runs
    if (questionOpen) {
        // Safety net for the blocking call below. Should the log-off fail to close the question,
        // it is accepted after WaitMs; the result is then not Rejected and the next check fails.
        QTimer::singleShot(WaitMs, m_panel->messageBox(), &QDialog::accept);   // a stuck box fails, not hangs
        // Opens the reboot question and returns once the box is closed, here by the log-off time
        // running out inside the box's loop. No command may have been issued on the way.
        m_panel->slot_changePage(13);
        QCOMPARE(m_panel->messageBox()->result(), int(QDialog::Rejected));
        QVERIFY(m_commands.commandLines().isEmpty());
    }
    // The signal stands for one log-off. With the question open it has come already; in the other
    // rows this wait lets the timer run.
    QTRY_COMPARE_WITH_TIMEOUT(closing.count(), 1, WaitMs);
    QVERIFY(!m_panel->isLogon());
    QCOMPARE(m_panel->currentPageId(), page);
    QVERIFY(m_panel->loginPage()->isVisible());
    QCOMPARE(m_loader->startCount(), left ? 1 : 0);
    // After a log-off even a panel without a password shows the log-in page, and pressing the
    // button with nothing entered must lead back to the menu.
    if (password.isEmpty()) {
        QTest::mouseClick(m_panel->loginPage()->loginButton(), Qt::LeftButton);
        QCOMPARE(m_panel->currentPageId(), 1);
    }
}

void tst_ConfigPanel::pressKeepsTheLogonAlive_data()
{
    // Names the widget that gets the input: "panel" is the title label, "box" the Yes button of a
    // separate dialog, "screen" a bare top-level widget.
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("key");
    QTest::addColumn<bool>("keeps");

    QTest::newRow("a press on the panel") << "panel" << false << true;
    QTest::newRow("a key typed on the panel") << "panel" << true << true;
    QTest::newRow("a press on a page's box (a window without parent)") << "box" << false << true;
    // The screen the runtime draws on is the supervisor's too, but not the panel's.
    QTest::newRow("a press where the runtime draws") << "screen" << false << false;
    QTest::newRow("a key for the runtime") << "screen" << true << false;
}

void tst_ConfigPanel::pressKeepsTheLogonAlive()
{
    QFETCH(QString, where);
    QFETCH(bool, key);
    QFETCH(bool, keeps);
    storeLocalPassword(QString());
    makePanel();
    // A window of this process that has no tie to the panel. Its input passes through the same
    // application object, so the panel has to tell it apart from its own.
    QWidget screen;
    screen.resize(200, 100);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    MessageDlg box;
    box.setMessage(QStringLiteral("A question"), MessageDlg::Question);
    if (where == QLatin1String("box"))
        box.show();
    QWidget *target = where == QLatin1String("box")     ? static_cast<QWidget *>(box.yesButton())
                      : where == QLatin1String("panel") ? static_cast<QWidget *>(m_panel->titleLabel())
                                                        : &screen;
    // Stopped so that a timer found running later can only have been started by the input under
    // test. The releases that follow must not start it; the press or key press after them decides
    // the row.
    m_panel->logoffTimer()->stop();
    QTest::mouseRelease(target, Qt::LeftButton);
    QTest::keyRelease(target, Qt::Key_1);
    QVERIFY(!m_panel->logoffTimer()->isActive());
    if (key)
        QTest::keyPress(target, Qt::Key_1);
    else
        QTest::mousePress(target, Qt::LeftButton);
    QCOMPARE(m_panel->logoffTimer()->isActive(), keeps);
    if (keeps)
        QCOMPARE(m_panel->logoffTimer()->interval(), ConfigPanel::kLogoffMs);
}

// Logged on, then left over the runtime: the runtime's screen pressed all
// through the log-off time does not keep the log-on. The panel turns to its
// log-in page while hidden, so Settings and a disk both find it there.
void tst_ConfigPanel::runtimeUseEndsTheLogon()
{
    storeLocalPassword(QStringLiteral("1"));
    makeLoader(false);
    makePanel();
    QTest::keyClicks(m_panel->loginPage()->passwordEdit(), QStringLiteral("1"));
    QTest::mouseClick(m_panel->loginPage()->loginButton(), Qt::LeftButton);
    QCOMPARE(m_panel->currentPageId(), 1);
    // The page request after this restarts the log-off time, which then runs with the 300 ms. Set
    // after that request, the value would come late for the run that is awaited.
    m_panel->setLogoffInterval(300);
    m_panel->slot_changePage(5);
    QCOMPARE(m_panel->currentPageId(), 5);
    m_panel->hide();
    QWidget screen;
    screen.resize(200, 100);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QTimer presses;
    connect(&presses, &QTimer::timeout, &screen, [&screen] {
        QTest::mousePress(&screen, Qt::LeftButton);
        QTest::mouseRelease(&screen, Qt::LeftButton);
    });
    // A press every 20 ms gives about 15 within the 300 ms. If they counted as use of the panel,
    // the time would restart again and again and the wait below would run into its limit.
    presses.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(!m_panel->isLogon(), WaitMs);
    presses.stop();
    QCOMPARE(m_panel->currentPageId(), 0);
    QVERIFY(!m_panel->logoffTimer()->isActive());
    // Logged off, the menu, another page and the very page left open before all end at the log-in
    // page.
    for (int asked : { 1, 6, 5 }) {
        m_panel->slot_changePage(asked);
        QCOMPARE(m_panel->currentPageId(), 0);
    }
}

void tst_ConfigPanel::activityWordCountsInput_data()
{
    QTest::addColumn<QString>("kind");
    // Steps the word must take for one input of this kind; a release is expected to add nothing.
    QTest::addColumn<int>("advance");
    QTest::newRow("press") << "press" << 1;
    QTest::newRow("move") << "move" << 1;
    QTest::newRow("key") << "key" << 1;
    QTest::newRow("wheel") << "wheel" << 1;
    QTest::newRow("release") << "release" << 0;
}

void tst_ConfigPanel::activityWordCountsInput()
{
    QFETCH(QString, kind);
    QFETCH(int, advance);

    storeLocalPassword(QString());
    makePanel();
    QVERIFY(m_panel->activity().isAttached());
    // Creating and showing the panel must not count as activity, otherwise the products below
    // would be off by that amount.
    QCOMPARE(m_segment->word(0), quint16(0));
    // A label passes what it does not take to its parents: still one count.
    QWidget *target = m_panel->titleLabel();
    // Three rounds show that the step is steady. A press has to read 1, 2, 3; if the label's
    // parents counted the same event again, the first round would fail already.
    for (int round = 1; round <= 3; ++round) {
        if (kind == QLatin1String("press"))
            QTest::mousePress(target, Qt::LeftButton);
        else if (kind == QLatin1String("release"))
            QTest::mouseRelease(target, Qt::LeftButton);
        else if (kind == QLatin1String("move"))
            moveOver(target);
        else if (kind == QLatin1String("key"))
            QTest::keyClick(target, Qt::Key_5);
        else
            wheelOver(target);
        QCOMPARE(int(m_segment->word(0)), round * advance);
    }
}

void tst_ConfigPanel::activityWordWraps()
{
    storeLocalPassword(QString());
    makePanel();
    QWidget *target = m_panel->titleLabel();
    // Brings the word from 0 to its last value, one count per key press. The events are handed
    // over directly and no release is sent in between.
    for (int i = 0; i < int(ActivityCounter::kLast); ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
        deliver(target, &key);
    }
    QCOMPARE(m_segment->word(0), ActivityCounter::kLast);
    QTest::mousePress(target, Qt::LeftButton);
    // After kLast comes 1, not 0. A reader of the word can thus take 0 to mean that there has been
    // no input yet.
    QCOMPARE(m_segment->word(0), quint16(1));
}

void tst_ConfigPanel::clickBeep_data()
{
    QTest::addColumn<bool>("enabled");       // the project's beep on click
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<bool>("beeps");
    QTest::newRow("a button") << true << "button" << true;
    QTest::newRow("an editor") << true << "editor" << true;
    QTest::newRow("a disabled button") << true << "disabled" << false;
    QTest::newRow("a label") << true << "label" << false;
    QTest::newRow("beep off") << false << "button" << false;
}

void tst_ConfigPanel::clickBeep()
{
    QFETCH(bool, enabled);
    QFETCH(QString, pressed);
    QFETCH(bool, beeps);

    const QString beeper = m_root->filePath(QStringLiteral("/sys/class/leds/beep/brightness"));
    // The beeper's file is created beneath the test root, with a content no beep would write. A
    // beep replaces it by "0"; without one the text must survive unchanged.
    QVERIFY(m_root->makeDir(QStringLiteral("/sys/class/leds/beep")));
    {
        QFile file(beeper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("untouched");
    }
    HMIMetaInfo::setBeepClickEnabled(enabled);
    storeLocalPassword(QString());
    makePanel();
    // The Download entry serves as the disabled button because no disk is present. The state is
    // verified below, so the row cannot pass by pressing an enabled one.
    QHash<QString, QWidget *> targets {
        { "button", m_panel->mainPanel()->button("Reboot") },
        { "editor", m_panel->loginPage()->passwordEdit() },
        { "disabled", m_panel->mainPanel()->button("Download") },
        { "label", m_panel->titleLabel() },
    };
    QWidget *target = targets.value(pressed);
    QVERIFY(target);
    QCOMPARE(target->isEnabled(), pressed != QLatin1String("disabled"));
    // A press without a release: the beep belongs to the press, and the Reboot button is not
    // clicked, so no question opens and blocks the test.
    QTest::mousePress(target, Qt::LeftButton);
    // The flag is static and survives the panel. It is turned off ahead of the comparison, which
    // leaves the function when it fails.
    HMIMetaInfo::setBeepClickEnabled(false);
    QCOMPARE(readFile(beeper), beeps ? QByteArray("0") : QByteArray("untouched"));
}

void tst_ConfigPanel::countdownThenCalibration()
{
    // A stored password keeps the panel on its log-in page, where the countdown runs.
    storeLocalPassword(QStringLiteral("1"));
    makePanel();
    LoginPage *login = m_panel->loginPage();
    QVERIFY(login->isCountdownRunning());
    QCOMPARE(login->countdownValue()->text(), QStringLiteral("20"));
    QStringList shown;
    // Ticks are given by hand, as the timer's own is an hour away. The first still shows 20, the
    // second 19, and the twentieth shows 1, so the value lags one tick behind and calibration
    // needs a twenty-first.
    for (int tick = 1; tick <= LoginPage::kCountdownStart; ++tick) {
        // The slot is called by name at run time. Renaming it still compiles, but the call then
        // returns false and the check fails.
        QVERIFY(QMetaObject::invokeMethod(login, "slot_checkTimeout"));
        shown << login->countdownValue()->text();
    }
    QStringList expected;
    for (int value = 20; value >= 1; --value)
        expected << QString::number(value);
    QCOMPARE(shown, expected);
    QVERIFY(!calibrated());
    QVERIFY(login->countdownValue()->isVisible());

    // Hidden, it waits; shown again it goes on, and its real tick ends it.
    m_panel->hide();
    QVERIFY(!login->isCountdownRunning());
    // Changed while hidden, so the remaining tick comes 5 ms after the page is shown again.
    login->setTickInterval(5);
    m_panel->show();
    QTRY_VERIFY_WITH_TIMEOUT(calibrated(), WaitMs);
    // Exactly one command: a countdown that went on ticking after its end would add further ones.
    QCOMPARE(m_commands.commandLines(), QStringList { "ts_calibrate" });
    QVERIFY(!login->isCountdownRunning());
    QVERIFY(!login->countdownValue()->isVisible());
    // Running out and being stopped by the operator are separate states; this one is reserved for
    // a press.
    QVERIFY(!login->isCountdownStopped());
}

void tst_ConfigPanel::pressStopsCountdownForGood()
{
    storeLocalPassword(QStringLiteral("1"));
    makePanel();
    LoginPage *login = m_panel->loginPage();
    QVERIFY(login->isCountdownRunning());
    // The press lands on the panel's title, outside the log-in page, and still has to stop the
    // countdown.
    QTest::mousePress(m_panel->titleLabel(), Qt::LeftButton);
    QVERIFY(login->isCountdownStopped());
    QVERIFY(!login->isCountdownRunning());
    QVERIFY(!login->countdownValue()->isVisible());
    // With the tick at 5 ms, hiding and showing would restart a countdown that was merely paused.
    // All 21 ticks would take about 105 ms, so waiting 300 ms is enough to see a calibration.
    login->setTickInterval(5);
    m_panel->hide();
    m_panel->show();
    QTest::qWait(300);   // well beyond 21 ticks of 5 ms
    QVERIFY(!login->isCountdownRunning());
    QVERIFY(!calibrated());
}

void tst_ConfigPanel::passwordEditorsTakeDigitsOnly_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<int>("length");
    QTest::newRow("log-in page") << "login" << 40;
    QTest::newRow("download prompt") << "download" << 20;
}

void tst_ConfigPanel::passwordEditorsTakeDigitsOnly()
{
    QFETCH(QString, editor);
    QFETCH(int, length);

    storeLocalPassword(QStringLiteral("1"));
    makePanel();
    DownloadPasswordPage prompt;
    prompt.show();
    // The cast gives both branches the common type QLineEdit, which the conditional operator
    // needs.
    QLineEdit *edit = editor == QLatin1String("login") ? static_cast<QLineEdit *>(m_panel->loginPage()->passwordEdit())
                                                       : prompt.passwordEdit();
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    // Digits are mixed with letters, a hyphen and a space. The others are dropped one by one and
    // typing goes on, so 1, 2 and 3 remain in order.
    QTest::keyClicks(edit, QStringLiteral("a1b2-3 x"));
    QCOMPARE(edit->text(), QStringLiteral("123"));
    if (editor == QLatin1String("login"))
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("3/40"), WaitMs);   // length beside the editor
    edit->clear();
    // Sixty digits exceed both limits: the log-in page keeps the first 40 and the prompt the first
    // 20, and the rest is ignored.
    QTest::keyClicks(edit, QString(60, QLatin1Char('7')));
    QCOMPARE(edit->text(), QString(length, QLatin1Char('7')));
}

void tst_ConfigPanel::logonChecksStoredPassword_data()
{
    QTest::addColumn<QString>("stored");    // "default": no key (the built-in one); "change": set on the panel
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("right");

    QTest::newRow("the default") << "default" << "583920" << true;
    QTest::newRow("the default, wrong entry") << "default" << "583921" << false;
    QTest::newRow("clear value from the PC tool") << "4711" << "4711" << true;
    QTest::newRow("clear value, wrong entry") << "4711" << "471" << false;
    QTest::newRow("after a change") << "change" << "90817" << true;
    QTest::newRow("after a change, the old one") << "change" << "583920" << false;
}

void tst_ConfigPanel::logonChecksStoredPassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, entry);
    QFETCH(bool, right);

    // "change" stores the password the way the panel does, "default" writes nothing so that the
    // key stays absent, and other values go into the file in clear.
    if (stored == QLatin1String("change"))
        RuntimeSettings::setPassword("/password/local", QStringLiteral("90817"));
    else if (stored != QLatin1String("default"))
        storeLocalPassword(stored);
    makePanel();
    QVERIFY(!m_panel->isLogon());
    QTest::keyClicks(m_panel->loginPage()->passwordEdit(), entry);
    QTest::mouseClick(m_panel->loginPage()->loginButton(), Qt::LeftButton);
    QCOMPARE(m_panel->isLogon(), right);
    // The built-in password is changed before anything else.
    QCOMPARE(m_panel->currentPageId(), right ? (stored == QLatin1String("default") ? 3 : 1) : 0);
    if (!right)
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Password error!"), WaitMs);

    // Read after the attempt, because a successful log-on has to turn a clear value into a digest.
    // For a clear value with a wrong entry no claim is made about its form.
    const QString now = RuntimeSettings::getValue("/password/local").toString();
    if (right || stored == QLatin1String("change"))
        QVERIFY2(PasswordDigest::isStoredForm(now), "a password that logged on is kept as a digest");
    // Looks at the raw bytes of the file, not at one key, so the entry left in clear under another
    // key would be found too.
    const QByteArray ini = readFile(projectIni());
    if (right)
        QVERIFY2(!ini.contains(entry.toUtf8()), ini.constData());
    // The logger is detached and deleted first, so that the log is complete on disk before it is
    // searched. An entry must not appear there whether it was right or wrong.
    PanelAutostartMetaDate::setLogger(nullptr);
    m_logger.reset();
    QVERIFY2(!logText().contains(entry), qPrintable(logText()));
}

// Logged on with the built-in password, every way out leads back to its
// change: Back, the menu and leaving asked by id; once it is changed, Back
// reaches the menu.
void tst_ConfigPanel::firstUseChangeCannotBeLeft()
{
    // No password is stored in this test, so the built-in one applies and the log-on below leads
    // to the change page instead of the menu.
    makeLoader(false);
    makePanel();
    QTest::keyClicks(m_panel->loginPage()->passwordEdit(), QStringLiteral("583920"));
    QTest::mouseClick(m_panel->loginPage()->loginButton(), Qt::LeftButton);
    QCOMPARE(m_panel->currentPageId(), 3);
    QTest::mouseClick(m_panel->backButton(), Qt::LeftButton);
    QCOMPARE(m_panel->currentPageId(), 3);
    // Menu, Back, a negative id and another settings page: elsewhere 21 on the menu and -1 leave
    // the panel, here they must not even ask for a start, which the count of 0 confirms.
    for (int id : { 1, 21, -1, 4 })
        m_panel->slot_changePage(id);
    QCOMPARE(m_panel->currentPageId(), 3);
    QVERIFY(!m_panel->mainPanel()->isVisible());
    QCOMPARE(m_loader->startCount(), 0);

    // Found by type among the panel's children, since the panel offers no accessor used here. The
    // page must be on screen before its fields can be typed into.
    auto *page = m_panel->findChild<SecurityPage *>();
    QVERIFY(page && page->isVisible());
    // The page says why it cannot be left.
    QVERIFY(page->firstUseNote()->isVisible());
    QVERIFY(page->firstUseNote()->text().contains(QStringLiteral("factory password must be changed")));
    // It lies between the tabs and the fields, over none of them.
    QVERIFY(page->firstUseNote()->geometry().bottom() < page->oldEdit()->geometry().top());
    QVERIFY(page->firstUseNote()->geometry().top() > page->tabs()->button(0)->geometry().bottom());
    QTest::keyClicks(page->oldEdit(), QStringLiteral("583920"));
    QTest::keyClicks(page->newEdit(), QStringLiteral("4711"));
    QTest::keyClicks(page->confirmEdit(), QStringLiteral("4711"));
    QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    // The page goes back by itself a second after the change: to the menu now.
    QTRY_COMPARE_WITH_TIMEOUT(m_panel->currentPageId(), 1, WaitMs);
    // With the password changed, the same page is an ordinary one: the note is gone and it can be
    // left.
    m_panel->slot_changePage(3);
    QVERIFY(page->isVisible() && !page->firstUseNote()->isVisible());
    // Back returns from a page to the menu and leaves from the menu. Going there first makes the
    // one click below a leave, counted as the first start.
    m_panel->slot_changePage(1);
    QTest::mouseClick(m_panel->backButton(), Qt::LeftButton);
    QCOMPARE(m_loader->startCount(), 1);
}

// Defines main() with a QApplication. It needs the class declaration and nothing more, so test
// functions may follow it in the file.
QTEST_MAIN(tst_ConfigPanel)
// The menu offers what the model has: the network page only with Ethernet
// (never on 101 and 102), Wi-Fi only on a Wi-Fi model with its interface, the
// identity page until the panel has an identity, and the import and export
// page of a built-in controller on the models that have one.
void tst_ConfigPanel::menuFollowsTheModel_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("identity");
    // Whether the wlan0 folder exists beneath the test root. It counts only together with the
    // model: type 102 with it gets the Wi-Fi entry, type 2 with it does not, and type 104 without
    // it does not either.
    QTest::addColumn<bool>("wlan");
    QTest::addColumn<bool>("network");
    QTest::addColumn<bool>("flashTools");
    QTest::addColumn<bool>("wifi");
    // The id behind the Download entry, which is the page it opens: 6 in general, 18 on the model
    // with a built-in controller.
    QTest::addColumn<int>("downloadPage");
    QTest::newRow("Ethernet model, no identity") << 2 << false << false << true << true << false << 6;
    QTest::newRow("no Ethernet") << 1 << false << false << false << true << false << 6;
    QTest::newRow("101 never") << 101 << false << false << false << true << false << 6;
    QTest::newRow("102 with its interface") << 102 << false << true << false << true << true << 6;
    QTest::newRow("Wi-Fi model without interface") << 104 << false << false << true << true << false << 6;
    QTest::newRow("interface on a model without Wi-Fi") << 2 << false << true << true << true << false << 6;
    QTest::newRow("identity present") << 2 << true << false << true << false << false << 6;
    QTest::newRow("built-in controller") << 108 << false << false << true << true << false << 18;
}

void tst_ConfigPanel::menuFollowsTheModel()
{
    QFETCH(int, type);
    QFETCH(bool, identity);
    QFETCH(bool, wlan);
    if (identity) {
        // Both folders are made in the empty test root before the identity is written, and the
        // write has to report success, or the row would test a panel without identity.
        QVERIFY(m_root->makeDir(QStringLiteral("/etc")));
        QVERIFY(m_root->makeDir(QStringLiteral("/boot")));
        DeviceIdentify record;
        record.deviceType = quint8(type);
        QVERIFY(UtilsHelper::setDeviceIdentify(record));
    }
    if (wlan)
        QVERIFY(m_root->makeDir(QStringLiteral("/sys/class/net/wlan0")));
    const int before = HMIMetaInfo::deviceType();
    // The type is changed just around the constructor, where the menu picks its entries. It is put
    // back before the checks, which leave the function when they fail.
    HMIMetaInfo::setDeviceType(type);
    MainPanel menu;
    HMIMetaInfo::setDeviceType(before);
    QTEST(menu.button("NetWork") != nullptr, "network");
    QTEST(menu.button("FlashTools") != nullptr, "flashTools");
    QTEST(menu.button("WifiSetting") != nullptr, "wifi");
    QVERIFY(menu.button("Download"));
    // Compares with the row's column of that name. The button group's id is the page number, so a
    // wrong id would open a wrong page although the entry looks right.
    QTEST(menu.buttonGroup()->id(menu.button("Download")), "downloadPage");
    QVERIFY(!menu.button("Download")->isEnabled());   // until a disk is there
    // With a disk: page 6 and the built-in controller's 18 are both in this build.
    menu.setDownloadEnabled(true);
    QVERIFY(menu.button("Download")->isEnabled());
    QVERIFY(menu.button("Reboot") && menu.button("Reboot")->isEnabled());
}

void tst_ConfigPanel::identityWrittenLeavesTheMenu()
{
    storeLocalPassword(QString());
    makeLoader(false);
    makePanel();
    // The same menu object is looked at before and after the write, so the entry has to vanish
    // from the living menu and not just from a new one.
    MainPanel *menu = m_panel->mainPanel();
    QVERIFY(menu->button("FlashTools"));
    m_panel->slot_changePage(14);
    auto *page = m_panel->findChild<FlashToolsPage *>();
    QVERIFY(page && page->isVisible());
    // The operator closes the result box.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->hide();
    });
    closer.start(20);
    page->writeButton()->click();
    QVERIFY(!menu->button("FlashTools"));
    QVERIFY(menu->button("Reboot") && menu->button("AboutOpenSource"));
    // The page just used no longer has its menu entry, but Back from it must still reach the menu.
    m_panel->slot_changePage(21);
    QCOMPARE(m_panel->currentPageId(), 1);
}

// Every entry of the menu shows its whole picture and its whole label at each
// screen size the panel has, upright and turned.
void tst_ConfigPanel::menuLabelsAreWhole_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("rotation");
    // The size after turning: type 2 gives 800 x 480 with rotation 0 and 480 x 800 with rotation
    // 1.
    QTest::addColumn<QSize>("screen");
    QTest::newRow("800 x 480") << 2 << 0 << QSize(800, 480);
    QTest::newRow("800 x 480, turned") << 2 << 1 << QSize(480, 800);
    QTest::newRow("1024 x 600, sixteen entries") << 104 << 0 << QSize(1024, 600);
    QTest::newRow("1024 x 600, turned") << 104 << 3 << QSize(600, 1024);
    QTest::newRow("1024 x 768") << 9 << 0 << QSize(1024, 768);
    QTest::newRow("480 x 272") << 16 << 0 << QSize(480, 272);
    QTest::newRow("480 x 272, turned") << 16 << 1 << QSize(272, 480);
}

void tst_ConfigPanel::menuLabelsAreWhole()
{
    QFETCH(int, type);
    QFETCH(int, rotation);
    QFETCH(QSize, screen);
    const int typeBefore = HMIMetaInfo::deviceType();
    const int rotationBefore = HMIMetaInfo::rotateX();
    const QSize screenBefore = HMIMetaInfo::screenSize();
    const QFont fontBefore = QApplication::font();
    const QString styleBefore = qApp->style()->objectName();
    // Runs on every way out, a failed check included. The values are captured by copy, and the
    // panel below is declared later and so destroyed earlier, before its style and font change
    // back.
    const auto restore = qScopeGuard([=] {
        qApp->setStyleSheet(QString());
        qApp->setStyle(styleBefore);
        QApplication::setFont(fontBefore);
        HMIMetaInfo::setDeviceType(typeBefore);
        HMIMetaInfo::setRotateX(rotationBefore);
        HMIMetaInfo::setScreenSize(screenBefore);
    });
    // Model, rotation, size and look are set before the panel is built, so its layout starts from
    // them.
    HMIMetaInfo::setDeviceType(type);
    HMIMetaInfo::setRotateX(rotation);
    HMIMetaInfo::setScreenSize(HMIMetaInfo::screenSize(type));
    storeLocalPassword(QString());
    QVERIFY(useSupervisorLook(type));
    ConfigPanel panel;
    panel.resize(screen);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    MainPanel *menu = panel.mainPanel();
    QVERIFY(menu->isVisible());
    // A layout whose minimum is larger than the screen would push the window beyond the size asked
    // for; this catches that before the buttons are measured.
    QCOMPARE(panel.size(), screen);
    const QRect shownArea = panel.rect();
    int entries = 0;
    for (const MainPanel::Entry &entry : MainPanel::entries()) {
        // The table lists entries for all models, so one without a button on this model, or with a
        // hidden one, is passed over.
        QToolButton *button = menu->button(entry.text);
        if (!button || !button->isVisible())
            continue;
        ++entries;
        // A button's position is relative to its parent, so it is mapped to the panel before being
        // compared with the panel's area.
        const QRect onPanel(button->mapTo(&panel, QPoint(0, 0)), button->size());
        QVERIFY2(shownArea.contains(onPanel), entry.text);
        const QSize whole = button->sizeHint();
        QVERIFY2(button->height() >= whole.height(), entry.text);
        // The label's line lies under the icon, inside the button.
        const QFontMetrics metrics = button->fontMetrics();
        // Width and height are compared strictly, as a label exactly as wide as the button would
        // touch its edges.
        QVERIFY2(metrics.horizontalAdvance(button->text()) < button->width(), entry.text);
        QVERIFY2(button->iconSize().height() + metrics.height() < button->height(), entry.text);
    }
    // Keeps the loop from passing by finding no buttons.
    QVERIFY(entries >= 12);
}

void tst_ConfigPanel::pagesLieOnTheScreen_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("rotation");
    using namespace SettingsPages;
    const QVector<QPair<const char *, int>> pages {
        { "Time/TimeZone", DateTime }, { "Security", Security }, { "Black Light", BlackLight }, { "Buzzer", Buzzer },
        { "Restore", Restore },     { "Start Screen", StartScreen }, { "Language", Language },
        { "Screensaver", ScreenSaver }, { "FlashTools", FlashTools }, { "AboutOpenSource", AboutOpenSource },
        { "FaultSummary", FaultSummary },
    };
    // Two rows per page, upright and turned, which makes 22 rows from the 11 pages. addRow()
    // formats the name, so a failing row tells page and position.
    for (const auto &page : pages) {
        QTest::addRow("%s", page.first) << page.second << 0;
        QTest::addRow("%s, turned", page.first) << page.second << 1;
    }
}

// Every page of the panel lies on the 800 x 480 screen, upright and turned:
// the panel keeps its size and each widget of the page is inside it, or
// inside a scrolling area that is.
void tst_ConfigPanel::pagesLieOnTheScreen()
{
    QFETCH(int, page);
    QFETCH(int, rotation);
    const int rotationBefore = HMIMetaInfo::rotateX();
    const QFont fontBefore = QApplication::font();
    const QString styleBefore = qApp->style()->objectName();
    const auto restore = qScopeGuard([=] {
        qApp->setStyleSheet(QString());
        qApp->setStyle(styleBefore);
        QApplication::setFont(fontBefore);
        HMIMetaInfo::setRotateX(rotationBefore);
    });
    HMIMetaInfo::setRotateX(rotation);
    const QSize screen = rotation == 0 ? QSize(800, 480) : QSize(480, 800);
    storeLocalPassword(QString());
    QVERIFY(useSupervisorLook(HMIMetaInfo::deviceType()));
    makeLoader(false);
    // Built here and not with makePanel(), which would force 800 x 480 on the turned rows.
    m_panel = std::make_unique<ConfigPanel>();
    m_panel->resize(screen);
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    m_panel->slot_changePage(page);
    QCOMPARE(m_panel->currentPageId(), page);
    // Lets pending layout work finish; the geometry read below could otherwise be that of the
    // moment before the page was laid out.
    QApplication::processEvents();
    QCOMPARE(m_panel->size(), screen);
    const QRect area = m_panel->rect();
    int checked = 0;
    for (QWidget *widget : m_panel->findChildren<QWidget *>()) {
        // Widgets of the other pages are hidden and fall out here. Separate windows have positions
        // of their own and are not bound to the panel's area.
        if (!widget->isVisible() || widget->isWindow())
            continue;
        bool scrolled = false;
        // Climbs from the widget to the panel looking for the viewport name Qt gives its scrolling
        // areas. What lies inside one may reach beyond the screen, but the area and its viewport
        // have no such parent themselves and are still checked.
        for (QWidget *up = widget->parentWidget(); up && up != m_panel.get(); up = up->parentWidget())
            scrolled = scrolled || up->objectName() == QLatin1String("qt_scrollarea_viewport");
        if (scrolled)
            continue;
        const QRect onPanel(widget->mapTo(m_panel.get(), QPoint(0, 0)), widget->size());
        QVERIFY2(area.contains(onPanel), qPrintable(QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                                                        .arg(QLatin1String(widget->metaObject()->className()),
                                                             widget->objectName())
                                                        .arg(onPanel.x()).arg(onPanel.y()).arg(onPanel.width())
                                                        .arg(onPanel.height())));
        ++checked;
    }
    // Guards against a filter that skips nearly everything and so lets an empty page pass.
    QVERIFY(checked > 3);
}

#include "tst_ConfigPanel.moc"
