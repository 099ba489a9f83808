/*
 * Checks how a knob turns values into angles and scale labels, and how a mouse drag turns it, with
 * values fed straight into slot_tagIdChanged(). Qt Test runs each _data() method first and then
 * the test of the same name once per row. Only the drag test needs a scene and an exposed view,
 * because its mouse events go through the viewport.
 */
#include "Knob.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QtTest>

class tst_Knob : public QObject
{
    Q_OBJECT

private slots:
    void needleAngles_data();
    void needleAngles();
    void labels_data();
    void labels();
    void angleOfPoints_data();
    void angleOfPoints();
    void dragAcrossTheGapDoesNotJump();
    void noNumberKeepsValue();
};

// The default range 0..100 spreads over 270 degrees, falling clockwise: 225 - 2.7 * value, so 50
// gives 225 - 135 = 90, straight up.
void tst_Knob::needleAngles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("angle");
    QTest::newRow("0") << 0.0 << 225.0;
    QTest::newRow("50") << 50.0 << 90.0;
    QTest::newRow("100") << 100.0 << -45.0;
}

void tst_Knob::needleAngles()
{
    QFETCH(double, value);
    QFETCH(double, angle);
    Knob knob;
    QCOMPARE(knob.angleOfValue(value), angle);
}

void tst_Knob::labels_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QStringList>("labels");
    // Ten equal steps give eleven labels. In the next row the step is 0.2, which a double cannot
    // hold exactly, so the texts must come out rounded.
    QTest::newRow("0..100") << 0.0 << 100.0
                            << QStringList{ "0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100" };
    QTest::newRow("-1..1") << -1.0 << 1.0
                           << QStringList{ "-1", "-0.8", "-0.6", "-0.4", "-0.2", "0", "0.2", "0.4", "0.6", "0.8", "1" };
}

void tst_Knob::labels()
{
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QStringList, labels);
    Knob knob;
    knob.setRange(minimum, maximum);
    QCOMPARE(knob.labels(), labels);
}

// Screen y grows downward, so (0, 5) is below the centre. The seam lies there: straight down is
// 270, but lower right is -45 and not 315, which matches the needle's own end angle.
void tst_Knob::angleOfPoints_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("angle");
    QTest::newRow("centre") << QPointF(0, 0) << 0.0;
    QTest::newRow("below") << QPointF(0, 5) << 270.0;
    QTest::newRow("above") << QPointF(0, -5) << 90.0;
    QTest::newRow("right") << QPointF(5, 0) << 0.0;
    QTest::newRow("left") << QPointF(-5, 0) << 180.0;
    QTest::newRow("lower right") << QPointF(5, 5) << -45.0;
    QTest::newRow("lower left") << QPointF(-5, 5) << 225.0;
    QTest::newRow("upper left") << QPointF(-5, -5) << 135.0;
    QTest::newRow("upper right") << QPointF(5, -5) << 45.0;
}

void tst_Knob::angleOfPoints()
{
    QFETCH(QPointF, point);
    QFETCH(double, angle);
    QCOMPARE(Knob::angleOf(point.x(), point.y()), angle);
}

// A drag on the centre disc from lower left over the bottom to lower right:
// the step across the gap is left out.
void tst_Knob::dragAcrossTheGapDoesNotJump()
{
    QGraphicsScene scene(0, 0, 400, 400);
    auto *knob = new Knob;
    knob->setGeometry(QRectF(0, 0, 200, 200));
    scene.addItem(knob);
    QGraphicsView view(&scene);
    view.resize(420, 420);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto at = [&](double degrees) {
        const double a = qDegreesToRadians(degrees);
        return view.mapFromScene(QPointF(100 + 30 * std::cos(a), 100 - 30 * std::sin(a)));
    };
    knob->slot_tagIdChanged(50, 0, -1);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(100));
    QVector<double> values;
    for (double degrees : { 120.0, 180.0, 240.0, 265.0, 275.0, 300.0 }) {
        // No button caused this event but the left one is held, as Qt reports a move during a
        // drag.
        QMouseEvent move(QEvent::MouseMove, at(degrees), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        values << knob->value();
    }
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at(300));
    // Counter-clockwise lowers the value; from 265 to 275 degrees the finger
    // crosses the gap (angle 265 to -85): that step is dropped.
    QVERIFY(values[0] < 50);
    // The longest ordinary move is 60 degrees, 60 / 2.7 = 22.2 in value, so it stays under 25; 265
    // to -85 taken as a turn would be 350 degrees, about 130.
    for (int i = 1; i < values.size(); ++i)
        QVERIFY2(qAbs(values[i] - values[i - 1]) < 25, qPrintable(QString::number(values[i])));
}

void tst_Knob::noNumberKeepsValue()
{
    Knob knob;
    knob.slot_tagIdChanged(42, 0, 1);
    knob.slot_tagIdChanged(QStringLiteral("#####"), 0, 1);
    QCOMPARE(knob.value(), 42.0);
    // A number beyond the range is taken but held at its end, here 100.
    knob.slot_tagIdChanged(500, 0, 1);
    QCOMPARE(knob.value(), 100.0);
}

QTEST_MAIN(tst_Knob)
#include "tst_Knob.moc"
