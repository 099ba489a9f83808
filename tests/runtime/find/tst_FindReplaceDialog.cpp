/*
 * Drives a FindReplaceDialog through key and mouse events and compares what its three request
 * signals carry. A data row names the button, the search text, the boxes to click and the expected
 * result; the row's test opens a fresh dialog, fills it, attaches signal spies and presses the
 * button. The other test hides a filled dialog with Cancel and opens it again to see that its
 * state survived.
 */
#include "FindReplaceDialog.h"
#include "QSSCheckBox.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"

#include <QSignalSpy>
#include <QtTest>

// The find-and-replace dialog: each button's request carries both texts and
// the options (backward at first); Find follows the search text while
// Replace and Replace All always ask; Cancel hides, reopening keeps all.
class tst_FindReplaceDialog : public QObject
{
    Q_OBJECT

private slots:
    void requestsCarryTextsAndOptions_data();
    void requestsCarryTextsAndOptions();
    void reopeningKeepsTextsAndOptions();
};

void tst_FindReplaceDialog::requestsCarryTextsAndOptions_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<QList<bool>>("options");   // backward, case-sensitive, whole words
    QTest::newRow("find, as opened") << "find" << "G1" << QStringList{} << true << QList<bool>{ true, false, false };
    QTest::newRow("find, empty: disabled") << "find" << "" << QStringList{} << false << QList<bool>{};
    // A click toggles its box, and backward is on when the dialog opens, so naming it here turns
    // it off: the options become false, false, true.
    QTest::newRow("replace, forward and whole words")
        << "replace" << "G1" << QStringList{ "backward", "wholeWords" } << true << QList<bool>{ false, false, true };
    QTest::newRow("replace, empty text asks") << "replace" << "" << QStringList{} << true << QList<bool>{ true, false, false };
    QTest::newRow("replace all, case") << "replaceAll" << "G1" << QStringList{ "caseSensitive" } << true
                                       << QList<bool>{ true, true, false };
    QTest::newRow("replace all, empty text asks") << "replaceAll" << "" << QStringList{} << true
                                                  << QList<bool>{ true, false, false };
}

void tst_FindReplaceDialog::requestsCarryTextsAndOptions()
{
    QFETCH(QString, button);
    QFETCH(QString, findText);
    QFETCH(QStringList, ticked);
    QFETCH(bool, emitted);
    QFETCH(QList<bool>, options);
    FindReplaceDialog dialog;
    QCOMPARE(dialog.sizeHint(), QSize(360, 140));
    QCOMPARE(dialog.title(), QStringLiteral("Replace"));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    dialog.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.searchField(), findText);
    QTest::keyClicks(dialog.replaceField(), "G2");
    for (const QString &name : ticked)
        QTest::mouseClick(dialog.findChild<QSSCheckBox *>(name), Qt::LeftButton, {}, QPoint(4, 4));
    // The spies are attached after the typing and ticking, so they count what the button press
    // sends and nothing from the set-up.
    QSignalSpy finds(&dialog, &FindReplaceDialog::findNext);
    QSignalSpy replaces(&dialog, &FindReplaceDialog::replaceNext);
    QSignalSpy replaceAlls(&dialog, &FindReplaceDialog::replaceAll);
    auto *pressed = dialog.findChild<QSSPushButton *>(button);
    // One flag serves two checks: a button that must send nothing must also be disabled.
    QCOMPARE(pressed->isEnabled(), emitted);
    QTest::mouseClick(pressed, Qt::LeftButton);
    QSignalSpy &spy = button == "find" ? finds : button == "replace" ? replaces : replaceAlls;
    // Summing the three spies also shows that no other request went out beside the expected one.
    QCOMPARE(finds.size() + replaces.size() + replaceAlls.size(), emitted ? 1 : 0);
    // A disabled button leaves the spy empty, and first() on an empty list is not allowed.
    if (!emitted)
        return;
    QCOMPARE(spy.size(), 1);
    const QList<QVariant> request = spy.first();
    QCOMPARE(request.at(0).toString(), findText);
    // findNext has one text before its options and the two replace signals have two, so the
    // options sit at 1 to 3 or at 2 to 4.
    const int first = button == "find" ? 1 : 2;
    if (button != "find")
        QCOMPARE(request.at(1).toString(), QStringLiteral("G2"));
    QCOMPARE((QList<bool>{ request.at(first).toBool(), request.at(first + 1).toBool(), request.at(first + 2).toBool() }),
             options);
}

void tst_FindReplaceDialog::reopeningKeepsTextsAndOptions()
{
    FindReplaceDialog dialog;
    dialog.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(dialog.searchField(), "G1");
    QTest::keyClicks(dialog.replaceField(), "G2");
    dialog.findChild<QSSCheckBox *>("wholeWords")->setChecked(true);
    QTest::mouseClick(dialog.findChild<QSSPushButton *>("cancel"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    dialog.showAndFocus();
    QVERIFY(dialog.isVisible());
    // Comparing the selection checks two things: the text was kept, and showAndFocus() selected
    // it, so that typing replaces it.
    QCOMPARE(dialog.searchField()->selectedText(), QStringLiteral("G1"));
    QCOMPARE(dialog.replaceField()->text(), QStringLiteral("G2"));
    QVERIFY(dialog.findChild<QSSCheckBox *>("wholeWords")->isChecked());
    QVERIFY(dialog.findChild<QSSCheckBox *>("backward")->isChecked());
}

QTEST_MAIN(tst_FindReplaceDialog)
#include "tst_FindReplaceDialog.moc"
