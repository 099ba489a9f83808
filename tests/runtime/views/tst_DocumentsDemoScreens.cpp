/*
 * Builds the demo project, loads two of its screens and checks that the widgets on them carry the
 * tags, list and pictures the demo describes. The widgets sit inside graphics proxies, so the test
 * digs them out of each scene by type and then compares their settings with fixed values and with
 * files in the built project.
 */
#include "DemoWindowBed.h"
#include "DiagramView.h"
#include "FileBrowserView.h"
#include "FlowView.h"
#include "HtmlView.h"
#include "MainWindow.h"
#include "ScreenScene.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QtTest>

// The demo's "Documents" and "Flow editor" screens load with their views
// bound as described, the documents and step pictures in the project.
class tst_DocumentsDemoScreens : public QObject
{
    Q_OBJECT

private slots:
    void screensLoad();
};

namespace {

// Returns the first widget of type T in the scene's item order, or null. Casting by meta object
// also finds subclasses of the proxy class, which a comparison of item types could miss.
template <typename T>
T *widgetOf(ScreenScene *scene)
{
    for (QGraphicsItem *item : scene->items()) {
        if (QGraphicsObject *object = item->toGraphicsObject()) {
            if (auto *proxy = qobject_cast<QGraphicsProxyWidget *>(object)) {
                if (auto *widget = qobject_cast<T *>(proxy->widget()))
                    return widget;
            }
        }
    }
    return nullptr;
}

} // namespace

void tst_DocumentsDemoScreens::screensLoad()
{
    DemoWindowBed bed;
    QVERIFY(bed.build(QStringLiteral(PANEL_DEMO_JSON)));
    MainWindow &window = bed.window();
    window.loadScreens(86);
    window.loadScreens(87);
    ScreenScene *documents = window.loadedScene(86);
    ScreenScene *flow = window.loadedScene(87);
    // widgetOf calls into the scene at once, so both pointers are checked before it is used.
    QVERIFY(documents && flow);
    FileBrowserView *browser = widgetOf<FileBrowserView>(documents);
    HtmlView *html = widgetOf<HtmlView>(documents);
    QVERIFY(browser && html);
    QCOMPARE(browser->tagId(), 1364);
    QCOMPARE(browser->fileTagId(), 1300);
    // The same tag as the browser's file tag, which is how a file picked there becomes the page
    // shown here.
    QCOMPARE(html->fileTagId(), 1300);
    QVERIFY(QFileInfo(bed.projectPath() + "/documents/manual.html").isFile());
    QVERIFY(QFileInfo(bed.projectPath() + "/documents/cleaning.html").isFile());
    FlowView *editor = widgetOf<FlowView>(flow);
    QVERIFY(editor);
    QCOMPARE(editor->graphListId(), 5010);
    const QList<QAbstractButton *> pictures = editor->pictureButtons()->buttons();
    QCOMPARE(pictures.size(), 5);
    // Ids 3 to 7 are the five buttons counted above; id 3 goes with step3.svg, both as a name and
    // as a file in the project.
    for (int id = 3; id <= 7; ++id) {
        QCOMPARE(editor->pictureName(id), QStringLiteral("step%1.svg").arg(id));
        QVERIFY(QFileInfo(bed.projectPath() + "/images/" + editor->pictureName(id)).isFile());
        QVERIFY(!editor->pictureButtons()->button(id)->icon().isNull());
    }
}

QTEST_MAIN(tst_DocumentsDemoScreens)
#include "tst_DocumentsDemoScreens.moc"
