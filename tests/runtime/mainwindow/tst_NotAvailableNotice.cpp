// Events naming a function this runtime lacks: the operator is told at the
// item, the log says it once, and the functions that exist are wired as ever.

#include "EventWiring.h"
#include "JobObj.h"
#include "MessageLog.h"
#include "NotAvailableNotice.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QToolTip>
#include <QtTest>

namespace {

// The main window as the wiring sees it.
class Window : public QObject
{
    Q_OBJECT

public:
    // Each slot appends its call in written form, so a test can check name, argument, order and
    // number of calls with one list comparison.
    QStringList calls;

public slots:
    void SetBit(const QString &argument) { calls << "SetBit(" + argument + ")"; }
    // Takes no argument, so a record that passes "3" finds no matching form although the name
    // exists.
    void ActivatePreviousScreen() { calls << "ActivatePreviousScreen()"; }
};

// A screen item that reports taps.
class TapItem : public QGraphicsObject
{
    Q_OBJECT

public:
    QRectF boundingRect() const override { return QRectF(0, 0, 100, 40); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->drawRect(boundingRect());
    }
    void tap() { emit clicked(); }

signals:
    void clicked();
};

} // namespace

class tst_NotAvailableNotice : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void missingFunctionsTellWhy_data();
    void missingFunctionsTellWhy();
    void noticeStandsAtTheItem();
};

// Runs after each test and each data row. The tooltip is shared by the whole application, and
// hideText() may hide it with a delay, so the wait keeps one row's notice from being seen by the
// next.
void tst_NotAvailableNotice::cleanup()
{
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
}

void tst_NotAvailableNotice::missingFunctionsTellWhy_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("argument");
    // The name expected in the notice; an empty one marks a row whose function must really be
    // called.
    QTest::addColumn<QString>("missing");
    QTest::newRow("unknown function with an argument") << "NoSuchFunction" << "1" << "NoSuchFunction";
    QTest::newRow("unknown function without one") << "NoSuchFunction" << "" << "NoSuchFunction";
    // The function exists, but not with an argument: as good as missing.
    QTest::newRow("known function, wrong form") << "ActivatePreviousScreen" << "3" << "ActivatePreviousScreen";
    QTest::newRow("known function") << "SetBit" << "40,1" << "";
}

void tst_NotAvailableNotice::missingFunctionsTellWhy()
{
    QFETCH(QString, slot);
    QFETCH(QString, argument);
    QFETCH(QString, missing);
    Window window;
    JobObj job;
    const QList<EventConnectionRecord> records{ { -1, 5, "triggered()", slot, argument } };
    MessageLog log;
    // The lookup ignores both ids and hands out the job as sender. The result is 1 in every row: a
    // record whose function is missing still counts as wired, because its signal now leads to the
    // notice.
    QCOMPARE(EventWiring::wire(records, [&](int, int) -> QObject * { return &job; }, &window), 1);
    // Triggered twice to tell the two outcomes apart: a known function runs twice, a missing one
    // is logged only once.
    job.trigger();
    job.trigger();
    const QString notice = QStringLiteral("%1 is not available on this panel").arg(missing);
    if (missing.isEmpty()) {
        QCOMPARE(window.calls, QStringList({ "SetBit(40,1)", "SetBit(40,1)" }));
        QVERIFY(!QToolTip::isVisible());
        QVERIFY(log.messages(QtWarningMsg, QStringLiteral("not available")).isEmpty());
        return;
    }
    QVERIFY(window.calls.isEmpty());
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), notice);
    QCOMPARE(log.messages(QtWarningMsg, notice).size(), 1);   // two taps, one line
}

void tst_NotAvailableNotice::noticeStandsAtTheItem()
{
    QGraphicsScene scene(0, 0, 400, 300);
    QGraphicsView view(&scene);
    view.setFixedSize(420, 320);
    auto *item = new TapItem;
    scene.addItem(item);
    item->setPos(200, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(!NotAvailableNotice::wire(item, SIGNAL(noSuchSignal()), QStringLiteral("NoSuchFunction")));
    QVERIFY(NotAvailableNotice::wire(item, SIGNAL(clicked()), QStringLiteral("NoSuchFunction")));
    // QtTest fails the test if this message never comes, so the line also checks that the tap is
    // logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("NoSuchFunction is not available on this panel"));
    item->tap();
    QTRY_VERIFY(QToolTip::isVisible());
    // The item's centre in screen coordinates: position (200, 150) plus half of 100 x 40 gives
    // (250, 170) in the scene.
    const QPoint centre = view.viewport()->mapToGlobal(view.mapFromScene(QPointF(250, 170)));
    QWidget *tip = nullptr;
    // QToolTip gives no access to its window, so the label is searched for by Qt's internal class
    // name.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    }
    QVERIFY(tip);
    // Horizontal and vertical distance are added: a tip 2 right of and 16 below the centre gives
    // 18 and passes.
    QVERIFY2((tip->geometry().topLeft() - centre).manhattanLength() < 40,
             qPrintable(QStringLiteral("tip at %1,%2, item at %3,%4")
                            .arg(tip->x()).arg(tip->y()).arg(centre.x()).arg(centre.y())));
    delete item;   // its notice goes with it
}

QTEST_MAIN(tst_NotAvailableNotice)
#include "tst_NotAvailableNotice.moc"
