#include "DemoWindowBed.h"
#include "MainWindow.h"
#include "RuntimeIni.h"

#include <QApplication>
#include <QGraphicsObject>
#include <QtTest>

// The demo's "Panel" screen, reached from the index screen: its buttons
// switch the language and the style sheet and keep the saver time.
class tst_PanelDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void buttonsSetThePanel();
};

void tst_PanelDemoScreen::buttonsSetThePanel()
{
    DemoWindowBed bed;
    QVERIFY(bed.open(QStringLiteral(PANEL_DEMO_JSON)));
    MainWindow &window = bed.window();
    window.ActivateScreen(QStringLiteral("9"));
    QTRY_COMPARE(window.currentScreenId(), 9);
    bed.tap(9021);
    QTRY_COMPARE(window.currentScreenId(), 70);
    const auto ini = [&bed](const char *key) { return RuntimeIni::open(bed.projectPath())->value(QLatin1String(key)); };

    bed.tap(7002);   // the next catalogue: Chinese after English
    QTRY_COMPARE(ini("StartLanguage").toString(), QStringLiteral("Chinese"));
    QTRY_COMPARE(window.itemById(7001)->toGraphicsObject()->property("text").toString(), QString::fromUtf8("面板设置"));
    bed.tap(7002);
    QTRY_COMPARE(ini("StartLanguage").toString(), QStringLiteral("English"));

    bed.tap(7003);   // Blue, Green, then no sheet
    QTRY_VERIFY(qApp->styleSheet().contains(QLatin1String("#dde8f5")));
    bed.tap(7003);
    QTRY_VERIFY(qApp->styleSheet().contains(QLatin1String("#e0f2e0")));
    bed.tap(7003);
    QTRY_VERIFY(qApp->styleSheet().isEmpty());

    bed.tap(7005);
    QTRY_COMPARE(ini("ScreenSaver/SCRWaitTime").toInt(), 1);
    bed.tap(7099);
    QTRY_COMPARE(window.currentScreenId(), 9);
}

QTEST_MAIN(tst_PanelDemoScreen)
#include "tst_PanelDemoScreen.moc"
