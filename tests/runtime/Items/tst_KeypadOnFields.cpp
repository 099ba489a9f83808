#include "ControlButton.h"
#include "HMIStyle.h"
#include "InputContext.h"
#include "InputLine.h"
#include "ItemTestBed.h"
#include "KeyButton.h"
#include "NumberIOField.h"
#include "PressPosition.h"
#include "NumberInputPanel.h"
#include "PaintEvents.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "SoftKeypadSetup.h"
#include "StringInputPanel.h"
#include "StringIOField.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QTextCodec>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// A 20-byte text as the server holds it: GBK, the first byte in each
// register's low half, up to its first zero byte.
QByteArray registerBytes(const QVector<quint16> &words)
{
    QByteArray bytes;
    for (quint16 word : words) {
        bytes.append(char(word & 0xFF));
        bytes.append(char(word >> 8));
    }
    const int end = bytes.indexOf('\0');
    return end >= 0 ? bytes.left(end) : bytes;
}

QVector<quint16> textRegisters(const QByteArray &text)
{
    QByteArray bytes = text;
    bytes.append(QByteArray(20 - bytes.size(), '\0'));
    QVector<quint16> words;
    for (int i = 0; i < 20; i += 2)
        words.append(quint16((quint8(bytes[i + 1]) << 8) | quint8(bytes[i])));
    return words;
}

// The 32-bit pattern of two registers, in either word order, is `bits`.
bool holdsBits(const QVector<quint16> &words, quint32 bits)
{
    return words.size() == 2
        && ((quint32(words[0]) << 16 | words[1]) == bits || (quint32(words[1]) << 16 | words[0]) == bits);
}

quint32 bitsOf(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Whether the panel lies in a scene (through its proxy).
bool inScene(const QWidget *panel)
{
    const QGraphicsProxyWidget *proxy = panel->graphicsProxyWidget();
    return proxy && proxy->scene();
}

} // namespace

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
    void entryWrittenExactlyOrRefused_data();
    void entryWrittenExactlyOrRefused();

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

// A tap outside with an entry Enter has not written asks first, in words
// beside the line; a second one drops it: the controller keeps its value.
void tst_KeypadOnFields::escapeLeavesTheRegister()
{
    NumberIOField *item = openField(42);
    QVERIFY(item);
    QTRY_VERIFY(panel()->isVisible());
    click(panel()->key('9'));
    QCOMPARE(item->text(), QStringLiteral("9"));
    QWindow *window = m_bed->view()->windowHandle();
    const QPoint outside = m_bed->view()->viewport()->mapTo(m_bed->view(), m_bed->viewPoint(item, QPointF(-80, 10)));
    const auto tapOutside = [&] {
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, outside);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, outside);
    };
    tapOutside();
    QVERIFY(panel()->isVisible());
    QVERIFY(panel()->showsRefusal());
    QCOMPARE(panel()->refusalLabel()->text(), QStringLiteral("Enter: write\nTap again: drop"));
    QCOMPARE(panel()->inputLine()->text(), QStringLiteral("9"));
    tapOutside();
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
    // The first opening and a later one, which shows the proxy the first
    // one made: it leaves the scene while the panel is hidden, and the
    // scene's focus is as it was. The panel opens below the field, away from
    // the finger.
    QTRY_VERIFY(!inScene(panel()));
    const bool stickyBefore = m_bed->scene()->stickyFocus();
    QPointer<QGraphicsProxyWidget> firstProxy;
    for (int opening = 0; opening < 2; ++opening) {
        NumberIOField *item = openField(3 + opening, QPointF(100, 20));
        QVERIFY(item);
        QTRY_VERIFY(panel()->isVisible());
        InputContext::instance()->hideInputPanel();
        QTRY_VERIFY(!inScene(panel()));
        QCOMPARE(m_bed->scene()->stickyFocus(), stickyBefore);
        QTest::qWait(100);
        PaintEvents onView(m_bed->view()->viewport());
        PaintEvents onPanel(panel());
        QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          m_bed->viewPoint(item, QPointF(10, 10)));
        QTRY_VERIFY(onPanel.paints > 0);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(onPanel.paints, 1);
        QVERIFY(inScene(panel()));
        QVERIFY(m_bed->scene()->stickyFocus());
        if (opening == 0)
            firstProxy = panel()->graphicsProxyWidget();
        QVERIFY(firstProxy);
        QCOMPARE(panel()->graphicsProxyWidget(), firstProxy.data());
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
        QTRY_VERIFY(!inScene(panel()));
        cleanup();
    }
}

// Every kind of entry field as an operator meets it, keys tapped on the real
// keyboard (Ctrl+A as a real key event): what reaches the controller is
// exactly what the line showed at Enter. A key the field does not take is
// refused in words beside the line and the entry goes on at once; until
// Enter the field shows what the controller holds.
void tst_KeypadOnFields::entryWrittenExactlyOrRefused_data()
{
    QTest::addColumn<QString>("field");       // "integer", "unsigned", "float", "text"
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("keyboardOpen");   // keys on the keyboard, else on the field
    QTest::addColumn<QString>("keys");        // "\x01": Ctrl+A, "\x7f": the clear key
    QTest::addColumn<QString>("refused");     // the first key refused; empty: all taken
    QTest::addColumn<QString>("written");     // what the controller then holds

    QTest::newRow("1.23 on an integer field") << "integer" << 5 << true << "1.23" << "." << "123";
    QTest::newRow("a sign on an unsigned field") << "unsigned" << 5 << true << "-5" << "+/-" << "5";
    QTest::newRow("999 on a 2-digit field") << "integer" << 2 << true << "999" << "9" << "99";
    QTest::newRow("2.75 on a two-decimal float") << "float" << 8 << true << "2.75" << "" << "2.75";
    QTest::newRow("a third decimal") << "float" << 8 << true << "2.755" << "5" << "2.75";
    QTest::newRow("the clear key, then digits") << "integer" << 5 << true << "4\x7f" "25" << "" << "25";
    QTest::newRow("Ctrl+A in a text field") << "text" << 20 << true << "\x01" "ab" << "" << "ab";
    QTest::newRow("Ctrl+A, keyboard closed") << "text" << 20 << false << "c\x01" "d" << "" << "cd";
    QTest::newRow("a letter past the text's length") << "text" << 8 << true << "abcdefghi" << "i" << "abcdefgh";
}

void tst_KeypadOnFields::entryWrittenExactlyOrRefused()
{
    QFETCH(QString, field);
    QFETCH(int, maxLength);
    QFETCH(bool, keyboardOpen);
    QFETCH(QString, keys);
    QFETCH(QString, refused);
    QFETCH(QString, written);

    const bool text = field == QLatin1String("text");
    const ItemTestBed::Tag tag = text ? ItemTestBed::Text
        : field == QLatin1String("float") ? ItemTestBed::F32
        : field == QLatin1String("unsigned") ? ItemTestBed::U16 : ItemTestBed::I16;
    const int reg = ItemTestBed::registerOf(tag);
    const auto serverWords = [&](int count) {
        return m_bed->server().values(ModbusTestServer::HoldingRegisters, reg, count);
    };
    const auto holds = [&](const QString &value) {
        if (text)
            return QString::fromLatin1(registerBytes(serverWords(10))) == value;
        if (tag == ItemTestBed::F32)
            return holdsBits(serverWords(2), bitsOf(value.toFloat()));
        return qint16(serverWords(1).value(0)) == value.toInt();
    };
    LineEditItem *item = nullptr;
    QString shown;
    if (text) {
        QVERIFY(m_bed->setServerWords(reg, textRegisters("Line 1")));
        auto *string = new StringIOField;
        string->setMaxLength(maxLength);
        item = string;
        shown = QStringLiteral("Line 1");
    } else {
        auto *number = new NumberIOField;
        if (tag == ItemTestBed::F32) {
            QVERIFY(m_bed->setServerWords(reg, {0, 0}));
            number->setDecimals(2);
            shown = QStringLiteral("0.00");
        } else {
            const int start = tag == ItemTestBed::U16 ? 9 : 7;
            QVERIFY(m_bed->setServerWords(reg, {quint16(start)}));
            shown = QString::number(start);
        }
        number->setMaxLength(maxLength);
        number->setInitialized(true);
        item = number;
    }
    item->setGeometry(QRectF(0, 0, 200, 40));
    item->setTagId(tag);
    // Low on the screen: the keyboard opens above and leaves the field in sight.
    m_bed->add(item, QPointF(100, 420), 100);
    QTRY_COMPARE_WITH_TIMEOUT(item->text(), shown, ItemTestBed::WaitMs);
    // The field's text as drawn: inside its frame.
    const auto fieldPicture = [&] {
        const QRect box = m_bed->view()->mapFromScene(item->sceneBoundingRect()).boundingRect().adjusted(4, 4, -4, -4);
        return m_bed->view()->viewport()->grab(box).toImage();
    };
    const QImage controllerValue = fieldPicture();
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, m_bed->viewPoint(item, QPointF(10, 10)));
    InputContext *keyboard = InputContext::instance();
    BaseInputPanel *open = text ? static_cast<BaseInputPanel *>(keyboard->stringPanel())
                                : static_cast<BaseInputPanel *>(panel());
    QTRY_VERIFY(open->isVisible());
    // The old text, selected on opening, looks selected: the first key replaces it.
    QVERIFY(open->inputLine()->showsWhollySelected());
    QCOMPARE(open->inputLine()->text(), shown);
    if (!keyboardOpen) {
        keyboard->hideInputPanel();
        QVERIFY(item->hasFocus());
    }

    QString firstRefused;
    bool fieldCompared = false;
    for (const QChar c : keys) {
        if (c == QChar(1)) {
            QKeyEvent control(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
            QApplication::sendEvent(m_bed->view(), &control);
        } else if (!keyboardOpen) {
            QTest::keyClick(m_bed->view(), c.toLatin1());
        } else if (c == QChar(127)) {
            click(text ? static_cast<QWidget *>(keyboard->stringPanel()->clearKey()) : panel()->key(127));
            QVERIFY2(!open->showsRefusal(), qPrintable(open->refusalLabel()->text()));
        } else if (text) {
            click(keyboard->stringPanel()->letterKey(QStringLiteral("qwertyuiopasdfghjklzxcvbnm").indexOf(c)));
        } else {
            click(panel()->key(c.unicode()));
        }
        if (!keyboardOpen)
            continue;
        // The line shows the entry; the field, once edited, the controller's value.
        QCOMPARE(open->inputLine()->text(), item->text());
        if (item->isEditing()) {
            QCOMPARE(fieldPicture(), controllerValue);
            fieldCompared = true;
        }
        if (open->showsRefusal() && firstRefused.isEmpty()) {
            // Beside the line, never over it.
            QTRY_VERIFY(open->refusalLabel()->isVisible()
                        && !open->refusalLabel()->geometry().intersects(open->inputLine()->geometry()));
            firstRefused = c == QLatin1Char('-') ? QStringLiteral("+/-") : QString(c);
            QVERIFY2(open->refusalLabel()->text().startsWith(QStringLiteral("Not accepted: ") + firstRefused),
                     qPrintable(open->refusalLabel()->text()));
            if (!text) {
                QCOMPARE(panel()->offers('.'), tag == ItemTestBed::F32);
                QCOMPARE(panel()->offers('-'), tag != ItemTestBed::U16);
            }
        }
    }
    QVERIFY(!item->text().contains(QChar(1)));
    QCOMPARE(firstRefused, refused);
    QCOMPARE(fieldCompared, keyboardOpen);
    QTest::qWait(ItemTestBed::QuietMs);
    QVERIFY2(holds(text ? shown : QString::number(shown.toDouble())), "written before Enter");
    if (keyboardOpen)
        click(text ? static_cast<QWidget *>(keyboard->stringPanel()->enterKey()) : panel()->key(13));
    else
        QTest::keyClick(m_bed->view(), Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(holds(written), qPrintable(QStringLiteral("the controller holds another value")),
                              ItemTestBed::WaitMs);
    QVERIFY(!open->isVisible());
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
