#include "DemoWindowBed.h"
#include "HistoryCellItem.h"
#include "MainWindow.h"
#include "ReportCellItemBasic.h"
#include "ReportManage.h"
#include "ReportView.h"
#include "ScreenScene.h"
#include "SymbolicIOField.h"

#include <QtTest>

// The demo's "Reports" screen: the builder's template and cell nodes reach
// the report view through the screen loader, with the project's texts.
class tst_ReportDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void reportScreenLoads();
};

void tst_ReportDemoScreen::reportScreenLoads()
{
    {
        DemoWindowBed bed;
        QVERIFY(bed.build(QStringLiteral(PANEL_DEMO_JSON)));
        MainWindow &window = bed.window();
        window.loadScreens(40);
        ScreenScene *scene = window.loadedScene(40);
        QVERIFY(scene);
        ReportView *view = window.reportView(1);
        QVERIFY(view);
        QCOMPARE(view->scene(), scene);
        QVERIFY(view->hasGrid());
        ReportManage *report = view->reportManage();
        QCOMPARE(report->rowCount(), 5);
        QCOMPARE(report->columnCount(), 4);
        QCOMPARE(report->cells().size(), 18);
        view->changeLanguage();
        QCOMPARE(report->cellText(1, 0), QStringLiteral("Counter"));
        QCOMPARE(report->cellText(3, 2), QStringLiteral("Entry (hr 144)"));
        QVERIFY(report->cellAt(3, 3)->isEditable());
        // The expression cells subscribed to their tags.
        QList<int> tags;
        view->getTagIds(tags);
        QCOMPARE(tags, (QList<int> { 1, 2, 144 }));
        // 640 x 280 item over a 640 x 300 grid: the width at its own scale.
        QVERIFY(qAbs(view->horizontalScale() - 1.0) < 0.01);

        // The batch log's block: one area over group 3, titled from the
        // project's group record once a query asks for its statement.
        ReportView *batches = window.reportView(2);
        QVERIFY(batches);
        batches->changeLanguage();
        QCOMPARE(batches->reportManage()->historyCells().size(), 1);
        QCOMPARE(batches->pageButtons().size(), 3); // back, forward, pause
        const HistoryCellDefinition &area = batches->reportManage()->historyCells().first()->definition();
        QCOMPARE(int(area.groupNumber), 3);
        QCOMPARE(int(area.refreshInterval), 1);
        QCOMPARE(area.columns.size(), 4);
        QCOMPARE(area.columns.at(1).tagId, 145);
        QCOMPARE(batches->reportManage()->cellText(0, 1), QStringLiteral("Batch"));
        batches->queryHistoryReport(2, QStringLiteral("7"), QStringLiteral("2024-01-01 00:00:00"),
                                    QStringLiteral("2024-01-01 23:59:59"), 1, 145, 146);
        QCOMPARE(batches->historyHeader(), QStringLiteral(",-1,Batch,Ramp,Counter"));
        QVERIFY(batches->historySql().contains(QLatin1String("from GroupLog_3 where id > 0 and ##")));
    }
    SymbolicIOField::releaseSharedObjects();
}

QTEST_MAIN(tst_ReportDemoScreen)
#include "tst_ReportDemoScreen.moc"
