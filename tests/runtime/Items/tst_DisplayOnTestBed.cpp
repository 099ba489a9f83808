#include "BitButton.h"
#include "Gauge.h"
#include "GraphicsView.h"
#include "ItemTestBed.h"
#include "Line.h"
#include "NumberIOField.h"
#include "OfflineMark.h"
#include "QSSMessageBox.h"
#include "ScreenScene.h"
#include "ScreenView.h"

#include <QApplication>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Cover = std::function<AbstractItem *()>;

} // namespace

Q_DECLARE_METATYPE(Cover)

// Display items on the real tag service and the libmodbus test server: a
// gauge follows its register and keeps its needle, marked offline, while the
// server is silent; a button pressed then writes nothing and says why;
// pictures and gauges let taps through to a button below them.
class tst_DisplayOnTestBed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void tapThroughReachesTheButton_data();
    void tapThroughReachesTheButton();
    void gaugeFollowsItsRegister();
    void pressDuringOutageRefused();
    void lineBarMarkedOverItsWholeWay_data();
    void lineBarMarkedOverItsWholeWay();

private:
    std::unique_ptr<ItemTestBed> m_bed;
};

void tst_DisplayOnTestBed::initTestCase()
{
    m_bed.reset(new ItemTestBed);
    QVERIFY2(m_bed->start(), qPrintable(m_bed->error()));
}

void tst_DisplayOnTestBed::cleanup()
{
    qDeleteAll(m_bed->scene()->items());
}

void tst_DisplayOnTestBed::tapThroughReachesTheButton_data()
{
    QTest::addColumn<Cover>("cover");
    QTest::newRow("picture") << Cover([] { return new GraphicsView; });
    QTest::newRow("gauge") << Cover([] { return new Gauge; });
}

void tst_DisplayOnTestBed::tapThroughReachesTheButton()
{
    QFETCH(Cover, cover);
    QVERIFY(m_bed->setCoil(ItemTestBed::registerOf(ItemTestBed::Coil), false));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Coil, 0));
    auto *button = new BitButton;
    button->setGeometry(QRectF(0, 0, 120, 50));
    button->setTagId(ItemTestBed::Coil);
    button->setWriteTagMode(0);
    button->setAnimated(false);
    m_bed->add(button, QPointF(200, 200), 1);
    AbstractItem *top = cover();
    top->setGeometry(QRectF(0, 0, 160, 90));
    top->setZValue(button->zValue() + 1);
    m_bed->add(top, QPointF(180, 180), 2);
    const QPoint at = m_bed->viewPoint(button, button->boundingRect().center());
    QCOMPARE(m_bed->view()->itemAt(at), static_cast<QGraphicsItem *>(top));
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Coil), 1, ItemTestBed::WaitMs);
}

void tst_DisplayOnTestBed::gaugeFollowsItsRegister()
{
    auto *gauge = new Gauge;
    gauge->setGeometry(QRectF(0, 0, 200, 200));
    gauge->setTagId(ItemTestBed::U16);
    m_bed->add(gauge, QPointF(0, 0), 3);
    const int address = ItemTestBed::registerOf(ItemTestBed::U16);
    QVERIFY(m_bed->setServerWords(address, { 123 }));
    QTRY_COMPARE_WITH_TIMEOUT(gauge->value(), 123.0, ItemTestBed::WaitMs);
    QVERIFY(m_bed->setServerWords(address, { 45 }));
    QTRY_COMPARE_WITH_TIMEOUT(gauge->value(), 45.0, ItemTestBed::WaitMs);
    // A silent server turns the tag offline: the needle stays, marked as no longer live.
    QVERIFY(m_bed->server().mute());
    QTRY_VERIFY_WITH_TIMEOUT(gauge->isTagOffline(), ItemTestBed::WaitMs);
    QCOMPARE(gauge->value(), 45.0);
    QVERIFY(gauge->offlineMark()->isVisible());
    // Back: live again, with what the controller holds now.
    QVERIFY(m_bed->setServerWords(address, { 67 }));
    QVERIFY(m_bed->server().unmute());
    QTRY_COMPARE_WITH_TIMEOUT(gauge->value(), 67.0, ItemTestBed::WaitMs);
    QVERIFY(!gauge->isTagOffline());
    QVERIFY(!gauge->offlineMark()->isVisible());
}

// A silent server: the button shows its coil offline, the field "#####"; a
// tap on the button writes nothing and a box says why. Back, the coil's
// unchanged value brings the button back, and a tap writes again.
void tst_DisplayOnTestBed::pressDuringOutageRefused()
{
    const int coil = ItemTestBed::registerOf(ItemTestBed::Coil);
    QVERIFY(m_bed->setCoil(coil, false));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::Coil, 0));
    auto *button = new BitButton;
    button->setGeometry(QRectF(0, 0, 120, 50));
    button->setTagId(ItemTestBed::Coil);
    button->setWriteTagMode(BitButton::Set);
    button->setAnimated(false);
    m_bed->add(button, QPointF(200, 200), 4);
    auto *field = new NumberIOField;
    field->setGeometry(QRectF(0, 0, 120, 40));
    field->setTagId(ItemTestBed::U16);
    m_bed->add(field, QPointF(400, 200), 5);
    const QPoint at = m_bed->viewPoint(button, button->boundingRect().center());

    QVERIFY(m_bed->server().mute());
    QTRY_VERIFY_WITH_TIMEOUT(button->isTagOffline() && field->isTagOffline(), ItemTestBed::WaitMs);
    QVERIFY(m_bed->service()->isTagLinkDown(ItemTestBed::Coil));
    QVERIFY(button->offlineMark()->isVisible());
    QCOMPARE(field->text(), QStringLiteral("#####"));
    QVERIFY(field->offlineMark() && field->offlineMark()->isVisible());
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    auto *box = qobject_cast<QSSMessageBox *>(QApplication::activeModalWidget());
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("The connection to the controller is down: nothing was written."));
    box->accept();
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::U16), { 321 }));
    QVERIFY(m_bed->server().unmute());

    QTRY_VERIFY_WITH_TIMEOUT(!button->isTagOffline(), ItemTestBed::WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("321"), ItemTestBed::WaitMs);
    // Nothing of the refused tap was kept for the link's return.
    QTest::qWait(ItemTestBed::QuietMs);
    QCOMPARE(m_bed->serverWord(ItemTestBed::Coil), 0);
    QVERIFY(!m_bed->service()->isTagLinkDown(ItemTestBed::Coil));
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::Coil), 1, ItemTestBed::WaitMs);
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_DisplayOnTestBed::lineBarMarkedOverItsWholeWay_data()
{
    QTest::addColumn<int>("raw");
    QTest::newRow("empty") << 0;
    QTest::newRow("half") << 50;
    QTest::newRow("full") << 100;
}

// A line whose end a scaled tag moves is a bar: a silent server marks the
// whole way its end can go (the scaling's 200..700), full or empty alike.
void tst_DisplayOnTestBed::lineBarMarkedOverItsWholeWay()
{
    QFETCH(int, raw);
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::Scaled), { quint16(raw) }));
    auto *line = new Line;
    line->setPen(QPen(QBrush(Qt::blue), 30, Qt::SolidLine, Qt::FlatCap));
    line->setLine(QLineF(0, 0, 0, 0));
    line->setIsDynamic(true);
    line->setX2TagId(ItemTestBed::Scaled);
    m_bed->add(line, QPointF(200, 300), 6, { "x2TagId" });
    const qreal end = 200 + raw * 5;
    QTRY_COMPARE_WITH_TIMEOUT(line->mapToScene(line->line().p2()).x(), end, ItemTestBed::WaitMs);

    QVERIFY(m_bed->server().mute());
    QTRY_VERIFY_WITH_TIMEOUT(line->isTagOffline(), ItemTestBed::WaitMs);
    const OfflineMark *mark = line->offlineMark();
    QVERIFY(mark && mark->isVisible());
    const QRectF covered = mark->mapRectToScene(mark->boundingRect());
    QVERIFY2(covered.left() <= 200 && covered.right() >= 700, qPrintable(QStringLiteral("%1..%2").arg(covered.left()).arg(covered.right())));
    QVERIFY(covered.top() <= 300 - 14 && covered.bottom() >= 300 + 14);
    QVERIFY(m_bed->server().unmute());
    QTRY_VERIFY_WITH_TIMEOUT(!line->isTagOffline(), ItemTestBed::WaitMs);
}

QTEST_MAIN(tst_DisplayOnTestBed)
#include "tst_DisplayOnTestBed.moc"
