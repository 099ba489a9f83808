/*
 * Sends key presses to a view on a ScreenScene and checks which item holds the focus at the end. A
 * data row gives a layout, a start item, a key sequence and a default item id; the test body
 * builds the items from the text, waits for an active window, sets the start focus, sends the keys
 * and looks up the focused item's name. The focus is compared once, after the last key. Scene and
 * view are locals, so no state passes between rows.
 */
#include "ScreenScene.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// A focusable box, as an item that takes the focus sees the keys.
class Box : public QGraphicsObject
{
public:
    explicit Box(const QSizeF &size)
        : m_size(size)
    {
        // Qt ignores setFocus() on an item without this flag.
        setFlag(ItemIsFocusable);
    }
    // The rectangle starts at the local origin, so setPos() with the spec's x and y puts the box
    // on the spec's scene rectangle.
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    QSizeF m_size;
};

} // namespace

// Focus moves by keys in a screen, one table of layouts and keys.
class tst_ScreenFocus : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
};

void tst_ScreenFocus::keys_data()
{
    // Items "name:x,y,w,h[:z][:id]"; the first named in `start` has the focus;
    // keys: R L U D (arrows), SR (Shift+Right), T, BT, E (Enter), x.
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("defaultId");
    QTest::addColumn<QString>("focused");

    // A covers y 100 to 150 and C y 110 to 160, so they overlap although C starts 750 px further
    // right; D is only 50 px away on both axes but shares no row with A.
    const QStringList spread = {"A:100,100,50,50", "C:900,110,50,50", "D:200,200,50,50"};
    QTest::newRow("overlap beats a closer diagonal") << spread << "A" << QStringList{"R"} << -1 << "C";
    QTest::newRow("closest diagonal") << QStringList{"A:100,100,50,50", "D:200,200,50,50", "F:300,400,50,50"} << "A"
                                      << QStringList{"R"} << -1 << "D";
    // G starts 850 px right of and below A's far corner; in the next row the gap is 450 px each
    // way, about 636 px in a straight line.
    QTest::newRow("nothing beyond 800 px") << QStringList{"A:100,100,50,50", "G:1000,1000,50,50"} << "A"
                                           << QStringList{"R"} << -1 << "A";
    QTest::newRow("diagonal within 800 px") << QStringList{"A:100,100,50,50", "G:600,600,50,50"} << "A"
                                            << QStringList{"R"} << -1 << "G";
    // Up goes to item U, Down returns to A straight below it, and Left ends on item L.
    QTest::newRow("up and left") << QStringList{"A:300,300,50,50", "U:300,100,50,50", "L:100,300,50,50"} << "A"
                                 << QStringList{"U", "D", "L"} << -1 << "L";
    QTest::newRow("Shift+arrow moves nothing") << spread << "A" << QStringList{"SR"} << -1 << "A";
    QTest::newRow("Tab wraps with one item") << QStringList{"A:100,100,50,50"} << "A" << QStringList{"T", "T"} << -1
                                             << "A";
    QTest::newRow("Tab from nothing") << QStringList{"A:100,100,50,50"} << "" << QStringList{"T"} << -1 << "A";
    QTest::newRow("Tab in stacking order") << QStringList{"A:100,100,50,50:1", "B:300,100,50,50:2"} << "A"
                                           << QStringList{"T"} << -1 << "B";
    QTest::newRow("Backtab") << QStringList{"A:100,100,50,50:1", "B:300,100,50,50:2"} << "B" << QStringList{"BT"}
                             << -1 << "A";
    // The z value has to be written out for the id to be the fourth field; B's id 7 equals
    // defaultId, which makes it the default item.
    QTest::newRow("Enter clears the focus") << QStringList{"A:100,100,50,50", "B:300,100,50,50:0:7"} << "A"
                                            << QStringList{"E"} << 7 << "";
    QTest::newRow("default item returns") << QStringList{"A:100,100,50,50", "B:300,100,50,50:0:7"} << "A"
                                          << QStringList{"E", "x"} << 7 << "B";
    QTest::newRow("table keeps a key it takes") << QStringList{"T:100,100,200,150", "B:100,400,50,50"} << "T"
                                                << QStringList{"D"} << -1 << "T";
    // The table has two rows and starts in the first, so one Down still moves inside it; a later
    // one passes on to B, which has nothing below it.
    QTest::newRow("table passes a key it leaves") << QStringList{"T:100,100,200,150", "B:100,400,50,50"} << "T"
                                                  << QStringList{"D", "D", "D"} << -1 << "B";
}

void tst_ScreenFocus::keys()
{
    QFETCH(QStringList, items);
    QFETCH(QString, start);
    QFETCH(QStringList, keys);
    QFETCH(int, defaultId);
    QFETCH(QString, focused);

    ScreenScene scene;
    scene.setSceneRect(0, 0, 1200, 1200);
    scene.setDefaultFocusItemId(defaultId);
    QGraphicsView view(&scene);
    view.resize(800, 480);
    QHash<QString, QGraphicsItem *> named;
    for (const QString &spec : items) {
        const QStringList parts = spec.split(QLatin1Char(':'));
        const QStringList g = parts.at(1).split(QLatin1Char(','));
        const QRectF rect(g.at(0).toInt(), g.at(1).toInt(), g.at(2).toInt(), g.at(3).toInt());
        QGraphicsItem *item = nullptr;
        if (parts.at(0) == QLatin1String("T")) {
            auto *table = new QTableView;
            // The table owns the model, the proxy owns the table and the scene owns the proxy, so
            // nothing is deleted by hand.
            auto *model = new QStandardItemModel(2, 2, table);
            table->setModel(model);
            table->setCurrentIndex(model->index(0, 0));
            auto *proxy = scene.addWidget(table);
            proxy->setFlag(QGraphicsItem::ItemIsFocusable);
            table->resize(rect.size().toSize());
            item = proxy;
        } else {
            item = new Box(rect.size());
            scene.addItem(item);
        }
        item->setPos(rect.topLeft());
        if (parts.size() > 2)
            item->setZValue(parts.at(2).toInt());
        if (parts.size() > 3)
            item->setData(0, parts.at(3).toInt());
        named.insert(parts.at(0), item);
    }
    view.show();
    view.activateWindow();
    // The start focus and the keys need an active window; a timeout here fails the row before any
    // key is sent.
    QVERIFY(QTest::qWaitForWindowActive(&view));
    if (!start.isEmpty()) {
        QGraphicsItem *first = named.value(start);
        first->setFocus();
        // For a table the widget inside the proxy gets the focus too, so that it sees the keys
        // first; for a Box the cast gives null.
        if (auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(first))
            proxy->widget()->setFocus();
    }
    for (const QString &key : keys) {
        if (key == QLatin1String("R"))
            QTest::keyClick(&view, Qt::Key_Right);
        else if (key == QLatin1String("L"))
            QTest::keyClick(&view, Qt::Key_Left);
        else if (key == QLatin1String("U"))
            QTest::keyClick(&view, Qt::Key_Up);
        else if (key == QLatin1String("D"))
            QTest::keyClick(&view, Qt::Key_Down);
        else if (key == QLatin1String("SR"))
            QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        else if (key == QLatin1String("T"))
            QTest::keyClick(&view, Qt::Key_Tab);
        else if (key == QLatin1String("BT"))
            QTest::keyClick(&view, Qt::Key_Backtab);
        else if (key == QLatin1String("E"))
            QTest::keyClick(&view, Qt::Key_Enter);
        else
            QTest::keyClick(&view, Qt::Key_X);
    }
    // Without a focus item the hash is searched for null and key() returns an empty string, which
    // the "Enter clears the focus" row expects.
    QCOMPARE(named.key(scene.focusItem()), focused);
}

QTEST_MAIN(tst_ScreenFocus)
#include "tst_ScreenFocus.moc"
