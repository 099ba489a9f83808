#include "DemoWindowBed.h"
#include "MainWindow.h"
#include "PrinterBed.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QTimer>
#include <QtTest>

// The demo's "Logs" screen, reached from the index screen: its own "Print"
// button hands the tank log shown by the data-log view to the printer, its
// "Clear" asks first.
class tst_LogDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void printButtonPrintsTheTankLog();
};

void tst_LogDemoScreen::printButtonPrintsTheTankLog()
{
    DemoWindowBed bed;
    QVERIFY(bed.open(QStringLiteral(PANEL_DEMO_JSON)));
    MainWindow &window = bed.window();
    PrinterServer *printer = PrinterServer::instance();
    window.ActivateScreen(QStringLiteral("9"));
    QTRY_COMPARE(window.currentScreenId(), 9);
    bed.tap(9015);
    QTRY_COMPARE(window.currentScreenId(), 44);

    // Clear of the other keys and of the view, inside the panel.
    const QRectF print = window.itemById(4403)->sceneBoundingRect();
    QVERIFY(QRectF(0, 0, 800, 480).contains(print));
    for (int other : { 4401, 4402, 4404, 4405, 4411, 4499 })
        QVERIFY2(!window.itemById(other)->sceneBoundingRect().intersects(print), qPrintable(QString::number(other)));

    QVERIFY(printer->wait(10000));
    QVERIFY(printer->printKind() != PrinterServer::DataLog);
    {
        PrinterBed printerBed;
        QSignalSpy told(printer, &PrinterServer::printerStatusChanged);
        bed.tap(4403);
        QTRY_COMPARE(printer->printKind(), int(PrinterServer::DataLog));
        QVERIFY(printer->wait(10000));
        QCOMPARE(printer->dataLogRecord().dataLogId, 1);
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(0).at(0).value<PRINTER_STATUS>(), PRINTER_PRINTING);
    }

    // "Clear" empties the log only once the operator confirms: answered no here.
    bool asked = false;
    QTimer::singleShot(500, [&asked] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            asked = true;
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    bed.tap(4404);
    QTRY_VERIFY(asked);

    bed.tap(4499);
    QTRY_COMPARE(window.currentScreenId(), 9);
}

QTEST_MAIN(tst_LogDemoScreen)
#include "tst_LogDemoScreen.moc"
