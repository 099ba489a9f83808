#include "HMIMetaInfo.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "PrinterServer.h"
#include "ProjectBuilder.h"
#include "ScreenView.h"

#include <QGraphicsItem>
#include <QTemporaryDir>
#include <QtTest>

// The demo's "Logs" screen, reached from the index screen: its own "Print"
// button hands the tank log shown by the data-log view to the printer.
class tst_LogDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void printButtonPrintsTheTankLog();

private:
    void tap(MainWindow &window, int itemId);
};

void tst_LogDemoScreen::tap(MainWindow &window, int itemId)
{
    QGraphicsItem *item = window.itemById(itemId);
    QVERIFY2(item, qPrintable(QString::number(itemId)));
    ScreenView *view = window.mainView();
    const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void tst_LogDemoScreen::printButtonPrintsTheTankLog()
{
    PanelRootDir root;
    QVERIFY(root.isValid());
    QTemporaryDir project;
    ProjectBuilder builder;
    QString error;
    QVERIFY2(builder.buildFromFile(QStringLiteral(PANEL_DEMO_JSON), project.path(), &error), qPrintable(error));
    HMIMetaInfo::setProjectPath(project.path());
    PrinterServer *printer = PrinterServer::instance();
    {
        MainWindow window(project.path(), "test", -1, false, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.ActivateScreen(QStringLiteral("9"));
        QTRY_COMPARE(window.currentScreenId(), 9);
        tap(window, 9015);
        QTRY_COMPARE(window.currentScreenId(), 44);

        // Clear of the other keys and of the view, inside the panel.
        const QRectF print = window.itemById(4403)->sceneBoundingRect();
        QVERIFY(QRectF(0, 0, 800, 480).contains(print));
        for (int other : { 4401, 4402, 4404, 4405, 4411, 4499 })
            QVERIFY2(!window.itemById(other)->sceneBoundingRect().intersects(print), qPrintable(QString::number(other)));

        QVERIFY(printer->wait(10000));
        QVERIFY(printer->printKind() != PrinterServer::DataLog);
        tap(window, 4403);
        QTRY_COMPARE(printer->printKind(), int(PrinterServer::DataLog));
        QVERIFY(printer->wait(10000));
        QCOMPARE(printer->dataLogRequest().logId, 1);

        tap(window, 4499);
        QTRY_COMPARE(window.currentScreenId(), 9);
    }
}

QTEST_MAIN(tst_LogDemoScreen)
#include "tst_LogDemoScreen.moc"
