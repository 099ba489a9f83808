/*
 * Tests the small push button drawn as a graphics item and the two move controls built on it.
 * Mouse and key events are made by hand and sent straight to a scene without a view, while a log
 * or signal spies record what comes out. Drawing is tested by painting a button into an image and
 * looking at single pixels, or by comparing it with the same option drawn by the style in one go.
 * The shared drawing objects are released after every test, so no test depends on what an earlier
 * one left there.
 */
#include "ButtonItem.h"
#include "QSSPushButton.h"
#include "moveElement.h"
#include "moveKeypad.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QStyleOptionGraphicsItem>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QThread>
#include <QtTest>

namespace {

// Records the button's signals as one ordered list of names.
class SignalLog : public QObject
{
public:
    // One list for all four signals keeps their order relative to each other, which separate spies
    // would lose.
    QStringList names;

    // The log is the context of every connection, so they end when it goes out of scope, before
    // the scene deletes the button.
    explicit SignalLog(ButtonItem *button)
    {
        connect(button, &ButtonItem::clicked, this, [this] { names << QStringLiteral("clicked"); });
        connect(button, &ButtonItem::pressed, this, [this] { names << QStringLiteral("pressed"); });
        connect(button, &ButtonItem::released, this, [this] { names << QStringLiteral("released"); });
        connect(button, &ButtonItem::toggled, this,
                [this](bool on) { names << QStringLiteral("toggled(%1)").arg(on ? "true" : "false"); });
    }
};

void sendMouse(QGraphicsScene &scene, QEvent::Type type, const QPointF &at, Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    // Follows Qt's meaning of the two fields: button is the one that caused the event, so none for
    // a move, while buttons are those still held, so none after a release.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    QApplication::sendEvent(&scene, &event);
}

void sendKey(QGraphicsScene &scene, QEvent::Type type, int key, bool autoRepeat = false)
{
    // The last argument marks the event as a repeat that the keyboard makes while a key is held.
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&scene, &event);
}

QImage render(ButtonItem &button)
{
    QImage image(button.width(), button.height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The button's rectangle is centred on its origin, so the origin is moved to the middle of the
    // image; otherwise only a quarter would be visible.
    painter.translate(button.width() / 2, button.height() / 2);
    QStyleOptionGraphicsItem option;
    option.exposedRect = button.boundingRect();
    button.paint(&painter, &option, nullptr);
    return image;
}

// The same key drawn by the style in one go, as a push button would be.
QImage drawnByTheStyle(ButtonItem &button)
{
    QSSPushButton face;
    face.ensurePolished();
    QStyleOptionGraphicsItem itemOption;
    itemOption.exposedRect = button.boundingRect();
    QStyleOptionButton option;
    // Must come before the button's own initStyleOption, since initFrom sets rectangle, state and
    // palette from the widget and would overwrite the button's values.
    option.initFrom(&face);
    button.initStyleOption(&option, &itemOption);
    QImage image(button.width(), button.height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(button.width() / 2, button.height() / 2);
    face.style()->drawControl(QStyle::CE_PushButton, &option, &painter, &face);
    return image;
}

bool alike(const QImage &a, const QImage &b)
{
    // Sizes are compared first, so the loops never read outside the second image.
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Allows a rounding difference of 2 per channel: 160 against 162 passes, 160 against
            // 163 does not.
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 || qAbs(qBlue(p) - qBlue(q)) > 2
                || qAbs(qAlpha(p) - qAlpha(q)) > 2)
                return false;
        }
    }
    return true;
}

} // namespace

// The small push button of composite items: signal order for mouse and
// keys, checkable toggling, the style's icon size, and drawing through the
// shared hidden push button.
class tst_ButtonItem : public QObject
{
    Q_OBJECT

private slots:
    // The spies below need this type registered to store the direction as a signal argument.
    void initTestCase() { qRegisterMetaType<moveKeypad::MoveDirection>(); }
    // QTest calls this after every test function and every data row.
    void cleanup() { ButtonItem::releaseSharedObjects(); }
    void signalsInOrder_data();
    void signalsInOrder();
    void checkedChangesOnlyWhileCheckable();
    void unsetIconSizeReadsTheStyleSize();
    void geometryCentredOnTheOrigin();
    void paintsThroughTheSharedFace();
    void keptFacesDrawAsTheStyle_data();
    void keptFacesDrawAsTheStyle();
    void moveKeyRepeatsWhileHeld();
    void moveElementDrags_data();
    void moveElementDrags();
};

void tst_ButtonItem::signalsInOrder_data()
{
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("expected");

    const QStringList plain { "pressed", "clicked", "released" };
    // The toggle comes before pressed, so whoever handles pressed already sees the new checked
    // state; clicked comes before released.
    const QStringList toggling { "toggled(true)", "pressed", "clicked", "released" };
    QTest::newRow("mouse") << false << "mouse" << plain;
    QTest::newRow("checkable mouse") << true << "mouse" << toggling;
    QTest::newRow("return key") << false << "return" << plain;
    QTest::newRow("enter key checkable") << true << "enter" << toggling;
    QTest::newRow("release without press") << false << "release only" << QStringList();
    QTest::newRow("repeated key ignored") << false << "repeat" << QStringList();
    QTest::newRow("other key ignored") << false << "space" << QStringList();
}

void tst_ButtonItem::signalsInOrder()
{
    QFETCH(bool, checkable);
    QFETCH(QString, input);
    QFETCH(QStringList, expected);

    QGraphicsScene scene(0, 0, 200, 200);
    auto *button = new ButtonItem(40, 30);
    scene.addItem(button);
    // The 40x30 button covers x 80 to 120 and y 85 to 115 of the scene, so the events at (105, 95)
    // hit it off its centre.
    button->setPos(100, 100);
    button->setCheckable(checkable);
    SignalLog log(button);

    if (input == "mouse") {
        sendMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(105, 95));
        QCOMPARE(button->pressState(), int(ButtonItem::Pressed));
        sendMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(105, 95));
        QCOMPARE(button->pressState(), int(ButtonItem::Released));
    } else if (input == "release only") {
        sendMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(105, 95));
    } else {
        // A scene without a view is not active, and an item in it gets neither focus nor keys;
        // this event activates it by hand.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&scene, &activate);
        button->setFocus();
        // The "repeat" row falls through to Return as well, so it differs from the "return" row in
        // the auto-repeat flag alone.
        const int key = input == "enter" ? Qt::Key_Enter : input == "space" ? Qt::Key_Space : Qt::Key_Return;
        const bool repeat = input == "repeat";
        sendKey(scene, QEvent::KeyPress, key, repeat);
        sendKey(scene, QEvent::KeyRelease, key, repeat);
    }
    QCOMPARE(log.names, expected);
    // Where no signal is expected, the button must not have become checked either.
    QCOMPARE(button->isChecked(), checkable && !expected.isEmpty());
}

void tst_ButtonItem::checkedChangesOnlyWhileCheckable()
{
    ButtonItem button;
    QSignalSpy toggled(&button, &ButtonItem::toggled);
    button.setChecked(true);
    // Asking for checked has no effect while the button is not checkable, and the request is not
    // remembered.
    QVERIFY(!button.isChecked());
    button.setCheckable(true);
    button.setChecked(true);
    QVERIFY(button.isChecked());
    QVERIFY(button.property("checked").toBool());
    // Setting the state from code is silent; toggled reports only what the user does.
    QCOMPARE(toggled.count(), 0);
}

void tst_ButtonItem::unsetIconSizeReadsTheStyleSize()
{
    ButtonItem button;
    const int side = QApplication::style()->pixelMetric(QStyle::PM_ButtonIconSize);
    QCOMPARE(button.iconSize(), QSizeF(side, side));
    QCOMPARE(button.property("iconSize").toSizeF(), QSizeF(side, side));

    QStyleOptionButton option;
    button.initStyleOption(&option, nullptr);
    // The getter fills in the style's size, but the style option keeps -1 for "not set".
    QCOMPARE(option.iconSize, QSize(-1, -1));

    button.setIconSize(QSizeF(20, -1));
    // One negative side makes the whole size count as unset, so the 20 is not used either.
    QCOMPARE(button.iconSize(), QSizeF(side, side));
    button.setIconSize(QSizeF(20.4, 23.6));
    QCOMPARE(button.iconSize(), QSizeF(20.4, 23.6));
    button.initStyleOption(&option, nullptr);
    // The getter keeps the fractions, while the option rounds: 20.4 to 20 and 23.6 to 24.
    QCOMPARE(option.iconSize, QSize(20, 24));
}

void tst_ButtonItem::geometryCentredOnTheOrigin()
{
    // Without arguments a button is 32x32.
    QCOMPARE(ButtonItem().boundingRect(), QRectF(-16, -16, 32, 32));
    // Odd sides: the halves are whole units, so the right edge sticks out.
    QCOMPARE(ButtonItem(25, 11).boundingRect(), QRectF(-12, -5, 25, 11));
    QCOMPARE(ButtonItem().type(), QGraphicsItem::UserType + 17);
}

void tst_ButtonItem::paintsThroughTheSharedFace()
{
    ButtonItem button(40, 30);
    button.setPen(QPen(Qt::black));
    button.setBrush(QBrush(QColor(0, 160, 0)));
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    button.setIcon(QIcon(icon));
    button.setIconSize(QSizeF(16, 16));

    QStyleOptionButton option;
    button.initStyleOption(&option, nullptr);
    QCOMPARE(option.palette.color(QPalette::Active, QPalette::Button), QColor(0, 160, 0));
    // The brush colours only the enabled button; a disabled one keeps this grey.
    QCOMPARE(option.palette.color(QPalette::Disabled, QPalette::Button), QColor(212, 208, 200));
    QVERIFY(option.state & QStyle::State_Raised);

    const QImage raised = render(button);
    // The 16x16 icon is centred in 40x30, from x = 12 and y = 7, so the middle pixel belongs to
    // it.
    QCOMPARE(raised.pixelColor(20, 15), QColor(Qt::red));
    bool greenFace = false;
    // Looks at the strip left of the icon, x 2 to 11. One clearly green pixel is enough, as the
    // style may shade the face.
    for (int x = 2; x < 12 && !greenFace; ++x)
        greenFace = raised.pixelColor(x, 15).green() > raised.pixelColor(x, 15).red() + 100;
    QVERIFY(greenFace);

    button.setCheckable(true);
    button.setChecked(true);
    button.initStyleOption(&option, nullptr);
    // Checked alone is enough to look pressed, without a mouse press.
    QVERIFY(option.state & QStyle::State_Sunken);

    // The style source comes back after a release.
    ButtonItem::releaseSharedObjects();
    ButtonItem second;
    QCOMPARE(render(second).isNull(), false);
}

// Keys keep their drawn bevels: whatever was drawn before, a key looks as the
// style draws it for its own size, state, colours, text and picture.
void tst_ButtonItem::keptFacesDrawAsTheStyle_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("face");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    QTest::newRow("grey, raised") << QSize(48, 22) << QColor(224, 224, 224) << false << true << QString();
    QTest::newRow("green after grey") << QSize(48, 22) << QColor(0, 160, 0) << false << true << QString();
    QTest::newRow("green, sunken") << QSize(48, 22) << QColor(0, 160, 0) << true << true << QString();
    QTest::newRow("green, disabled") << QSize(48, 22) << QColor(0, 160, 0) << false << false << QString();
    QTest::newRow("another size, text") << QSize(80, 40) << QColor(0, 160, 0) << false << true << QStringLiteral("Ack");
}

void tst_ButtonItem::keptFacesDrawAsTheStyle()
{
    QFETCH(QSize, size);
    QFETCH(QColor, face);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    QPixmap icon(12, 12);
    icon.fill(Qt::red);
    // The second button of the same look meets whatever the first one left drawn, so both the
    // first drawing and a reused one are compared with the style.
    for (int copy = 0; copy < 2; ++copy) {
        ButtonItem button(size.width(), size.height());
        button.setPen(QPen(Qt::black));
        button.setBrush(QBrush(face));
        button.setIcon(QIcon(icon));
        button.setIconSize(QSizeF(12, 12));
        button.setText(text);
        button.setCheckable(true);
        button.setChecked(checked);
        // Set after the colours: the disabled row must ignore the green brush just as the style
        // does.
        button.setEnabled(enabled);
        QVERIFY(alike(render(button), drawnByTheStyle(button)));
    }
}

void tst_ButtonItem::moveKeyRepeatsWhileHeld()
{
    QGraphicsScene scene(0, 0, 200, 200);
    auto *key = new moveKeypad(moveKeypad::Down);
    scene.addItem(key);
    key->setPos(100, 100);
    // clicked is overloaded, so the version that carries a direction has to be picked by its type.
    QSignalSpy clicked(key, qOverload<moveKeypad::MoveDirection>(&moveKeypad::clicked));
    sendMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(100, 100));
    // By the clock, not by a count over a fixed wait: a loaded machine
    // delays the repeat timer, never the repeats themselves.
    QTRY_VERIFY_WITH_TIMEOUT(clicked.count() >= 3, 5000);
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(100, 100));
    const int held = clicked.count();
    QCOMPARE(clicked.first().first().value<moveKeypad::MoveDirection>(), moveKeypad::Down);
    // Long enough for a repeat timer that was still running to show itself after the release.
    QTest::qWait(400);
    QCOMPARE(clicked.count(), held);

    // A short tap on a busy panel: the loop comes back only after the repeat
    // was due, with the release behind it. The tap moves by one step.
    clicked.clear();
    sendMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(100, 100));
    // Sleeps without running the event loop, so the timer falls due unserved; processEvents() then
    // delivers it while the button still counts as held. Waiting with qWait here would test an
    // ordinary long press instead.
    QThread::msleep(450);
    QCoreApplication::processEvents();
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(100, 100));
    QTest::qWait(400);
    // The press itself makes the one step, and the late timer must not add a second.
    QCOMPARE(clicked.count(), 1);
}

void tst_ButtonItem::moveElementDrags_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("delta");

    QTest::newRow("left drag") << int(Qt::LeftButton) << QPoint(10, -3);
    // The empty delta stands for "no move expected" and selects the branch in the test.
    QTest::newRow("right drag") << int(Qt::RightButton) << QPoint();
}

void tst_ButtonItem::moveElementDrags()
{
    QFETCH(int, button);
    QFETCH(QPoint, delta);

    QGraphicsScene scene(0, 0, 600, 200);
    auto *element = new moveElement;
    scene.addItem(element);
    // Children come in the order they were added, and the test relies on this below when it takes
    // the fourth as the Right key.
    const QList<QGraphicsItem *> keys = element->childItems();
    QCOMPARE(keys.size(), 4);
    QCOMPARE(element->geometry().right(), element->hintRect().right());
    for (QGraphicsItem *key : keys)
        QVERIFY(!static_cast<ButtonItem *>(key->toGraphicsObject())->icon().isNull());
    QSignalSpy moved(element, &moveElement::movePos);
    // The element stays at the scene's origin, so its own coordinates can be used as scene
    // positions.
    const QPointF start = element->hintRect().center();
    const auto mouseButton = Qt::MouseButton(button);
    sendMouse(scene, QEvent::GraphicsSceneMousePress, start, mouseButton);
    sendMouse(scene, QEvent::GraphicsSceneMouseMove, start + QPointF(10, -3), mouseButton);
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, start + QPointF(10, -3), mouseButton);
    if (delta.isNull()) {
        QCOMPARE(moved.count(), 0);
    } else {
        // One signal for press, move and release together, carrying the way moved, (10, -3), and
        // not a position.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.first().first().toPoint(), delta);
    }

    // The keys report through the panel.
    QSignalSpy clicked(element, &moveElement::clicked);
    // A key is centred on its origin, so its scene position is also its middle. The press uses the
    // left button in both rows, so the keys are tested after an ignored right drag too.
    sendMouse(scene, QEvent::GraphicsSceneMousePress, keys.at(3)->scenePos());
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, keys.at(3)->scenePos());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().value<moveKeypad::MoveDirection>(), moveKeypad::Right);
}

QTEST_MAIN(tst_ButtonItem)
#include "tst_ButtonItem.moc"
