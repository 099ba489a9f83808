/*
 * Checks a layout that places fixed 36 by 36 buttons in rows and wraps them at the given width.
 * One helper fills the layout, and the tests then ask for heights, positions, items by index and
 * spacings. Spacings are passed as 6 where positions are computed by hand, or as -1 to have them
 * taken from the parent widget or the style. The widget owning the buttons exists before the
 * layout is filled, and it also deletes a layout installed on it.
 */
#include "FlowLayout.h"

#include <QPushButton>
#include <QStyle>
#include <QWidget>
#include <QtTest>

// The wrapping layout of tool rows: its height for a width, hidden widgets,
// out-of-range indexes and the spacing taken from the surroundings.
class tst_FlowLayout : public QObject
{
    Q_OBJECT

private slots:
    void heightForWidth_data();
    void heightForWidth();
    void hiddenWidgetGivesUpItsPlace();
    void outOfRangeGivesNothing();
    void unparentedSpacingIsTheStyles();
    void spacingFromTheParentWidget();
};

namespace {

QList<QPushButton *> addButtons(QWidget *owner, FlowLayout *layout, int count)
{
    QList<QPushButton *> buttons;
    for (int i = 0; i < count; ++i) {
        // The buttons get their parent here because the layout may not be installed on a widget
        // yet and then could not give them one.
        auto *button = new QPushButton(owner);
        button->setFixedSize(36, 36);
        layout->addWidget(button);
        buttons.append(button);
    }
    return buttons;
}

} // namespace

void tst_FlowLayout::heightForWidth_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("height");

    QTest::newRow("empty: its margins") << 0 << 80 << 7 << 14;
    // Two buttons take 36 + 6 + 36 = 78 of the 80 and the third wraps, so two rows and a gap make
    // 78 high as well.
    QTest::newRow("three on 80: two rows") << 3 << 80 << 0 << 78;
    QTest::newRow("three on 200: one row") << 3 << 200 << 0 << 36;
    // Margins of 4 leave 72 of the 80, too little for the 78 of two buttons: three rows, two gaps
    // and both margins make 128.
    QTest::newRow("with margins") << 3 << 80 << 4 << 36 + 6 + 36 + 4 + 4 + 36 + 6;
    // An item wider than the row still gets placed, one to a row, rather than wrapping without
    // end.
    QTest::newRow("wider than the row: alone on it") << 2 << 20 << 0 << 78;
}

void tst_FlowLayout::heightForWidth()
{
    QFETCH(int, buttons);
    QFETCH(int, width);
    QFETCH(int, margin);
    QFETCH(int, height);
    QWidget owner;
    auto *layout = new FlowLayout(margin, 6, 6);
    addButtons(&owner, layout, buttons);
    QVERIFY(layout->hasHeightForWidth());
    QCOMPARE(layout->expandingDirections(), Qt::Orientations());
    QCOMPARE(layout->heightForWidth(width), height);
    // Installed after measuring, which shows that heights need no parent widget; from here the
    // owner deletes the layout.
    owner.setLayout(layout);
}

void tst_FlowLayout::hiddenWidgetGivesUpItsPlace()
{
    QWidget owner;
    auto *layout = new FlowLayout(0, 6, 6);
    owner.setLayout(layout);
    const QList<QPushButton *> buttons = addButtons(&owner, layout, 3);
    owner.resize(200, 100);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The third button starts after two buttons and two gaps: 2 * (36 + 6) = 84. With the middle
    // one hidden, its gap goes too and the button moves to 42.
    QCOMPARE(buttons.at(2)->geometry(), QRect(84, 0, 36, 36));
    buttons.at(1)->hide();
    // Lays out at once instead of waiting for the event loop to handle the hide.
    layout->setGeometry(owner.rect());
    QCOMPARE(buttons.at(2)->geometry(), QRect(42, 0, 36, 36));
    QCOMPARE(layout->heightForWidth(80), 36);
}

void tst_FlowLayout::outOfRangeGivesNothing()
{
    QWidget owner;
    auto *layout = new FlowLayout(0, 6, 6);
    owner.setLayout(layout);
    addButtons(&owner, layout, 2);
    QCOMPARE(layout->count(), 2);
    QVERIFY(!layout->itemAt(-1));
    QVERIFY(!layout->itemAt(2));
    QVERIFY(!layout->takeAt(-1));
    QVERIFY(!layout->takeAt(2));
    QCOMPARE(layout->count(), 2);
    QLayoutItem *taken = layout->takeAt(0);
    QVERIFY(taken && taken->widget());
    QCOMPARE(layout->count(), 1);
    // takeAt() hands the item to the caller. Deleting it leaves the button alone, which belongs to
    // the owner.
    delete taken;
}

void tst_FlowLayout::unparentedSpacingIsTheStyles()
{
    QWidget owner;
    // On the stack and declared after the owner, so it goes first and the owner never deletes it.
    FlowLayout layout(0, -1, -1);
    QCOMPARE(layout.horizontalSpacing(), -1);
    QCOMPARE(layout.verticalSpacing(), -1);
    const QList<QPushButton *> buttons = addButtons(&owner, &layout, 2);
    // With no parent to ask, the gap comes from the style's spacing between two push buttons,
    // although the getters above still answer -1.
    const int space = owner.style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
    layout.setGeometry(QRect(0, 0, 200, 100));
    QCOMPARE(buttons.at(1)->geometry().x(), 36 + space);
    // Minimum size: the largest item and the margins.
    QCOMPARE(layout.minimumSize(), QSize(36, 36));
    QCOMPARE(layout.sizeHint(), layout.minimumSize());
}

void tst_FlowLayout::spacingFromTheParentWidget()
{
    QWidget owner;
    auto *layout = new FlowLayout(2, -1, -1);
    owner.setLayout(layout);
    QCOMPARE(layout->horizontalSpacing(), owner.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &owner));
    QCOMPARE(layout->verticalSpacing(), owner.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &owner));
    // An empty layout starts from a default QSize, -1 by -1, and adds its margins of 2 on both
    // sides, giving 3 by 3.
    QCOMPARE(layout->minimumSize(), QSize(-1 + 4, -1 + 4));
}

QTEST_MAIN(tst_FlowLayout)
#include "tst_FlowLayout.moc"
