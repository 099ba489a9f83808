// The demo's "Print" screen, reached from "More 2": its keys and fields lie
// on the panel, clear of each other, and the printing functions they name
// exist (an event naming one this runtime lacked would show a notice).
#include "DemoWindowBed.h"
#include "MainWindow.h"

#include <QDir>
#include <QGraphicsItem>
#include <QtTest>

class tst_PrintDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void screenReachedAndLaidOut();
};

void tst_PrintDemoScreen::screenReachedAndLaidOut()
{
    DemoWindowBed bed;
    QVERIFY(bed.open(QStringLiteral(PANEL_DEMO_JSON)));
    MainWindow &window = bed.window();
    window.ActivateScreen(QStringLiteral("10"));
    QTRY_COMPARE(window.currentScreenId(), 10);
    bed.tap(10184);
    QTRY_COMPARE(window.currentScreenId(), 84);

    const QList<int> items { 84002, 84003, 84004, 84011, 84012, 84013, 84021, 84022, 84023, 84099 };
    for (int a : items) {
        const QRectF box = window.itemById(a)->sceneBoundingRect();
        QVERIFY2(QRectF(0, 0, 800, 480).contains(box), qPrintable(QString::number(a)));
        for (int b : items) {
            if (a < b)
                QVERIFY2(!window.itemById(b)->sceneBoundingRect().intersects(box), qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
        }
    }
    for (const char *slot : { "PrintScreen(QString)", "PrintBitMap(QString)", "JS_PrintText(QScriptValue,int,int)" })
        QVERIFY2(window.metaObject()->indexOfSlot(slot) >= 0, slot);

    QDir().mkpath(QStringLiteral(PANEL_SCREENSHOT_DIR));
    window.grab().save(QStringLiteral(PANEL_SCREENSHOT_DIR "/demo_print_screen.png"));
    bed.tap(84099);
    QTRY_COMPARE(window.currentScreenId(), 10);
}

QTEST_MAIN(tst_PrintDemoScreen)
#include "tst_PrintDemoScreen.moc"
