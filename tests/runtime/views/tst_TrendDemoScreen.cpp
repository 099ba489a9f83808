/*
 * Checks the demo project's trend and curve screens at two depths. The first test builds the whole
 * project into a temporary folder, opens a main window on it and inspects the two trend views of
 * screen 42. The second needs no window: it writes only the settings section, reads it back and
 * looks up the tags polled for screen 41.
 */
#include "Chart.h"
#include "HMIMetaInfo.h"
#include "MainWindow.h"
#include "PanelRootDir.h"
#include "ProjectBuilder.h"
#include "ProjectSectionWriter.h"
#include "ProjectSettings.h"
#include "ScreenScene.h"
#include "TableItem.h"
#include "TrendView.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

// The demo's "Trends" screen loads with both views bound to their trends.
class tst_TrendDemoScreen : public QObject
{
    Q_OBJECT

private slots:
    void screenLoads();
    void curvesScreenPollsWhatItsCurvesRead();
};

void tst_TrendDemoScreen::screenLoads()
{
    PanelRootDir root;
    QVERIFY(root.isValid());
    QTemporaryDir project;
    ProjectBuilder builder;
    QString error;
    QVERIFY2(builder.buildFromFile(QStringLiteral(PANEL_DEMO_JSON), project.path(), &error), qPrintable(error));
    // Set before the window is made, so that code asking for the project path already finds this
    // build.
    HMIMetaInfo::setProjectPath(project.path());
    MainWindow window(project.path(), "test", -1, false, true);
    window.loadScreens(42);
    QVERIFY(window.loadedScene(42));
    TrendView *a = window.trendViewOf(4210);
    TrendView *b = window.trendViewOf(4220);
    QVERIFY(a && b);
    QCOMPARE(a->chart()->curves().size(), 3);
    QCOMPARE(b->chart()->curves().size(), 2);
    QCOMPARE(a->tableItem()->rowCount(), 3);
    // Rows count from 0, so this is the last of the three, as many as the chart has curves.
    QCOMPARE(a->tableItem()->cellText(2, 0), QStringLiteral("Ramp log"));
    QCOMPARE(b->xMode(), 1);
    QCOMPARE(b->xMax(), 100.0);
    QVERIFY(b->rulerPositionTagId() > 0);
    QVERIFY(b->visibleTagId() > 0);
    QCOMPARE(a->tableItem()->palette().color(QPalette::Base), QColor("#ffffff"));
}

// The "Curves" screen polls its XY curve's control tag (the array channel
// re-reads its array only once that tag has said so) and its channels' tags.
void tst_TrendDemoScreen::curvesScreenPollsWhatItsCurvesRead()
{
    QFile file(QStringLiteral(PANEL_DEMO_JSON));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject demo = QJsonDocument::fromJson(file.readAll()).object();
    QByteArray bytes;
    QString error;
    QVERIFY2(ProjectSectionWriter::buildSettings(demo, bytes, &error), qPrintable(error));
    ProjectSettings settings;
    QVERIFY(ProjectSettingsFile::read(bytes, &settings));
    // A screen without an entry gives an empty list, so the first tag checked below then fails and
    // names its number.
    const QList<int> polled = settings.screenTagIds.value(41);
    for (int tagId : { 34, 201, 203, 208, 209 })
        QVERIFY2(polled.contains(tagId), qPrintable(QString::number(tagId)));
}

QTEST_MAIN(tst_TrendDemoScreen)
#include "tst_TrendDemoScreen.moc"
