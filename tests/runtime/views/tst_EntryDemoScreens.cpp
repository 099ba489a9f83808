/*
 * Builds the demo project, loads two of its screens and checks that they hold the expected numbers
 * and kinds of entry fields and views. Fields are graphics objects and are collected straight from
 * the scene, while the views are widgets looked up inside their proxies. The window is gone before
 * the objects shared by the symbolic fields are released.
 */
#include "AlarmQueryView.h"
#include "DateTimeField.h"
#include "DemoWindowBed.h"
#include "GraphicIOField.h"
#include "MainWindow.h"
#include "ScreenScene.h"
#include "StringIOField.h"
#include "SymbolicIOField.h"
#include "TagMonitorTableModel.h"
#include "TagMonitorView.h"

#include <QGraphicsProxyWidget>
#include <QtTest>

#include <memory>

// The demo's "Entry" and "Views" screens load with their items set up as described.
class tst_EntryDemoScreens : public QObject
{
    Q_OBJECT

private slots:
    void screensLoad();
};

namespace {

template <typename T>
QList<T *> itemsOf(ScreenScene *scene)
{
    // An item that is no graphics object gives a null pointer, which qobject_cast passes on as
    // null, so such items drop out here.
    QList<T *> found;
    for (QGraphicsItem *item : scene->items()) {
        if (auto *object = qobject_cast<T *>(item->toGraphicsObject()))
            found.append(object);
    }
    return found;
}

template <typename T>
T *widgetOf(ScreenScene *scene)
{
    for (QGraphicsItem *item : scene->items()) {
        // Tried in two ways: by item type, which fits a proxy that keeps the standard type, then
        // by meta object, which also fits a subclass with a type of its own.
        if (auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item)) {
            if (auto *widget = qobject_cast<T *>(proxy->widget()))
                return widget;
        }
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

void tst_EntryDemoScreens::screensLoad()
{
    {
        // The inner block ends the life of the bed and its window before releaseSharedObjects
        // below, so no field is left that could still use what is released.
        DemoWindowBed bed;
        QVERIFY(bed.build(QStringLiteral(PANEL_DEMO_JSON)));
        MainWindow &window = bed.window();
        window.loadScreens(60);
        window.loadScreens(61);
        ScreenScene *entry = window.loadedScene(60);
        ScreenScene *views = window.loadedScene(61);
        QVERIFY(entry && views);
        QCOMPARE(itemsOf<StringIOField>(entry).size(), 2);
        QCOMPARE(itemsOf<DateTimeField>(entry).size(), 2);
        QCOMPARE(itemsOf<GraphicIOField>(entry).size(), 1);
        const QList<SymbolicIOField *> lists = itemsOf<SymbolicIOField>(entry);
        QCOMPARE(lists.size(), 2);
        // The entries of both lists are pooled, so the check does not depend on which list the
        // scene returns first.
        QStringList texts;
        for (SymbolicIOField *list : lists)
            texts << list->entries();
        QVERIFY2(texts.contains(QStringLiteral("Heat")) && texts.contains(QStringLiteral("Bit 40")),
                 qPrintable(texts.join(',')));
        TagMonitorView *monitor = widgetOf<TagMonitorView>(views);
        QVERIFY(monitor);
        QCOMPARE(monitor->monitorModel()->rowCount(), 8);
        QVERIFY(widgetOf<AlarmQueryView>(views));
    }
    SymbolicIOField::releaseSharedObjects();
}

QTEST_MAIN(tst_EntryDemoScreens)
#include "tst_EntryDemoScreens.moc"
