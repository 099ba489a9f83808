/*
 * Drives the date-time pickers from the outside and checks the numbers shown, the moments
 * returned, the pop-up's place and the signals sent. A typical test gives a CalendarLineEdit a
 * moment, opens the pop-up through slot_btnClicked() or a press, turns the columns of the pop-up's
 * calendar, then checks what OK or Cancel did to the edit. The pop-up is one object shared by the
 * edits and reached through CalendarLineEdit::sharedDialog(), so cleanup() releases it between
 * tests. Positions are compared in global screen coordinates.
 */
#include "Calendar.h"
#include "CalendarDialog.h"
#include "CalendarItem.h"
#include "CalendarLineEdit.h"
#include "HMIMetaInfo.h"
#include "QSSPushButton.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

// The touch date-time pickers: columns, the row of columns, the shared
// pop-up and the boxes that open it.
class tst_DateTimePickers : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void columnWrapsItsNeighbours();
    void wheelNotchWrapsTheValue();
    void monthFitsTheDays();
    void earlyMomentsOpenAtTheFirstYear();
    void popupStaysOnTheScreen();
    void popupStaysInThePanelWindow_data();
    void popupStaysInThePanelWindow();
    void cancelChangesNothing();
    void onlyTheOwnerTakesOk();
    void pressInsideKeepsThePopupOpen();
};

// Qt Test calls this after each test function, also after a failed one. The main widget is reset
// because popupStaysInThePanelWindow() registers a window that lives on its stack, and the pointer
// would otherwise outlive it.
void tst_DateTimePickers::cleanup()
{
    CalendarLineEdit::releaseSharedObjects();
    QVERIFY(!CalendarLineEdit::sharedDialog());
    HMIMetaInfo::setMainWidget(nullptr);
}

void tst_DateTimePickers::columnWrapsItsNeighbours()
{
    CalendarItem column;
    column.setRange(1, 12);
    QSignalSpy changed(&column, &CalendarItem::valueChanged);
    column.setValue(1);
    // The value sits in the middle of five numbers and the range closes into a ring: with 1 to 12
    // and value 1, the two before it are 11 and 12.
    QCOMPARE(column.shownNumbers(), QStringList({ "11", "12", "1", "2", "3" }));
    QCOMPARE(changed.size(), 1);
    // The second argument suppresses valueChanged but the numbers still move, so the count stays
    // at the 1 left by the first call.
    column.setValue(12, true);
    QCOMPARE(column.shownNumbers(), QStringList({ "10", "11", "12", "1", "2" }));
    QCOMPARE(changed.size(), 1);   // quiet
    // A tap on a neighbour takes its number.
    column.button(4)->click();
    // Buttons count from 0, so button(4) is the last of 10, 11, 12, 1, 2 and carries 2.
    QCOMPARE(column.value(), 2);
    QCOMPARE(changed.last().first().toInt(), 2);
}

void tst_DateTimePickers::wheelNotchWrapsTheValue()
{
    CalendarItem column;
    column.setRange(1, 12);
    column.setValue(1);
    QSignalSpy changed(&column, &CalendarItem::valueChanged);
    // An angle delta of 120 is one notch of a common mouse wheel, positive when turned away from
    // the user. It steps the value back by one, here from 1 round to 12.
    QWheelEvent notch(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&column, &notch);
    QCOMPARE(column.value(), 12);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(column.shownNumbers(), QStringList({ "10", "11", "12", "1", "2" }));
}

void tst_DateTimePickers::monthFitsTheDays()
{
    Calendar calendar(true, true);
    calendar.setDateTime(QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30)));
    QCOMPARE(calendar.column(Calendar::Day)->maximum(), 31);
    // The day has to follow its shrinking maximum: 31 January becomes 29 February in the leap year
    // 2024, then 28 once the year is 2023. The time of day stays as set.
    calendar.column(Calendar::Month)->setValue(2);
    QCOMPARE(calendar.column(Calendar::Day)->maximum(), 29);
    QCOMPARE(calendar.column(Calendar::Day)->value(), 29);
    QCOMPARE(calendar.dateTime(), QDateTime(QDate(2024, 2, 29), QTime(10, 20, 30)));
    calendar.column(Calendar::Year)->setValue(2023);
    QCOMPARE(calendar.column(Calendar::Day)->value(), 28);

    Calendar dateOnly(true, false);
    // Without the time part there is no hour column, column() gives null and the time reads back
    // as 00:00. Without the date part, as in timeOnly, the date reads back as 1 January 2010
    // whatever was set.
    QVERIFY(!dateOnly.column(Calendar::Hour));
    dateOnly.setDateTime(QDateTime(QDate(2030, 6, 1), QTime(8, 0)));
    QCOMPARE(dateOnly.dateTime(), QDateTime(QDate(2030, 6, 1), QTime(0, 0)));
    Calendar timeOnly(false, true);
    timeOnly.setDateTime(QDateTime(QDate(2030, 6, 1), QTime(8, 9, 10)));
    QCOMPARE(timeOnly.dateTime(), QDateTime(QDate(2010, 1, 1), QTime(8, 9, 10)));
}

void tst_DateTimePickers::earlyMomentsOpenAtTheFirstYear()
{
    CalendarLineEdit edit;
    edit.setDateTime(QDateTime(QDate(2005, 3, 4), QTime(5, 6, 7)));
    edit.show();
    edit.slot_btnClicked();
    CalendarDialog *dialog = CalendarLineEdit::sharedDialog();
    QVERIFY(dialog && dialog->isVisible());
    // The whole moment is replaced, not just its year: 4 March 2005 05:06:07 opens as 1 January
    // 2010 00:00:00.
    QCOMPARE(dialog->calendar()->dateTime(), QDateTime(QDate(2010, 1, 1), QTime(0, 0, 0)));
    dialog->slot_buttonCancel();
}

void tst_DateTimePickers::popupStaysOnTheScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    CalendarLineEdit edit;
    edit.resize(120, 30);
    // The field starts 130 pixels before the screen's last column, too little room for the pop-up,
    // which has to shift left. QRect::right() is left + width - 1, so the comparison below is
    // between the last columns of the two rectangles.
    edit.move(area.right() - 130, area.top() + 40);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.slot_btnClicked();
    CalendarDialog *dialog = CalendarLineEdit::sharedDialog();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->geometry().right(), area.right());
    QCOMPARE(dialog->geometry().top(), edit.mapToGlobal(QPoint(0, 0)).y() + edit.height() + 1);
    dialog->hide();
    // Near the bottom it moves up to end there.
    edit.move(area.left() + 10, area.bottom() - 40);
    // The window system may apply a move with a delay. The wait lets it arrive before the pop-up
    // takes its place from the field.
    QTest::qWait(10);
    edit.slot_btnClicked();
    QCOMPARE(dialog->geometry().bottom(), area.bottom());
    QCOMPARE(dialog->geometry().left(), edit.mapToGlobal(QPoint(0, 0)).x());
    dialog->hide();
}

void tst_DateTimePickers::popupStaysInThePanelWindow_data()
{
    QTest::addColumn<QPoint>("fieldPos");
    QTest::addColumn<bool>("atRight");
    QTest::addColumn<bool>("atBottom");
    // The panel's window: room on the screen right of and below it.
    const QSize panel(600, 360);
    // Fields are 120 by 30, so one at x = 600 - 130 = 470 ends 10 pixels before the right edge,
    // and one at y = 360 - 40 = 320 ends 10 above the bottom. The flags name the edge the pop-up
    // must then end on. The panel size has to match the window built in the test.
    QTest::newRow("left") << QPoint(10, 20) << false << false;
    QTest::newRow("right edge") << QPoint(panel.width() - 130, 20) << true << false;
    QTest::newRow("bottom") << QPoint(10, panel.height() - 40) << false << true;
    QTest::newRow("bottom right") << QPoint(panel.width() - 130, panel.height() - 40) << true << true;
}

void tst_DateTimePickers::popupStaysInThePanelWindow()
{
    QFETCH(QPoint, fieldPos);
    QFETCH(bool, atRight);
    QFETCH(bool, atBottom);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QWidget mainWindow;
    mainWindow.setGeometry(screen.left() + 100, screen.top() + 100, 600, 360);
    // The screen must reach at least 100 pixels past the panel on the right and below, or a pop-up
    // held back by the screen alone could pass for one held back by the panel.
    QVERIFY(screen.contains(mainWindow.geometry().adjusted(0, 0, 100, 100)));
    HMIMetaInfo::setMainWidget(&mainWindow);
    auto *edit = new CalendarLineEdit(&mainWindow);
    edit->setGeometry(QRect(fieldPos, QSize(120, 30)));
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    edit->slot_btnClicked();
    CalendarDialog *dialog = CalendarLineEdit::sharedDialog();
    QVERIFY(dialog && dialog->isVisible());
    const QRect panel = mainWindow.geometry();
    const QRect shown = dialog->geometry();
    QVERIFY2(panel.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y())
                                                   .arg(shown.width()).arg(shown.height())));
    const QPoint field = edit->mapToGlobal(QPoint(0, 0));
    if (atRight)
        QCOMPARE(shown.right(), panel.right());
    else
        QCOMPARE(shown.left(), field.x());
    if (atBottom)
        QCOMPARE(shown.bottom(), panel.bottom());
    else
        QCOMPARE(shown.top(), field.y() + edit->height() + 1);
    dialog->hide();
}

void tst_DateTimePickers::cancelChangesNothing()
{
    CalendarLineEdit edit;
    const QDateTime start(QDate(2026, 5, 6), QTime(7, 8, 9));
    edit.setDateTime(start);
    QSignalSpy changed(&edit, &CalendarLineEdit::alarmFilterTimeChanged);
    edit.show();
    edit.slot_btnClicked();
    CalendarDialog *dialog = CalendarLineEdit::sharedDialog();
    // The new year goes into the pop-up's calendar alone. After Cancel the edit must still hold
    // 2026, in its moment and its text, without having sent a signal.
    dialog->calendar()->column(Calendar::Year)->setValue(2030);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(edit.dateTime(), start);
    QCOMPARE(edit.text(), QStringLiteral("2026-05-06 07:08:09"));
    QCOMPARE(changed.size(), 0);
}

void tst_DateTimePickers::onlyTheOwnerTakesOk()
{
    QWidget host;
    auto *first = new CalendarLineEdit(&host);
    auto *second = new CalendarLineEdit(&host);
    second->move(0, 50);
    // Both edits start from the same moment, so a result that reached the wrong one would show as
    // a difference from it.
    const QDateTime start(QDate(2026, 5, 6), QTime(7, 8, 9));
    first->setDateTime(start);
    second->setDateTime(start);
    host.show();
    QSignalSpy firstChanged(first, &CalendarLineEdit::alarmFilterTimeChanged);
    QSignalSpy secondChanged(second, &CalendarLineEdit::alarmFilterTimeChanged);
    // A press anywhere on the box opens the pop-up.
    QTest::mousePress(second, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    CalendarDialog *dialog = CalendarLineEdit::sharedDialog();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->owner(), second);
    dialog->calendar()->column(Calendar::Year)->setValue(2031);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(second->dateTime(), QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    QCOMPARE(second->text(), QStringLiteral("2031-05-06 07:08:09"));
    QCOMPARE(secondChanged.size(), 1);
    QCOMPARE(first->dateTime(), start);
    QCOMPARE(firstChanged.size(), 0);
    QVERIFY(second->isReadOnly());
}

void tst_DateTimePickers::pressInsideKeepsThePopupOpen()
{
    CalendarLineEdit edit;
    edit.show();
    edit.slot_btnClicked();
    CalendarDialog *dialog = CalendarLineEdit::sharedDialog();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // The click goes to the pop-up widget itself, 3 pixels in from its lower left corner, rather
    // than to one of its buttons.
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(3, dialog->height() - 3));
    QVERIFY(dialog->isVisible());
    dialog->hide();
}

QTEST_MAIN(tst_DateTimePickers)
#include "tst_DateTimePickers.moc"
