#include "HMIStyle.h"
#include "InputContext.h"
#include "ItemTestBed.h"
#include "NumberIOField.h"
#include "PressPosition.h"
#include "NumberInputPanel.h"
#include "PaintEvents.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "SoftKeypadSetup.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <memory>

// The soft keyboard on the screens' numeric field, with the real tag service
// and the libmodbus test server: opening, typing, writing, closing.
class tst_KeypadOnFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void numberPanelWritesTheField();
    void tagChangeWhileOpenIsMirrored();
    void escapeLeavesTheRegister();
    void touchPutsTheCaretUnderTheFinger();
    void openingRepaintsOnlyThePanelAndTheField();

private:
    NumberIOField *openField(int value, const QPointF &pos = QPointF(100, 100));
    void click(QWidget *key)
    {
        QTest::mousePress(key, Qt::LeftButton);
        QTest::mouseRelease(key, Qt::LeftButton);
    }
    NumberInputPanel *panel() const { return InputContext::instance()->numberPanel(); }

    std::unique_ptr<ItemTestBed> m_bed;
};

void tst_KeypadOnFields::initTestCase()
{
    QVERIFY2(InputContext::instance(), "the softkeypad plug-in was not loaded through QT_IM_MODULE");
    m_bed.reset(new ItemTestBed);
    QVERIFY2(m_bed->start(), qPrintable(m_bed->error()));
    InputContext::instance()->setMainWidget(m_bed->view());
    m_bed->view()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_bed->view()));
}

void tst_KeypadOnFields::cleanup()
{
    InputContext::instance()->hideInputPanel();
    const QList<QGraphicsItem *> items = m_bed->scene()->items();
    for (QGraphicsItem *item : items) {
        if (!item->parentItem() && item->type() != QGraphicsProxyWidget::Type)
            delete item;
    }
}

NumberIOField *tst_KeypadOnFields::openField(int value, const QPointF &pos)
{
    const int reg = ItemTestBed::registerOf(ItemTestBed::I16);
    if (!m_bed->setServerWords(reg, {quint16(value)}))
        return nullptr;
    auto *item = new NumberIOField;
    item->setGeometry(QRectF(0, 0, 160, 40));
    item->setTagId(ItemTestBed::I16);
    item->setMaxLength(8);
    item->setInitialized(true);
    m_bed->add(item, pos, 100);
    if (!QTest::qWaitFor([item, value] { return item->text() == QString::number(qint16(value)); }, ItemTestBed::WaitMs))
        return nullptr;
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      m_bed->viewPoint(item, QPointF(10, 10)));
    return item;
}

void tst_KeypadOnFields::numberPanelWritesTheField()
{
    NumberIOField *item = openField(7);
    QVERIFY(item);
    QTRY_VERIFY(panel()->isVisible());
    // Beside the field, in the view's scene (the view is the window).
    QCOMPARE(panel()->pos(), InputContext::panelPosition(QPoint(100, 140), 40, panel()->size(),
                                                         m_bed->scene()->sceneRect().toRect()));
    QCOMPARE(item->selectionLength(), item->text().length());
    QCOMPARE(panel()->inputLine()->text(), QStringLiteral("7"));
    QCOMPARE(panel()->limitLabel()->text(), item->toolTip());
    QVERIFY(!item->toolTip().isEmpty());

    click(panel()->key('1'));
    click(panel()->key('2'));
    click(panel()->key('-'));
    QCOMPARE(item->text(), QStringLiteral("-12"));
    QCOMPARE(panel()->inputLine()->text(), QStringLiteral("-12"));
    click(panel()->key(13));
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::I16), 0x10000 - 12, ItemTestBed::WaitMs);
    QVERIFY(!panel()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("-12"), ItemTestBed::WaitMs);
}

void tst_KeypadOnFields::tagChangeWhileOpenIsMirrored()
{
    NumberIOField *item = openField(5);
    QVERIFY(item);
    QTRY_VERIFY(panel()->isVisible());
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::I16), {321}));
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("321"), ItemTestBed::WaitMs);
    QCOMPARE(panel()->inputLine()->text(), QStringLiteral("321"));
}

void tst_KeypadOnFields::escapeLeavesTheRegister()
{
    NumberIOField *item = openField(42);
    QVERIFY(item);
    QTRY_VERIFY(panel()->isVisible());
    click(panel()->key('9'));
    QCOMPARE(item->text(), QStringLiteral("9"));
    // A tap outside the panel and the field: Escape, closed, nothing written.
    QWindow *window = m_bed->view()->windowHandle();
    const QPoint outside = m_bed->viewPoint(item, QPointF(-80, 10));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, m_bed->view()->viewport()->mapTo(m_bed->view(), outside));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, m_bed->view()->viewport()->mapTo(m_bed->view(), outside));
    QVERIFY(!panel()->isVisible());
    QTest::qWait(700);
    QCOMPARE(m_bed->serverWord(ItemTestBed::I16), 42);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), QStringLiteral("42"), ItemTestBed::WaitMs);
}

void tst_KeypadOnFields::touchPutsTheCaretUnderTheFinger()
{
    // Low on the screen: the panel opens above the field and leaves it free.
    NumberIOField *item = openField(7, QPointF(100, 420));
    QVERIFY(item);
    QTRY_VERIFY(panel()->isVisible());
    QVERIFY(panel()->geometry().bottom() < 420);
    for (const char digit : {'1', '2', '3'})
        click(panel()->key(digit));
    QCOMPARE(item->text(), QStringLiteral("123"));
    QWindow *window = m_bed->view()->windowHandle();
    static QTouchDevice *device = QTest::createTouchDevice();
    // A finger on the field's far left, then its far right.
    for (const qreal x : {2.0, 150.0}) {
        const QPoint at = m_bed->view()->viewport()->mapTo(m_bed->view(), m_bed->viewPoint(item, QPointF(x, 20)));
        QTest::touchEvent(window, device).press(0, at, window);
        QTest::touchEvent(window, device).release(0, at, window);
        QVERIFY(panel()->isVisible());
        QCOMPARE(PressPosition::lastGlobal(), m_bed->view()->mapToGlobal(at));
        QCOMPARE(item->cursorPosition(), x < 100 ? 0 : 3);
    }
}

void tst_KeypadOnFields::openingRepaintsOnlyThePanelAndTheField()
{
    // Each opening gets a new proxy in the scene: the first and a later one.
    // The panel opens below the field, away from the finger.
    for (int opening = 0; opening < 2; ++opening) {
        NumberIOField *item = openField(3 + opening, QPointF(100, 20));
        QVERIFY(item);
        QTRY_VERIFY(panel()->isVisible());
        InputContext::instance()->hideInputPanel();
        QTRY_VERIFY(!panel()->graphicsProxyWidget());
        QTest::qWait(100);
        PaintEvents onView(m_bed->view()->viewport());
        PaintEvents onPanel(panel());
        QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          m_bed->viewPoint(item, QPointF(10, 10)));
        QTRY_VERIFY(onPanel.paints > 0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(onPanel.paints, 1);
        const QRect field = m_bed->view()->mapFromScene(item->sceneBoundingRect()).boundingRect();
        const QRect keys = m_bed->view()->mapFromScene(panel()->graphicsProxyWidget()->sceneBoundingRect()).boundingRect();
        QVERIFY(!keys.intersects(field));
        const QRegion allowed = QRegion(field.adjusted(-3, -3, 3, 3)) + keys.adjusted(-3, -3, 3, 3);
        QVERIFY2((onView.painted - allowed).isEmpty(),
                 qPrintable(QStringLiteral("painted beyond the panel and the field: %1x%2")
                                .arg(onView.painted.boundingRect().width())
                                .arg(onView.painted.boundingRect().height())));
        // The panel shows whole, its keys where they are.
        const QImage shot = m_bed->view()->grab().toImage();
        const QImage own = panel()->grab().toImage();
        const QPoint key = panel()->key('5')->geometry().center();
        QCOMPARE(shot.pixelColor(keys.topLeft() + key), own.pixelColor(key));
        QCOMPARE(shot.pixelColor(keys.topLeft() + QPoint(1, keys.height() - 2)), own.pixelColor(1, keys.height() - 2));
        InputContext::instance()->hideInputPanel();
        QTRY_VERIFY(!panel()->graphicsProxyWidget());
        cleanup();
    }
}

int main(int argc, char *argv[])
{
    qputenv("QT_IM_MODULE", "softkeypad");
    SoftKeypad::prepareEnvironment(qEnvironmentVariable("PANEL_TEST_BIN"));
    QApplication app(argc, argv);
    app.setStyle(new HMIStyle(false));
    tst_KeypadOnFields test;
    const int code = QTest::qExec(&test, argc, argv);
    if (InputContext *keyboard = InputContext::instance())
        keyboard->quit();
    return code;
}

#include "tst_KeypadOnFields.moc"
