/*
 * Runs the settings pages as real widgets against a stand-alone panel folder tree, pressing their
 * buttons and then checking stored settings, board files, signals and dialogs. init() builds the
 * tree, points the global settings at it, and connects a local client to the channel server, whose
 * messages collect in m_messages. A test prepares settings or files first, because show() then
 * builds the page that reads them. Modal dialogs are answered by a ModalAcceptor that has to exist
 * before the click that opens them. cleanup() takes the shared state down again, so that the tests
 * do not depend on their order.
 */
#include "AboutProtocolPage.h"
#include "BlackLightPage.h"
#include "BuzzerPage.h"
#include "DeviceIdentify.h"
#include "FlashToolsPage.h"
#include "HMIMetaInfo.h"
#include "LanguagePage.h"
#include "ModalAcceptor.h"
#include "PanelAutostartMetaDate.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "PasswordDigest.h"
#include "PasswordLineEdit.h"
#include "PLCSetting.h"
#include "RecordingCommandRunner.h"
#include "RestorePage.h"
#include "RuntimeSettings.h"
#include "ScreensaverPage.h"
#include "SecurityPage.h"
#include "StartScreenPage.h"
#include "StreamVersion.h"
#include "SupervisorTranslations.h"
#include "TcpClient.h"
#include "TcpServer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QScrollBar>
#include <QTextEdit>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QDataStream>
#include <QPushButton>
#include <QSettings>
#include <QTranslator>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Upper limit in milliseconds for the waits on messages and delayed signals. The QTRY macros
// return as soon as their condition holds, so only a failing test takes this long.
constexpr int WaitMs = 5000;

// A file that cannot be opened reads as empty text, so a missing board file shows up as a failed
// comparison in the test itself.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// Keeps the bytes raw for comparing binary identity records. A missing file gives an empty array,
// which identityRead() expects DeviceIdentify::fromBytes() to refuse.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The settings pages on their own: what Apply stores and tells the runtime
// (a channel client plays it), what the display shows meanwhile.
class tst_SettingsPages : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before a test function and cleanup() after it, and does so again for
    // each data row, so a row starts with a new root and new settings.
    void init();
    void cleanup();
    // Qt Test pairs the functions by name: the one ending in _data fills the table, and its
    // partner then runs once per row, fetching the columns by their names.
    void passwordChange_data();
    void passwordChange();
    void emptyPasswordIsAskedFirst();
    void buzzerApply();
    void alarmBeepForbiddenByTheProject();
    void brightnessPreviewAndApply();
    void saverTimes();
    void restoreGivesTheZoneBackOnFailure_data();
    void restoreGivesTheZoneBackOnFailure();
    void startScreenOrder_data();
    void startScreenOrder();
    void languageChoice();
    void supervisorTextsInChinese_data();
    void supervisorTextsInChinese();
    void identityRead_data();
    void identityRead();
    void identityWrite_data();
    void identityWrite();
    void identityOnASmallScreen();
    void plcSettings_data();
    void plcSettings();
    void openSourceStatement();

private:
    // Turns a path as the panel knows it, such as /etc/timezone, into its place below m_root.
    QString board(const QString &path) const { return m_root->filePath(path); }
    void makeBoardFile(const QString &path);
    // Builds a page and hands it to m_page, which owns it. The page of an earlier show() is
    // deleted here, so pointers to it must not be used afterwards. Settings that the page is to
    // find have to be stored before the call.
    template <typename Page>
    Page *show()
    {
        auto *page = new Page;
        m_page.reset(page);
        page->resize(800, 400);
        page->show();
        return page;
    }

    // The root has to outlive m_install, which is built on it, and the socket and board files that
    // lie inside it. cleanup() therefore releases it last.
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    std::unique_ptr<TcpClient> m_runtime;
    std::unique_ptr<QWidget> m_page;
    // Name and payload of what the runtime client received, in order of arrival. It grows only
    // while events are processed, so tests wait for its size with QTRY instead of reading it
    // directly after a click.
    QList<QPair<QString, QByteArray>> m_messages;
};

// A QVERIFY that fails here makes Qt Test skip the test function itself, so a test never runs on a
// half-built panel.
void tst_SettingsPages::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    // Both board files start empty, so a value found in them later was written during the test.
    makeBoardFile(QStringLiteral("/sys/class/leds/beep/click_enable"));
    makeBoardFile(QStringLiteral("/sys/class/backlight/panel/brightness"));
    QVERIFY(m_root->makeDir(QStringLiteral("/tmp")));
    const QString socket = m_root->filePath(QStringLiteral("/tmp/channel"));
    // The server has to listen before the client is made, since the client connects to this same
    // socket path.
    QVERIFY2(TcpServer::instance()->listen(socket), qPrintable(TcpServer::instance()->errorString()));
    m_runtime = std::make_unique<TcpClient>(socket);
    connect(m_runtime.get(), &TcpClient::received, this,
            [this](const QString &name, const QByteArray &payload) { m_messages.append({ name, payload }); });
    // Waits until the server has taken the connection. A page that applied earlier would have no
    // client to tell.
    QTRY_VERIFY_WITH_TIMEOUT(TcpServer::instance()->hasClient(), WaitMs);
    // Drops messages left from the test before and those that came with connecting, so that tests
    // can expect a size of exactly 1 after Apply.
    m_messages.clear();
}

// The page goes first, while the settings and folders it works with still exist. The client goes
// before the server is reset, and the root goes last.
void tst_SettingsPages::cleanup()
{
    m_page.reset();
    m_runtime.reset();
    TcpServer::setClean();
    // passwordChange() installs a callback that refers to a counter on its own stack. It must be
    // gone before another test can trigger it.
    SecurityPage::setTransferPasswordsReload(nullptr);
    RuntimeSettings::releaseSystemSettings();
    HMIMetaInfo::setClean();
    m_install.reset();
    m_root.reset();
}

// Makes the parent folders and an empty file. A QVERIFY that fails here marks the test as failed
// but returns from this helper only.
void tst_SettingsPages::makeBoardFile(const QString &path)
{
    QVERIFY(m_root->makeDir(QFileInfo(path).path()));
    QFile file(board(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// The kind is both the id of the tab button and the argument of SecurityPage::settingKey(). The
// upload history row leaves the old password empty and still expects success.
void tst_SettingsPages::passwordChange_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("confirmed");
    QTest::addColumn<QString>("notice");

    QTest::newRow("local") << 0 << "583920" << "4711" << "4711" << "change Local successfully";
    QTest::newRow("upload history") << 3 << "" << "990417" << "990417" << "change Upload His. successfully";
    QTest::newRow("wrong old") << 0 << "111111" << "4711" << "4711" << "The old password is not correct";
    QTest::newRow("no match") << 0 << "583920" << "4711" << "4712" << "The password and confirm password do not match";
}

// The tab is chosen before typing, as the three fields serve whichever kind is selected. Apply
// sets the notice and the stored value at once, while goback follows later on success.
void tst_SettingsPages::passwordChange()
{
    QFETCH(int, kind);
    QFETCH(QString, old);
    QFETCH(QString, entered);
    QFETCH(QString, confirmed);
    QFETCH(QString, notice);
    int reloads = 0;
    SecurityPage::setTransferPasswordsReload([&reloads] { ++reloads; });
    auto *page = show<SecurityPage>();
    QSignalSpy back(page, &SecurityPage::goback);
    page->tabs()->button(kind)->click();
    QCOMPARE(page->passwordKind(), kind);
    QTest::keyClicks(page->oldEdit(), old);
    QTest::keyClicks(page->newEdit(), entered);
    QTest::keyClicks(page->confirmEdit(), confirmed);
    // Read before Apply, so that a refused change can be shown to have left the stored value
    // alone.
    const QString before = RuntimeSettings::getValue(SecurityPage::settingKey(kind)).toString();
    page->applyButton()->click();
    QCOMPARE(page->notice(), notice);
    // The expected notice decides the branch: the success texts start with "change", the refusals
    // with "The".
    const bool changed = notice.startsWith(QLatin1String("change"));
    const QString stored = RuntimeSettings::getValue(SecurityPage::settingKey(kind)).toString();
    QCOMPARE(reloads, changed ? 1 : 0);
    if (!changed) {
        QCOMPARE(stored, before);
        // A successful change emits goback with a delay. Checking straight away would prove
        // nothing, so the test gives a wrong goback time to arrive.
        QTest::qWait(1200);
        QCOMPARE(back.count(), 0);
        return;
    }
    // Kept as a digest, and the new one opens.
    // Six digits or more: a short password could turn up in the digest's text by chance.
    QVERIFY(PasswordDigest::isStoredForm(stored));
    QVERIFY(!stored.contains(entered));
    QVERIFY(RuntimeSettings::checkPassword(SecurityPage::settingKey(kind), entered));
    QVERIFY(page->newEdit()->text().isEmpty());
    // Still 0 directly after Apply and 1 a little later: the page stays open for a moment with its
    // notice before it asks to go back.
    QCOMPARE(back.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(back.count(), 1, WaitMs);
}

// Leaves the new and confirm fields empty, which opens a question instead of changing the password
// at once. The first round refuses it and the second accepts.
void tst_SettingsPages::emptyPasswordIsAskedFirst()
{
    auto *page = show<SecurityPage>();
    const auto apply = [page] {
        QTest::keyClicks(page->oldEdit(), QStringLiteral("583920"));
        page->applyButton()->click();
    };
    {
        // Lives in its own block so that it is gone before the accepting one is made, and seen()
        // counts the dialogs of this round only.
        ModalAcceptor refuse(ModalAcceptor::Reject);
        apply();
        QCOMPARE(refuse.seen().size(), 1);
    }
    QVERIFY(RuntimeSettings::checkPassword("/password/local", QStringLiteral("583920")));
    // keyClicks adds to the text a field already holds, so the first tab is selected again before
    // the old password is typed a second time.
    page->slot_changePWBtnClicked(0);
    {
        ModalAcceptor accept;
        apply();
        QCOMPARE(accept.seen().size(), 1);
    }
    // An emptied password is stored as an empty string and not as a digest, and the empty entry
    // then opens.
    QCOMPARE(RuntimeSettings::getValue("/password/local").toString(), QString());
    QVERIFY(RuntimeSettings::checkPassword("/password/local", QString()));
}

// Apply has three effects to check: the stored setting, the board's click_enable file, and one
// message that carries both switches.
void tst_SettingsPages::buzzerApply()
{
    auto *page = show<BuzzerPage>();
    QVERIFY(page->clickBox()->isChecked());   // the defaults: click beep on, alarm beep off
    QVERIFY(!page->alarmBox()->isChecked());
    page->alarmBox()->setChecked(true);
    QSignalSpy back(page, &BuzzerPage::goback);
    page->clickBox()->setChecked(false);
    page->applyButton()->click();
    QCOMPARE(back.count(), 1);
    QCOMPARE(RuntimeSettings::getValue("BeepWhenClicked").toBool(), false);
    QVERIFY(!HMIMetaInfo::beepClickEnabled());
    QCOMPARE(fileText(board("/sys/class/leds/beep/click_enable")), QStringLiteral("0"));
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, WaitMs);
    QCOMPARE(m_messages.first().first, QStringLiteral("beepClickEnabled"));
    // The payload holds two bools without names, click first and alarm second. Reader and writer
    // have to agree on this order and on the stream version.
    QDataStream in(m_messages.first().second);
    setProjectStreamVersion(in);
    // Both start as the opposite of what is expected, so a value left untouched by the read would
    // fail the test.
    bool click = true, alarm = false;
    in >> click >> alarm;
    QCOMPARE(click, false);
    QCOMPARE(alarm, true);
}

// BeepWhenAlarm alone decides whether the box can be used: with it off the box is disabled
// although BeepAutoStopWhenAlarm is on. Each value gets a new page, as show() replaces the first
// one.
void tst_SettingsPages::alarmBeepForbiddenByTheProject()
{
    RuntimeSettings::setValue("BeepWhenAlarm", false);
    RuntimeSettings::setValue("BeepAutoStopWhenAlarm", true);
    QVERIFY(!show<BuzzerPage>()->alarmBox()->isEnabled());
    RuntimeSettings::setValue("BeepWhenAlarm", true);
    QVERIFY(show<BuzzerPage>()->alarmBox()->isEnabled());
}

void tst_SettingsPages::brightnessPreviewAndApply()
{
    RuntimeSettings::setValue("BlackLight", 70);
    // Reads what the page wrote to the board. An empty file gives 0, which differs from the levels
    // expected below.
    const auto display = [this] { return fileText(board("/sys/class/backlight/panel/brightness")).toInt(); };
    auto *page = show<BlackLightPage>();
    QCOMPARE(page->slider()->value(), 70);
    // One press moves the slider by 10, from 70 to 80, and the display follows before anything is
    // stored.
    page->brighterButton()->click();
    QCOMPARE(page->slider()->value(), 80);
    QCOMPARE(display(), 80);
    // Six steps down from 80 would reach 20, but the slider stops at the lowest level, 30.
    for (int i = 0; i < 6; ++i)
        page->darkerButton()->click();
    QCOMPARE(page->slider()->value(), 30);
    page->slider()->setValue(20);   // below the lowest: snaps back
    QCOMPARE(page->slider()->value(), 30);
    QCOMPARE(display(), 30);
    // Back (the page hidden) puts the stored brightness back.
    page->hide();
    QCOMPARE(display(), 70);
    QCOMPARE(RuntimeSettings::getValue("BlackLight").toInt(), 70);
    // Shown again, the page starts from the stored 70, so one press gives 80. After Apply, hiding
    // must keep 80 where it brought back the old level before.
    page->show();
    page->brighterButton()->click();
    page->applyButton()->click();
    page->hide();
    QCOMPARE(RuntimeSettings::getValue("BlackLight").toInt(), 80);
    QCOMPARE(display(), 80);
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, WaitMs);
    QCOMPARE(m_messages.first().first, QStringLiteral("BlackLightChange"));
    QDataStream in(m_messages.first().second);
    setProjectStreamVersion(in);
    // Has to be a qint32, because QDataStream writes plain integers at a fixed width with no type
    // mark.
    qint32 level = 0;
    in >> level;
    QCOMPARE(level, 80);
}

void tst_SettingsPages::saverTimes()
{
    RuntimeSettings::setValue("ScreenSaver/SCRWaitTime", 4);
    RuntimeSettings::setValue("ScreenSaver/BLWaitTime", 9);
    auto *page = show<ScreensaverPage>();
    QCOMPARE(page->saverMinutesBox()->value(), 4);
    QCOMPARE(page->backlightMinutesBox()->value(), 9);
    // Number fields: the number keyboard opens for them.
    for (QSpinBox *box : { page->saverMinutesBox(), page->backlightMinutesBox() })
        QVERIFY(box->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    // The box limits its value, so 300 becomes 255, and 255 is also what Apply stores.
    page->saverMinutesBox()->setValue(300);
    QCOMPARE(page->saverMinutesBox()->value(), 255);
    // Zero is a valid time and is stored as such. As 9 was stored before, reading 0 afterwards
    // shows that Apply wrote it.
    page->backlightMinutesBox()->setValue(0);
    page->applyButton()->click();
    QCOMPARE(RuntimeSettings::getValue("ScreenSaver/SCRWaitTime").toInt(), 255);
    QCOMPARE(RuntimeSettings::getValue("ScreenSaver/BLWaitTime").toInt(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, WaitMs);
    QCOMPARE(m_messages.first().first, QStringLiteral("SaverChanged"));
}

// A successful restore leaves the zone at UTC. A failed one has to end with the zone that was set
// before, here UTC+8.
void tst_SettingsPages::restoreGivesTheZoneBackOnFailure_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("zone");   // in /etc/timezone afterwards

    QTest::newRow("restored") << 0 << "UTC";
    QTest::newRow("failed") << 1 << "UTC+8";
}

void tst_SettingsPages::restoreGivesTheZoneBackOnFailure()
{
    QFETCH(int, exitCode);
    QFETCH(QString, zone);
    // Takes the place of the real command runner, so the restore command and "date -s" are
    // recorded and not run on the machine that runs the test.
    RecordingCommandRunner commands;
    CommandRunner::setInstance(&commands);
    QVERIFY(m_root->makeDir(QStringLiteral("/etc")));
    RuntimeSettings::setValue("TimeZone", QStringLiteral("UTC+8"));
    auto *page = show<RestorePage>();
    QSignalSpy back(page, &RestorePage::goback);
    QSignalSpy restored(page, &RestorePage::restored);
    // The exit code is set after the page is shown, so it applies to the commands that the restore
    // button starts.
    commands.setResult(exitCode);
    page->restoreButton()->click();   // no download password: no prompt
    // Taken out before the local runner goes out of scope, since the global pointer would
    // otherwise outlive it.
    CommandRunner::setInstance(nullptr);
    // The two signals exclude each other: exit code 0 gives restored without goback, exit code 1
    // gives goback without restored.
    QCOMPARE(restored.count(), exitCode == 0 ? 1 : 0);
    QCOMPARE(back.count(), exitCode == 0 ? 0 : 1);
    // The quotes belong to the search: plain UTC would also be found inside 'UTC+8', while 'UTC'
    // with its closing quote is not.
    QVERIFY2(fileText(board("/etc/timezone")).contains(QStringLiteral("'%1'").arg(zone)),
             qPrintable(fileText(board("/etc/timezone"))));
    QVERIFY(commands.commandLines().filter(QStringLiteral("date -s")).size() >= 1);
}

// The chosen screen moves to the front, the others keep their order and repeats of the chosen one
// go. With A, C, B, C and index 1 the result is C, A, B. Without a list the index is -1 and one
// empty name is stored.
void tst_SettingsPages::startScreenOrder_data()
{
    QTest::addColumn<QStringList>("stored");   // empty: no setting
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("third of three") << QStringList{ "A", "B", "C" } << 2 << QStringList{ "C", "A", "B" };
    QTest::newRow("twice in the list") << QStringList{ "A", "C", "B", "C" } << 1 << QStringList{ "C", "A", "B" };
    QTest::newRow("the first again") << QStringList{ "A", "B" } << 0 << QStringList{ "A", "B" };
    QTest::newRow("no list") << QStringList() << -1 << QStringList{ "" };
}

void tst_SettingsPages::startScreenOrder()
{
    QFETCH(QStringList, stored);
    QFETCH(int, chosen);
    QFETCH(QStringList, order);
    if (!stored.isEmpty())
        RuntimeSettings::setValue("ScreenList", stored);
    auto *page = show<StartScreenPage>();
    QCOMPARE(page->screenBox()->count(), stored.size());
    // The first entry of the stored list is the start screen, so the box must open on it.
    if (!stored.isEmpty())
        QCOMPARE(page->screenBox()->currentText(), stored.first());
    page->screenBox()->setCurrentIndex(chosen);
    QSignalSpy back(page, &StartScreenPage::goback);
    page->applyButton()->click();
    QCOMPARE(back.count(), 1);
    QCOMPARE(RuntimeSettings::getValue("ScreenList").toStringList(), order);
    // The message is expected in the row that picks the first screen again too, where the order
    // does not change.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, WaitMs);
    QCOMPARE(m_messages.first().first, QStringLiteral("ScreenListChange"));
}

// Applying another language changes the current one, stores StartLanguage and emits
// languageChanged. Applying the one already in use only goes back.
void tst_SettingsPages::languageChoice()
{
    HMIMetaInfo::setCurrentI18n(QStringLiteral("fr_FR"));   // an old setting: shown as English
    auto *page = show<LanguagePage>();
    QVERIFY(page->button(QStringLiteral("en_US"))->isChecked());
    QSignalSpy changed(page, &LanguagePage::languageChanged);
    QSignalSpy back(page, &LanguagePage::goback);
    page->button(QStringLiteral("zh_TW"))->click();
    page->applyButton()->click();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), QStringLiteral("zh_TW"));
    QCOMPARE(HMIMetaInfo::currentI18n(), QStringLiteral("zh_TW"));
    QCOMPARE(RuntimeSettings::getValue("StartLanguage").toString(), QStringLiteral("zh_TW"));
    // The language in use again: nothing stored or told, back all the same.
    page->hide();
    page->show();
    QVERIFY(page->button(QStringLiteral("zh_TW"))->isChecked());
    page->applyButton()->click();
    // The spies count from the start of the test: languageChanged stays at 1 from the first Apply,
    // while goback rises from 1 to 2.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(back.count(), 2);
}

// Both rows expect the same characters, because these two words are written alike in simplified
// and traditional Chinese.
void tst_SettingsPages::supervisorTextsInChinese_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("security");
    QTest::addColumn<QString>("yes");

    QTest::newRow("zh_CN") << "zh_CN" << QString::fromUtf8("安全") << QString::fromUtf8("是");
    QTest::newRow("zh_TW") << "zh_TW" << QString::fromUtf8("安全") << QString::fromUtf8("是");
}

// translate() returns the English source when a text has no translation. Its first letter, such as
// B at 0x42, lies far below the 0x2E80 limit tested in the loop, so a missing entry fails and is
// printed.
void tst_SettingsPages::supervisorTextsInChinese()
{
    QFETCH(QString, language);
    QFETCH(QString, security);
    QFETCH(QString, yes);
    // Comes before load(), which reads the .qm file from the program's built-in resources.
    initSupervisorTranslations();
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/translations/%1.qm").arg(language)));
    QCoreApplication::installTranslator(&translator);
    auto *page = show<SecurityPage>();
    QCOMPARE(page->windowTitle(), security);
    QCOMPARE(QCoreApplication::translate("MainPanel", "Security"), security);
    QCOMPARE(QCoreApplication::translate("MessageDlg", "Yes"), yes);
    // Every text of the pages has its translation.
    for (const QString &text : { QCoreApplication::translate("BuzzerPage", "Beep for clicked"),
                                 QCoreApplication::translate("ScreensaverPage", "Enter screensaver time(m):"),
                                 QCoreApplication::translate("ConfigPanel", "Control Panel"),
                                 QCoreApplication::translate("LoginPage", "Login"),
                                 QCoreApplication::translate("FlashToolsPage", "read error !"),
                                 QCoreApplication::translate("PLCSetting", "Power drop behavior:"),
                                 QCoreApplication::translate("AboutProtocolPage", "file open error!") })
        QVERIFY2(text.at(0).unicode() > 0x2E80, qPrintable(text));
    // Removing the translator sends the page a language change event through the event queue, so
    // the English title appears only after events have run. That is why the next line waits.
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(page->windowTitle(), QStringLiteral("Security"));
}

// With a record in the store, its type ends up in the identity file: store 3 and file 2 give 3.
// Type 13 is copied too, but matches no model, so the notice is an error. KR5070T is what the box
// shows after a failed read.
void tst_SettingsPages::identityRead_data()
{
    QTest::addColumn<int>("storeType");   // -1: the board's store holds no record
    QTest::addColumn<int>("fileType");    // -1: no identity file
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("model");   // shown afterwards
    QTest::addColumn<int>("fileAfter");   // type in the identity file afterwards, -1: none

    QTest::newRow("from the store, file renewed") << 3 << 2 << "read ok !" << "KR5100E(1024x600)" << 3;
    QTest::newRow("store missing: the file") << -1 << 51 << "read ok !" << "KR5150P(1024x768)" << 51;
    QTest::newRow("type without a model") << 13 << 2 << "read error !" << "KR5070T(800x480)" << 13;
    QTest::newRow("nothing at all") << -1 << -1 << "read error !" << "KR5070T(800x480)" << -1;
}

void tst_SettingsPages::identityRead()
{
    QFETCH(int, storeType);
    QFETCH(int, fileType);
    QFETCH(QString, notice);
    QFETCH(QString, model);
    QFETCH(int, fileAfter);
    QVERIFY(m_root->makeDir(QStringLiteral("/etc")));
    QVERIFY(m_root->makeDir(QStringLiteral("/boot")));
    // Writes a record whose serial number follows from its type, so type 3 gives SN-3 and the test
    // can tell which source was read.
    const auto put = [this](const char *path, int type) {
        DeviceIdentify record;
        record.deviceType = quint8(type);
        record.serialNumber = "SN-" + QByteArray::number(type);
        record.iotKey = QByteArray(40, 'k');   // fills its field: no zero after it
        QFile file(board(QLatin1String(path)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(record.toBytes());
    };
    if (storeType >= 0)
        put("/boot/device.identif", storeType);
    if (fileType >= 0)
        put("/etc/device.identif", fileType);
    auto *page = show<FlashToolsPage>();
    // A mark in the form: a successful read replaces it, a failed read has to leave it standing.
    page->serialEdit()->setText(QStringLiteral("typed"));
    // Made before the click, because the page's message is modal and would hold up the test with
    // nobody to close it.
    ModalAcceptor accept;
    page->readButton()->click();
    QCOMPARE(accept.seen().size(), 1);
    QVERIFY2(accept.seen().first().texts.contains(notice), qPrintable(accept.seen().first().texts.join(QLatin1Char('|'))));
    QCOMPARE(page->typeBox()->currentText(), model);
    const bool ok = notice == QLatin1String("read ok !");
    QCOMPARE(page->serialEdit()->text(), ok ? QStringLiteral("SN-%1").arg(fileAfter) : QStringLiteral("typed"));
    QCOMPARE(page->keyEdit()->text(), ok ? QString(40, QLatin1Char('k')) : QString());
    // A read that fails keeps the identity the panel had.
    DeviceIdentify after;
    // fromBytes() doubles as the check for the file's presence: it must refuse the empty bytes of
    // a missing file and accept the record otherwise.
    QCOMPARE(DeviceIdentify::fromBytes(fileBytes(board("/etc/device.identif")), &after), fileAfter >= 0);
    if (fileAfter >= 0)
        QCOMPARE(int(after.deviceType), fileAfter);
}

// The second row gives 30 characters for a field of 24 and 19 for a field of 16, so the second
// text is kept as B-0123456789ABCD.
void tst_SettingsPages::identityWrite_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("bsn");
    QTest::addColumn<bool>("storeBlocked");   // a file where the store's folder belongs
    QTest::addColumn<QString>("notice");

    QTest::newRow("empty form") << "" << "" << false << "write ok !";
    QTest::newRow("texts cut at their fields") << QString(30, QLatin1Char('S')) << "B-0123456789ABCDEFG" << false << "write ok !";
    QTest::newRow("store not writable") << "S" << "" << true << "write error !";
}

void tst_SettingsPages::identityWrite()
{
    QFETCH(QString, serial);
    QFETCH(QString, bsn);
    QFETCH(bool, storeBlocked);
    QFETCH(QString, notice);
    // A plain file named /boot keeps the folder of that name from being made, so writing the store
    // fails without changing any access rights.
    if (storeBlocked) {
        QFile blocker(board("/boot"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    auto *page = show<FlashToolsPage>();
    QSignalSpy written(page, &FlashToolsPage::identityWritten);
    page->typeBox()->setCurrentIndex(page->typeBox()->findText(QStringLiteral("KR5150P(1024x768)")));
    page->serialEdit()->setText(serial);
    page->bsnEdit()->setText(bsn);
    ModalAcceptor accept;
    page->writeButton()->click();
    QCOMPARE(accept.seen().size(), 1);
    QVERIFY(accept.seen().first().texts.contains(notice));
    QCOMPARE(written.count(), storeBlocked ? 0 : 1);
    if (storeBlocked)
        return;
    // The record is built by hand and not with toBytes(), so the byte layout itself is tested:
    // type at 7, serial number from 8, bsn from 144, and zeros elsewhere.
    QByteArray expected(DeviceIdentify::kRecordBytes, '\0');
    expected[7] = char(51);
    // Replaces as many bytes as it inserts, 24 for the long text and 0 for an empty one, so the
    // record keeps its length and the later fields stay in place.
    expected.replace(8, qMin(serial.size(), 24), serial.toLatin1().left(24));
    expected.replace(144, qMin(bsn.size(), 16), bsn.toLatin1().left(16));
    // One write has to leave the same bytes in the board's store and in the identity file.
    QCOMPARE(fileBytes(board("/boot/device.identif")), expected);
    QCOMPARE(fileBytes(board("/etc/device.identif")), expected);
}

void tst_SettingsPages::identityOnASmallScreen()
{
    // No room for the module's fields: hidden, still read and written.
    HMIMetaInfo::setScreenSize(QSize(480, 272));
    QVERIFY(m_root->makeDir(QStringLiteral("/boot")));
    DeviceIdentify stored;
    stored.deviceType = 4;
    stored.iotKey = "secret-key";
    QFile store(board("/boot/device.identif"));
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write(stored.toBytes());
    // Closing flushes the record to disk before the page reads it through a file object of its
    // own.
    store.close();
    auto *page = show<FlashToolsPage>();
    QVERIFY(!page->iotGroup()->isVisible());
    ModalAcceptor accept;
    page->readButton()->click();
    // The hidden field is still filled by the read. The write below takes the key from the form,
    // so an empty field here would lose it.
    QCOMPARE(page->keyEdit()->text(), QStringLiteral("secret-key"));
    page->serialEdit()->setText(QStringLiteral("S-4"));
    page->writeButton()->click();
    // One acceptor answers both dialogs, first that of the read and then that of the write.
    QCOMPARE(accept.seen().size(), 2);
    DeviceIdentify written;
    QVERIFY(DeviceIdentify::fromBytes(fileBytes(board("/etc/device.identif")), &written));
    QCOMPARE(written.iotKey, QByteArray("secret-key"));
    QCOMPARE(written.serialNumber, QByteArray("S-4"));
    QCOMPARE(int(written.deviceType), 4);
}

// The start column is the state shown on opening, runStop the value after Apply, which is written
// as 0 or 1 whatever form the old one had.
void tst_SettingsPages::plcSettings_data()
{
    QTest::addColumn<QString>("stored");   // the file's lines; empty: no file
    QTest::addColumn<bool>("start");       // shown
    QTest::addColumn<int>("dropTime");
    QTest::addColumn<int>("dropBehavior");
    QTest::addColumn<QString>("tap");      // box tapped before Apply, or nothing
    QTest::addColumn<QString>("runStop");  // stored afterwards

    QTest::newRow("no file: stop") << "" << false << 0 << 0 << "" << "0";
    // The stored 10 counts as start and is written back as 1, so Apply also brings the value into
    // its plain form.
    QTest::newRow("10 reads as start") << "EnableRunStopConfig=10\nUPSDropTime=3\nUPSDropBehavior=1\n"
                                       << true << 3 << 1 << "" << "1";
    QTest::newRow("start chosen") << "EnableRunStopConfig=0\n" << false << 0 << 0 << "start" << "1";
    // Start is already on, so the tap turns it off and leaves both boxes clear. Apply saves that
    // state as 0, the same as stop.
    QTest::newRow("both cleared: stop") << "EnableRunStopConfig=1\n" << true << 0 << 0 << "start" << "0";
    // Text that is no number counts as 0, which gives stop and the first behavior. The drop time 7
    // lies beyond the list, so nothing is selected and -1 is what Apply stores.
    QTest::newRow("index past the list") << "EnableRunStopConfig=admin\nUPSDropTime=7\nUPSDropBehavior=x\n"
                                         << false << -1 << 0 << "" << "0";
}

void tst_SettingsPages::plcSettings()
{
    QFETCH(QString, stored);
    QFETCH(bool, start);
    QFETCH(int, dropTime);
    QFETCH(int, dropBehavior);
    QFETCH(QString, tap);
    QFETCH(QString, runStop);
    if (!stored.isEmpty()) {
        QVERIFY(m_root->makeDir(QStringLiteral("/opt/runtime")));
        QFile file(PLCSetting::configPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Adds a key that the page has no field for, to show that Apply changes its own entries
        // and keeps the rest of the file.
        file.write(stored.toLatin1() + "RunTimeOwn=kept\n");
    }
    auto *page = show<PLCSetting>();
    QCOMPARE(page->startBox()->isChecked(), start);
    QCOMPARE(page->stopBox()->isChecked(), !start);
    QCOMPARE(page->dropTimeBox()->currentIndex(), dropTime);
    QCOMPARE(page->dropBehaviorBox()->currentIndex(), dropBehavior);
    QVERIFY(!page->dropTimeBox()->isEnabled());
    // Clicks close to the left edge at half height, where the box's mark is. The middle of a wide
    // check box can lie beyond its text, where a click has no effect.
    if (tap == QLatin1String("start"))
        QTest::mouseClick(page->startBox(), Qt::LeftButton, {}, QPoint(8, page->startBox()->height() / 2));
    // Start and stop are not both on: tapping start clears stop if it was set, and clearing start
    // does not set stop by itself.
    if (!tap.isEmpty())
        QVERIFY(!page->stopBox()->isChecked());
    QSignalSpy back(page, &PLCSetting::goback);
    page->applyButton()->click();
    QCOMPARE(back.count(), 1);
    const QSettings file(PLCSetting::configPath(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("EnableRunStopConfig")).toString(), runStop);
    QCOMPARE(file.value(QStringLiteral("UPSDropTime")).toInt(), dropTime);
    QCOMPARE(file.value(QStringLiteral("UPSDropBehavior")).toInt(), dropBehavior);
    QCOMPARE(file.value(QStringLiteral("RunTimeOwn")).toString(), stored.isEmpty() ? QString() : QStringLiteral("kept"));
    // No temporary file may remain beside the configuration once Apply is done.
    QVERIFY(!QFile::exists(PLCSetting::configPath() + QStringLiteral(".tmp")));
}

// The page looks for its licence files in the current folder, so the test moves into a folder
// below the root and adds the files one at a time.
void tst_SettingsPages::openSourceStatement()
{
    const QString before = QDir::currentPath();
    QVERIFY(m_root->makeDir(QStringLiteral("/program")));
    QVERIFY(QDir::setCurrent(board("/program")));
    // Restores the folder on an early return from a failed QVERIFY as well, so the process does
    // not stay inside a root that cleanup() releases.
    auto back = qScopeGuard([before] { QDir::setCurrent(before); });
    auto *page = show<AboutProtocolPage>();
    QCOMPARE(page->textView()->toPlainText(), QStringLiteral("file open error!"));
    page->hide();
    QString licence;
    // 400 lines are far more than a page 400 pixels high can show, which gives the scroll bar the
    // range needed further down.
    for (int i = 0; i < 400; ++i)
        licence += QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE line %1\n").arg(i);
    QFile file(QStringLiteral("LICENSE.LGPL"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(licence.toUtf8());
    file.close();
    // Showing the page again makes it read the licence, which did not exist when the page was
    // first opened.
    page->show();
    QCOMPARE(page->shownText(), int(AboutProtocolPage::Licence));
    QCOMPARE(page->textView()->toPlainText().trimmed(), licence.trimmed());
    // The licence's own button again: the reader keeps the place.
    QScrollBar *bar = page->textView()->verticalScrollBar();
    // Without a range the place would be 0 before and after the click, and the comparison below
    // would prove nothing.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();
    page->licenceButton()->click();
    QCOMPARE(bar->value(), place);
    page->qtLinkButton()->click();
    QVERIFY(page->textView()->toPlainText().contains(QLatin1String("qtbase-opensource-src")));
    // LICENSE.LIBRARIES has not been written yet, so this button gives the error text although the
    // licence itself was readable.
    page->commercialLinkButton()->click();
    QCOMPARE(page->textView()->toPlainText(), QStringLiteral("file open error!"));
    // Leaves the libraries view, so that the next click on its button is a real change of text and
    // reads the file made in between.
    page->licenceButton()->click();
    QFile libraries(QStringLiteral("LICENSE.LIBRARIES"));
    QVERIFY(libraries.open(QIODevice::WriteOnly));
    libraries.write("==== libmodbus5 ====\nLicense: LGPL-2.1+\n");
    libraries.close();
    page->commercialLinkButton()->click();
    QVERIFY(page->textView()->toPlainText().contains(QLatin1String("libmodbus5")));
    // Opened again: the licence first.
    page->hide();
    page->show();
    // The libraries were shown last, so this proves that opening the page goes back to the licence
    // and does not keep the last choice.
    QCOMPARE(page->shownText(), int(AboutProtocolPage::Licence));
    QVERIFY(page->textView()->toPlainText().startsWith(QLatin1String("GNU LESSER")));
}

// Supplies a main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_SettingsPages)
#include "tst_SettingsPages.moc"
