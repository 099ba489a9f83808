#include "HMIMetaInfo.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "ProjectBuilder.h"
#include "RuntimeIni.h"
#include "ScreenView.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The demo's "Panel" screen, reached from the index screen: its buttons
// switch the language and the style sheet and keep the saver time.
class tst_PanelDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void buttonsSetThePanel();

private:
    void tap(MainWindow &window, int itemId);
};

void tst_PanelDemoScreen::tap(MainWindow &window, int itemId)
{
    QGraphicsItem *item = window.itemById(itemId);
    QVERIFY2(item, qPrintable(QString::number(itemId)));
    ScreenView *view = window.mainView();
    const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void tst_PanelDemoScreen::buttonsSetThePanel()
{
    PanelRootDir root;
    QVERIFY(root.isValid());
    QTemporaryDir project;
    ProjectBuilder builder;
    QString error;
    QVERIFY2(builder.buildFromFile(QStringLiteral(PANEL_DEMO_JSON), project.path(), &error), qPrintable(error));
    HMIMetaInfo::setProjectPath(project.path());
    MainWindow window(project.path(), "test", -1, false, true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.ActivateScreen(QStringLiteral("9"));
    QTRY_COMPARE(window.currentScreenId(), 9);
    tap(window, 9021);
    QTRY_COMPARE(window.currentScreenId(), 70);
    const auto ini = [&project](const char *key) { return RuntimeIni::open(project.path())->value(QLatin1String(key)); };

    tap(window, 7002);   // the next catalogue: Chinese after English
    QTRY_COMPARE(ini("StartLanguage").toString(), QStringLiteral("Chinese"));
    QTRY_COMPARE(window.itemById(7001)->toGraphicsObject()->property("text").toString(), QString::fromUtf8("面板设置"));
    tap(window, 7002);
    QTRY_COMPARE(ini("StartLanguage").toString(), QStringLiteral("English"));

    tap(window, 7003);   // Blue, Green, then no sheet
    QTRY_VERIFY(qApp->styleSheet().contains(QLatin1String("#dde8f5")));
    tap(window, 7003);
    QTRY_VERIFY(qApp->styleSheet().contains(QLatin1String("#e0f2e0")));
    tap(window, 7003);
    QTRY_VERIFY(qApp->styleSheet().isEmpty());

    tap(window, 7005);
    QTRY_COMPARE(ini("ScreenSaver/SCRWaitTime").toInt(), 1);
    tap(window, 7099);
    QTRY_COMPARE(window.currentScreenId(), 9);
}

QTEST_MAIN(tst_PanelDemoScreen)
#include "tst_PanelDemoScreen.moc"
