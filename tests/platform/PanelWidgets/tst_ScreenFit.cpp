/*
 * Checks how windows are kept inside a panel's screen, first as plain geometry and then with real
 * windows. The data rows feed a window rectangle and a minimum size to one static call, always
 * against an 800x480 screen at the origin. The last test installs the helper on a panel and shows
 * a dialog that would hang over its edge.
 */
#include "ScreenFit.h"

#include <QDialog>
#include <QtTest>

// Windows a panel program shows stay on the panel's screen.
class tst_ScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void fitted_data();
    void fitted();
    void shownWindowsMovedInside();
};

void tst_ScreenFit::fitted_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");
    const QRect inside(100, 100, 300, 200);
    QTest::newRow("inside: untouched") << inside << QSize() << inside;
    // 650 + 300 = 950 passes the right edge at 800, so x becomes 800 - 300 = 500; y already fits
    // and stays 40.
    QTest::newRow("past the right edge") << QRect(650, 40, 300, 200) << QSize() << QRect(500, 40, 300, 200);
    QTest::newRow("below the screen") << QRect(450, 440, 395, 250) << QSize() << QRect(405, 230, 395, 250);
    QTest::newRow("left of and above it") << QRect(-30, -10, 100, 50) << QSize() << QRect(0, 0, 100, 50);
    // 700 shrinks to the screen's 480, still above the minimum of 300, and only y has to move.
    QTest::newRow("taller than the screen") << QRect(10, 100, 300, 700) << QSize(200, 300) << QRect(10, 0, 300, 480);
    // It can shrink to 850x500 at best, so 50 units stay past the right edge and 20 past the
    // bottom.
    QTest::newRow("larger than it can shrink: top-left kept inside")
        << QRect(600, 300, 900, 600) << QSize(850, 500) << QRect(0, 0, 850, 500);
}

void tst_ScreenFit::fitted()
{
    QFETCH(QRect, window);
    QFETCH(QSize, minimum);
    QFETCH(QRect, expected);
    QCOMPARE(ScreenFit::fitted(window, QRect(0, 0, 800, 480), minimum), expected);
}

void tst_ScreenFit::shownWindowsMovedInside()
{
    QWidget panel;
    panel.setGeometry(0, 0, 800, 480);
    ScreenFit::install(&panel);
    ScreenFit::install(&panel);   // once per panel
    QCOMPARE(panel.findChildren<ScreenFit *>().size(), 1);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QDialog dialog(&panel);
    dialog.setFixedSize(395, 240);
    dialog.move(600, 400);
    dialog.show();
    // The platform may place the panel anywhere, so the area is taken from where it really stands.
    const QRect area(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    QVERIFY2(area.contains(dialog.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(dialog.x()).arg(dialog.y())
                                                               .arg(dialog.width()).arg(dialog.height())));
}

QTEST_MAIN(tst_ScreenFit)
#include "tst_ScreenFit.moc"
