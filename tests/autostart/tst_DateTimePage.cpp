// The clock page and its calendar wheels offscreen: the wheels' values,
// neighbours and layout, and what Apply changes on each tab (recorded
// commands, the project's runtime.ini, the board's zone and iot.ini).

#include "Calendar.h"
#include "CalendarAssistButton.h"
#include "CalendarButton.h"
#include "CalendarItem.h"
#include "DateTimePage.h"
#include "MessageDlg.h"
#include "HMIMetaInfo.h"
#include "PanelInstall.h"
#include "PanelRootDir.h"
#include "RecordingCommandRunner.h"
#include "RuntimeSettings.h"
#include "UtilsHelper.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <ctime>
#include <memory>

using Supervisor::Calendar;
using Supervisor::CalendarItem;

namespace {

// Texts of the four buttons around the middle one, read from two places before it to two after.
// Offset 0 is left out because it would be the middle button, so the order is the one the expected
// lists in neighboursWrap_data use.
QStringList neighbours(const CalendarItem *wheel)
{
    QStringList texts;
    for (int offset : { -2, -1, 1, 2 })
        texts << wheel->neighbour(offset)->text();
    return texts;
}

// Only this exact format parses. A text with an unpadded month or hour gives an invalid QDateTime,
// so the literals in the tests need their leading zeros.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// Qt Test runs init and cleanup around each test, and around each row where a _data slot supplies
// rows. The tests share process-wide state (HMIMetaInfo, RuntimeSettings, the CommandRunner
// instance, TZ), so whatever a test changes there has to be undone in cleanup or set again in
// init.
class tst_DateTimePage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void daysFollowMonth();
    void earliestMoment();
    void neighboursWrap_data();
    void neighboursWrap();
    void mouseWheel();
    void portraitTwoRows();
    void tabsByType_data();
    void tabsByType();
    void applyClock_data();
    void applyClock();
    void applyZone_data();
    void applyZone();
    void serverRefusedWithReason_data();
    void serverRefusedWithReason();
    void storedZoneSelected();
    void iotNtp();
    void ntpSettings();
    void languageChangeRefills();

private:
    std::unique_ptr<DateTimePage> showPage();
    QByteArray boardFile(const QString &path) const;

    // Declared before m_install, which is built on it: members are destroyed in reverse order, so
    // the root outlives the installation.
    std::unique_ptr<PanelRootDir> m_root;
    std::unique_ptr<PanelInstall> m_install;
    // Registered by address as the CommandRunner instance, so the commands a page issues are
    // recorded here and can be compared as text.
    RecordingCommandRunner m_runner;
};

// Fresh folders for every row keep a zone or server stored by one row from being found by the
// next. The settings and the project path are pointed at them before any page exists.
void tst_DateTimePage::init()
{
    m_root = std::make_unique<PanelRootDir>();
    m_install = std::make_unique<PanelInstall>(*m_root);
    RuntimeSettings::setSystemSettingsFolder(m_install->programFolder());
    HMIMetaInfo::setProjectPath(m_install->projectFolder());
    // The default for all tests: a type with the NTP settings tab and without the IoT tab. A test
    // that needs another type sets it before it builds the page.
    HMIMetaInfo::setDeviceType(2);
    m_runner.clear();
    CommandRunner::setInstance(&m_runner);
}

void tst_DateTimePage::cleanup()
{
    // The globals let go of the runner, the settings and the project before the folders they were
    // pointed at are reset.
    CommandRunner::setInstance(nullptr);
    RuntimeSettings::releaseSystemSettings();
    HMIMetaInfo::setClean();
    // Applying a zone puts it in force for this process.
    qunsetenv("TZ");
    ::tzset();
    m_install.reset();
    m_root.reset();
}

// The page is shown as well as built, since isVisible() on its children is true only inside a
// shown window. Stored values and the device type a test relies on are set before this call. The
// caller owns the page.
std::unique_ptr<DateTimePage> tst_DateTimePage::showPage()
{
    auto page = std::make_unique<DateTimePage>();
    page->show();
    return page;
}

QByteArray tst_DateTimePage::boardFile(const QString &path) const
{
    QFile file(m_root->filePath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// The day is cut to the length of the new month instead of running over into the next one. From 31
// January 2024 one month on gives 29 February (leap year), and one year back from there gives 28
// February 2023.
void tst_DateTimePage::daysFollowMonth()
{
    Calendar calendar;
    calendar.setCalendarDateTime(at("2024-01-31 10:20:30"));
    calendar.wheel(Calendar::Month)->neighbour(1)->click();
    QCOMPARE(calendar.calendarDateTime(), at("2024-02-29 10:20:30"));
    calendar.wheel(Calendar::Year)->neighbour(-1)->click();
    QCOMPARE(calendar.calendarDateTime(), at("2023-02-28 10:20:30"));
    // The date alone would not show whether the day wheel followed, so its range and the text of
    // its middle button are checked too.
    QCOMPARE(calendar.wheel(Calendar::Day)->maximum(), 28);
    QCOMPARE(calendar.wheel(Calendar::Day)->middleButton()->valueText(), QStringLiteral("28"));
}

// One second before the lower limit. The whole moment is raised to the start of 2010; raising only
// the year would leave 2010-12-31 23:59:59.
void tst_DateTimePage::earliestMoment()
{
    Calendar calendar;
    calendar.setCalendarDateTime(at("2009-12-31 23:59:59"));
    QCOMPARE(calendar.calendarDateTime(), at("2010-01-01 00:00:00"));
}

// Each row puts a wheel at or near an end of its range, so that some neighbours come from the
// other end. The texts carry no leading zeros.
void tst_DateTimePage::neighboursWrap_data()
{
    QTest::addColumn<int>("wheel");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("minute 0") << int(Calendar::Minute) << "2024-05-06 12:00:00" << QStringList{ "58", "59", "1", "2" };
    QTest::newRow("month 12") << int(Calendar::Month) << "2024-12-06 12:00:00" << QStringList{ "10", "11", "1", "2" };
    // The values before day 1 come from the shown month's own length: March has 31 days, so 31 and
    // 30 stand there, not February's 29 and 28.
    QTest::newRow("day 1 of March 2024") << int(Calendar::Day) << "2024-03-01 12:00:00"
                                         << QStringList{ "30", "31", "2", "3" };
    // The year wheel is a ring as well: below 2010 it continues with 2099.
    QTest::newRow("year 2010") << int(Calendar::Year) << "2010-06-01 12:00:00"
                               << QStringList{ "2098", "2099", "2011", "2012" };
}

void tst_DateTimePage::neighboursWrap()
{
    QFETCH(int, wheel);
    QFETCH(QString, shown);
    QFETCH(QStringList, expected);
    Calendar calendar;
    calendar.setCalendarDateTime(at(qPrintable(shown)));
    QCOMPARE(neighbours(calendar.wheel(Calendar::Wheel(wheel))), expected);
}

// Three notches from minute 58 give 59, 0 and 59 again, so the end of the range is crossed in both
// directions.
void tst_DateTimePage::mouseWheel()
{
    Calendar calendar;
    calendar.setCalendarDateTime(at("2024-05-06 12:58:00"));
    CalendarItem *minute = calendar.wheel(Calendar::Minute);
    // Attached after the start time is set, so that only values caused by turning are counted. The
    // steps across the end must each signal once too.
    QSignalSpy values(minute, &CalendarItem::sig_value);
    // The delta goes in as the angle, where 120 is one notch of a usual mouse. sendEvent delivers
    // before it returns, so the new value can be read at once.
    const auto turn = [minute](int delta) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(minute, &event);
    };
    turn(-120);   // one notch towards the user: one value on
    QCOMPARE(minute->wheelValue(), 59);
    turn(-120);   // past the maximum: on at the minimum
    QCOMPARE(minute->wheelValue(), 0);
    turn(120);
    QCOMPARE(minute->wheelValue(), 59);
    QCOMPARE(values.count(), 3);
}

// On a rotated screen the date wheels stand above the time wheels. The odd height of 685 is shared
// as 342 and 343, and the lower row starts at y = 342, so the rows meet without gap or overlap.
void tst_DateTimePage::portraitTwoRows()
{
    HMIMetaInfo::setScreenSize(QSize(800, 480));
    // Set before the calendar is built, which lays itself out for the current rotation.
    HMIMetaInfo::setRotateX(1);
    Calendar calendar;
    QCOMPARE(calendar.width(), 395);
    QCOMPARE(calendar.height(), 685);
    QCOMPARE(calendar.wheel(Calendar::Year)->geometry(), QRect(10, 0, 150, 342));
    QCOMPARE(calendar.wheel(Calendar::Day)->geometry(), QRect(275, 0, 95, 342));
    QCOMPARE(calendar.wheel(Calendar::Hour)->geometry(), QRect(10, 342, 150, 343));
    QCOMPARE(calendar.wheel(Calendar::Second)->geometry(), QRect(275, 342, 95, 343));
    HMIMetaInfo::setRotateX(0);
    // Here the calendar already exists when the rotation changes, and adjustLayout() brings it to
    // the new one. All wheels then share one row, with the second wheel ending at 580 + 95 = 675
    // of 685.
    calendar.adjustLayout();
    QCOMPARE(calendar.size(), QSize(685, Calendar::kLandscapeHeight));
    QCOMPARE(calendar.wheel(Calendar::Second)->geometry(), QRect(580, 0, 95, Calendar::kLandscapeHeight));
}

// The two tabs depend on the type independently of each other: 122 has both, 120 only the IoT one,
// 2 and 109 only the NTP settings.
void tst_DateTimePage::tabsByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("iotNtp");
    QTest::addColumn<bool>("ntpSettings");
    QTest::newRow("Ethernet panel") << 2 << false << true;
    QTest::newRow("IoT with Ethernet") << 122 << true << true;
    QTest::newRow("IoT without Ethernet") << 120 << true << false;
    QTest::newRow("type 109") << 109 << false << true;
}

void tst_DateTimePage::tabsByType()
{
    QFETCH(int, type);
    QFETCH(bool, iotNtp);
    QFETCH(bool, ntpSettings);
    HMIMetaInfo::setDeviceType(type);
    const auto page = showPage();
    QCOMPARE(page->tabButton(DateTimePage::IotNtpTab)->isVisible(), iotNtp);
    QCOMPARE(page->tabButton(DateTimePage::NtpSettingsTab)->isVisible(), ntpSettings);
    // The page opens on the clock tab. The zone box is hidden but already filled.
    QVERIFY(page->calendar()->isVisible());
    QVERIFY(!page->zoneBox()->isVisible());
    QCOMPARE(page->zoneBox()->count(), int(DateTimePage::kZoneCount));
}

void tst_DateTimePage::applyClock_data()
{
    // When a wheel is turned (-1: never) and how long Apply waits after that.
    QTest::addColumn<int>("turnAfterMs");
    QTest::addColumn<int>("applyAfterMs");
    QTest::newRow("a year on") << 0 << 0;
    // The wheels stand still: Apply a while later sets the running time,
    // never the one the page opened with.
    QTest::newRow("left open, untouched") << -1 << 1200;
    // The time the operator chose holds from the turn, not from the opening.
    QTest::newRow("turned a while after it opened") << 2500 << 0;
}

// The clock set to what the wheels show plus the time since they were set.
void tst_DateTimePage::applyClock()
{
    QFETCH(int, turnAfterMs);
    QFETCH(int, applyAfterMs);
    // Started before the page is built, so it can never show less than the time the page itself
    // has counted. That makes it usable as an upper bound.
    QElapsedTimer sinceSet;
    sinceSet.start();
    const auto page = showPage();
    QSignalSpy back(page.get(), &DateTimePage::goback);
    if (turnAfterMs >= 0) {
        if (turnAfterMs > 0)
            QTest::qWait(turnAfterMs);
        // Restarted at the turn, which tightens the bound: in the 2500 ms row a page still
        // counting from its opening would set the clock about 2.5 s too far ahead and fail.
        sinceSet.start();
        page->calendar()->setCalendarDateTime(at("2031-07-08 09:10:11"));
        page->calendar()->wheel(Calendar::Year)->neighbour(1)->click();
    }
    // In the untouched row this is the time the page opened with, and the set time is measured
    // against it.
    const QDateTime wheels = page->calendar()->calendarDateTime();
    if (turnAfterMs >= 0)
        QCOMPARE(wheels, at("2032-07-08 09:10:11"));
    if (applyAfterMs > 0)
        QTest::qWait(applyAfterMs);
    page->applyButton()->click();
    // Read after the click, so the bound also covers the time Apply itself takes.
    const qint64 setFor = sinceSet.elapsed();
    // The order matters: "hwclock -w" copies the system clock to the hardware clock, so it has to
    // come after "date -s" or the old time would be kept there.
    QCOMPARE(m_runner.commandLines().size(), 2);
    QCOMPARE(m_runner.commandLines().at(1), QStringLiteral("hwclock -w"));
    const QString line = m_runner.commandLines().at(0);
    QVERIFY2(line.startsWith(QStringLiteral("date -s ")), qPrintable(line));
    // The first 8 characters are "date -s " and the rest is the time.
    const QDateTime set = QDateTime::fromString(line.mid(8), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const qint64 ahead = wheels.msecsTo(set);
    // The command holds whole seconds, so the wait is rounded down for the lower bound: 1200 ms
    // asks for at least 1000 ms ahead, 0 ms for at least 0.
    QVERIFY2(ahead >= (applyAfterMs / 1000) * 1000 && ahead <= setFor, qPrintable(line));
    QCOMPARE(back.count(), 1);
}

// The entry is an index into the zone box, the zone the text expected in both files. The rows
// cover offsets east and west of UTC, one with half an hour, and each outcome of the restart
// question.
void tst_DateTimePage::applyZone_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<bool>("running");
    // What the restart question is answered ("": none asked).
    QTest::addColumn<QString>("answer");
    QTest::newRow("China, no runtime") << 27 << "UTC+08:00" << false << "";
    QTest::newRow("UTC again: nothing to restart") << 14 << "UTC" << true << "";
    QTest::newRow("Newfoundland, restarted") << 10 << "UTC-03:30" << true << "yes";
    QTest::newRow("China, restart declined") << 27 << "UTC+08:00" << true << "no";
}

void tst_DateTimePage::applyZone()
{
    QFETCH(int, entry);
    QFETCH(QString, zone);
    QFETCH(bool, running);
    QFETCH(QString, answer);
    const auto page = showPage();
    int restarts = 0;
    // Stands in for a real runtime: the first function says whether one runs, the second only
    // counts the restarts asked for. It has to be in place before Apply.
    page->setRuntimeControl([running] { return running; }, [&restarts] { ++restarts; });
    QSignalSpy back(page.get(), &DateTimePage::goback);
    page->tabButton(DateTimePage::ZoneTab)->click();
    QVERIFY(page->zoneBox()->isVisible());
    QVERIFY(!page->calendar()->isVisible());
    page->zoneBox()->setCurrentIndex(entry);
    page->applyButton()->click();
    // Opened after Apply, so it reads what the page has just written.
    QSettings ini(m_install->projectFolder() + QStringLiteral("/runtime.ini"), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("TimeZone")).toString(), zone);
    QCOMPARE(boardFile(QStringLiteral("/etc/timezone")), "export TZ='" + zone.toLatin1() + "'\n");
    QVERIFY(m_runner.commandLines().isEmpty());
    MessageDlg *box = page->messageBox();
    // The question comes only when a runtime is running and the zone differs. In the UTC row both
    // files are still written, but nothing is asked.
    QCOMPARE(box->isVisible(), !answer.isEmpty());
    if (!answer.isEmpty()) {
        QVERIFY2(box->text().contains(QStringLiteral("Restart PanelRuntime now?")), qPrintable(box->text()));
        // The page waits for the answer before it goes back. Both answers then lead back exactly
        // once, and only "yes" restarts.
        QCOMPARE(back.count(), 0);
        (answer == QLatin1String("yes") ? box->yesButton() : box->noButton())->click();
        QVERIFY(!box->isVisible());
    }
    QCOMPARE(restarts, answer == QLatin1String("yes") ? 1 : 0);
    QCOMPARE(back.count(), 1);
    // Shown again, the page picks the stored zone.
    page->hide();
    // Moves the choice away first, so that finding the entry again proves the lookup on showing
    // and not a leftover selection.
    page->zoneBox()->setCurrentIndex(0);
    page->show();
    QCOMPARE(page->zoneBox()->currentIndex(), entry);
}

void tst_DateTimePage::serverRefusedWithReason_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leaving");   // "enter", "apply" (clicked) or "tap" (the finger on Apply)
    QTest::newRow("a bare name at Enter") << "xyz" << "enter";
    QTest::newRow("an octet past 255 at Enter") << "300.1.1.1" << "enter";
    QTest::newRow("a bare name at Apply") << "xyz" << "apply";
    // The tap takes the focus from the field first: the refusal found then
    // must not let the same tap apply the server put back.
    QTest::newRow("a bare name, then a tap on Apply") << "xyz" << "tap";
}

// A text that is no time server is not replaced in silence: the box says
// why and which server stays; Apply stores nothing and stays on the page.
void tst_DateTimePage::serverRefusedWithReason()
{
    QFETCH(QString, typed);
    QFETCH(QString, leaving);
    // A valid server has to be stored first: it is the one put back into the field and named in
    // the box.
    QVERIFY(RuntimeSettings::setValue("NTP/ServerAdress", QStringLiteral("time.example.org")));
    const auto page = showPage();
    QSignalSpy back(page.get(), &DateTimePage::goback);
    page->tabButton(DateTimePage::NtpSettingsTab)->click();
    // Opens the server field for typing. The tick is also the change that Apply must not store, as
    // the check of NTP/Enable at the end shows.
    page->ntpEnableBox()->click();
    // Only a field that really has the focus can lose it to the tap, and that needs an active
    // window. The "apply" row uses click(), which moves no focus, so there Apply has to find the
    // bad text by itself.
    if (leaving == QLatin1String("tap")) {
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        page->serverEdit()->setFocus();
        QTRY_VERIFY(page->serverEdit()->hasFocus());
    }
    page->serverEdit()->setText(typed);
    if (leaving == QLatin1String("apply"))
        page->applyButton()->click();
    else if (leaving == QLatin1String("tap"))
        QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    else
        QTest::keyClick(page->serverEdit(), Qt::Key_Enter);
    QCOMPARE(page->serverEdit()->text(), QStringLiteral("time.example.org"));
    MessageDlg *box = page->messageBox();
    // The field is already restored at this point, while the box may open a little later, hence
    // the wait.
    QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 5000);
    QVERIFY2(box->text().contains(QLatin1Char('"') + typed + QStringLiteral("\" is not a time server."))
                 && box->text().contains(QStringLiteral("IPv4 address"))
                 && box->text().contains(QStringLiteral("The server stays time.example.org.")),
             qPrintable(box->text()));
    QCOMPARE(back.count(), 0);
    QCOMPARE(RuntimeSettings::getValue("NTP/Enable").toBool(), false);
    box->okButton()->click();
    QVERIFY(!box->isVisible());
}

void tst_DateTimePage::storedZoneSelected()
{
    // The stray spaces are intended: the stored text still has to match the "UTC+05:45" entry.
    QVERIFY(RuntimeSettings::setValue("TimeZone", QStringLiteral("UTC + 05:45 ")));
    auto page = showPage();
    QVERIFY(page->zoneBox()->currentText().startsWith(QStringLiteral("Nepal Standard Time")));
    // Outside the list: the choice stays.
    page->hide();
    QVERIFY(RuntimeSettings::setValue("TimeZone", QStringLiteral("UTC+05:40")));
    page->show();
    // 23 is the Nepal entry chosen before. An offset missing from the list does not reset the box.
    QCOMPARE(page->zoneBox()->currentIndex(), 23);
    // Text without parentheses or without "UTC" is no zone.
    page->slot_commitData(QStringLiteral("UTC+01:00"));
    page->slot_commitData(QStringLiteral("Somewhere ( GMT+1 )"));
    // Neither showing the page nor the two rejected texts has written a zone file.
    QCOMPARE(boardFile(QStringLiteral("/etc/timezone")), QByteArray("<none>"));
}

void tst_DateTimePage::iotNtp()
{
    HMIMetaInfo::setDeviceType(122);
    auto page = showPage();
    QVERIFY(page->iotNtpBox()->isChecked());   // no iot.ini anywhere
    page->tabButton(DateTimePage::IotNtpTab)->click();
    QVERIFY(page->iotNtpBox()->isVisible());
    page->iotNtpBox()->click();
    page->applyButton()->click();
    QSettings board(m_root->filePath(QStringLiteral("/etc/iot.ini")), QSettings::IniFormat);
    // A missing key would read as false too. The proof that the value was stored is the last
    // check, since without iot.ini the box comes up ticked.
    QCOMPARE(board.value(QStringLiteral("NTP")).toBool(), false);
    page->hide();
    page->show();
    QVERIFY(!page->iotNtpBox()->isChecked());
}

void tst_DateTimePage::ntpSettings()
{
    // An invalid stored server is not shown; the field falls back to its default address.
    QVERIFY(RuntimeSettings::setValue("NTP/ServerAdress", QStringLiteral("not a server!")));
    auto page = showPage();
    page->tabButton(DateTimePage::NtpSettingsTab)->click();
    QCOMPARE(page->serverEdit()->text(), QStringLiteral("192.168.1.100"));
    QVERIFY(!page->serverEdit()->isEnabled());
    page->ntpEnableBox()->click();
    QVERIFY(page->serverEdit()->isEnabled() && page->cycleBox()->isEnabled());
    QCOMPARE(page->cycleBox()->minimum(), 5);
    // A wrong text typed is replaced by the stored one at Enter.
    QVERIFY(RuntimeSettings::setValue("NTP/ServerAdress", QStringLiteral("time.example.org")));
    page->serverEdit()->setText(QStringLiteral("300.1.1.1"));
    QTest::keyClick(page->serverEdit(), Qt::Key_Enter);
    QCOMPARE(page->serverEdit()->text(), QStringLiteral("time.example.org"));
    page->serverEdit()->setText(QStringLiteral("127.0.0.1"));
    QTest::keyClick(page->serverEdit(), Qt::Key_Enter);
    QCOMPARE(page->serverEdit()->text(), QStringLiteral("127.0.0.1"));
    // Below the minimum of 5, so the spin box raises it and 5 is what Apply stores.
    page->cycleBox()->setValue(3);
    page->applyButton()->click();
    QCOMPARE(RuntimeSettings::getValue("NTP/Enable").toBool(), true);
    // Apply turns on NTP/Enable only; this second switch stays off.
    QCOMPARE(RuntimeSettings::getValue("NTP/RunTimeEnable").toBool(), false);
    QCOMPARE(RuntimeSettings::getValue("NTP/ServerAdress").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(RuntimeSettings::getValue("NTP/Cycle").toInt(), 5);
    QVERIFY(m_runner.commandLines().isEmpty());
}

// A language change fills the zone list anew. The selection returns to the first entry and not to
// the stored zone, and the count shows that the old entries were replaced, not added to.
void tst_DateTimePage::languageChangeRefills()
{
    QVERIFY(RuntimeSettings::setValue("TimeZone", QStringLiteral("UTC+08:00")));
    auto page = showPage();
    QCOMPARE(page->zoneBox()->currentIndex(), 27);
    QEvent change(QEvent::LanguageChange);
    // Sent straight to the page, so its handler runs without a translator being installed.
    QCoreApplication::sendEvent(page.get(), &change);
    QCOMPARE(page->zoneBox()->currentIndex(), 0);
    QCOMPARE(page->zoneBox()->count(), int(DateTimePage::kZoneCount));
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_DateTimePage)
#include "tst_DateTimePage.moc"
