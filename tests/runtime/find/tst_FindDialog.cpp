/*
 * Drives a real FindDialog through simulated keys and clicks, finding its buttons and check boxes
 * by object name. One test runs per data row and compares the arguments of the emitted findNext
 * signal with the expected options; the other hides and reopens a single dialog to see what it
 * keeps. Each test run builds its own dialog, so no option state passes between them.
 */
#include "FindDialog.h"
#include "QSSCheckBox.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"

#include <QSignalSpy>
#include <QtTest>

// The search dialog: Find follows the text, the request carries the
// options (backward at first), Cancel hides, reopening selects the text.
class tst_FindDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with the slot of the same name without _data, so the two must be renamed
    // together.
    void requestCarriesTheOptions_data();
    void requestCarriesTheOptions();
    void cancelHidesAndReopeningSelects();
};

void tst_FindDialog::requestCarriesTheOptions_data()
{
    QTest::addColumn<QStringList>("ticked");   // check boxes tapped
    QTest::addColumn<QList<bool>>("options");  // backward, case-sensitive, whole words
    QTest::newRow("as opened: backward") << QStringList{} << QList<bool>{ true, false, false };
    // A tap toggles: backward starts ticked, so tapping it gives false, while wholeWords goes from
    // false to true.
    QTest::newRow("forward, whole words") << QStringList{ "backward", "wholeWords" } << QList<bool>{ false, false, true };
    QTest::newRow("case-sensitive") << QStringList{ "caseSensitive" } << QList<bool>{ true, true, false };
}

void tst_FindDialog::requestCarriesTheOptions()
{
    QFETCH(QStringList, ticked);
    QFETCH(QList<bool>, options);
    FindDialog dialog;
    QCOMPARE(dialog.sizeHint(), QSize(360, 140));
    QCOMPARE(dialog.title(), QStringLiteral("Find"));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    dialog.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *find = dialog.findChild<QSSPushButton *>("find");
    QVERIFY(!find->isEnabled());
    QTest::keyClicks(dialog.searchField(), "Pump");
    QVERIFY(find->isEnabled());
    for (const QString &name : ticked)
        QTest::mouseClick(dialog.findChild<QSSCheckBox *>(name), Qt::LeftButton, {}, QPoint(4, 4));
    // The spy records only signals emitted after its construction, so it has to exist before the
    // click.
    QSignalSpy requests(&dialog, &FindDialog::findNext);
    QTest::mouseClick(find, Qt::LeftButton);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().at(0).toString(), QStringLiteral("Pump"));
    // Arguments 1 to 3 follow the order of the options column; the extra parentheses keep the
    // commas from splitting the macro's arguments.
    QCOMPARE((QList<bool>{ requests.first().at(1).toBool(), requests.first().at(2).toBool(),
                           requests.first().at(3).toBool() }),
             options);
    dialog.searchField()->clear();
    QVERIFY(!find->isEnabled());
}

void tst_FindDialog::cancelHidesAndReopeningSelects()
{
    FindDialog dialog;
    dialog.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.searchField(), "Valve");
    dialog.findChild<QSSCheckBox *>("caseSensitive")->setChecked(true);
    QTest::mouseClick(dialog.findChild<QSSPushButton *>("cancel"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    dialog.showAndFocus();
    QVERIFY(dialog.isVisible());
    // The text must survive hiding and come back fully selected, so that typing replaces it.
    QCOMPARE(dialog.searchField()->text(), QStringLiteral("Valve"));
    QCOMPARE(dialog.searchField()->selectedText(), QStringLiteral("Valve"));
    QVERIFY(dialog.findChild<QSSCheckBox *>("caseSensitive")->isChecked());
}

QTEST_MAIN(tst_FindDialog)
#include "tst_FindDialog.moc"
