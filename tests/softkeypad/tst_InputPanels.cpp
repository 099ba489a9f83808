/*
 * Runs the number and text panels through Qt Test without any application field behind them. Both
 * panels belong to the InputContext singleton; initTestCase moves them into one host window and
 * the tests share them from then on. A typical test shows a panel, sends mouse events to its keys
 * and compares the emitted signals or the widget state. Since the panels outlive a test, cleanup
 * hides them and resets their styles before the next one, and connections to a test's local
 * variables have to end with that test.
 */
#include "KeypadTestMain.h"

#include "ChinesePanel.h"
#include "ControlButton.h"
#include "HPushButton.h"
#include "KeyButton.h"
#include "MoveButton.h"
#include "NumberInputPanel.h"
#include "StringInputPanel.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>

#include <memory>

// The panels on their own: keys, locks, modes, styles.
class tst_InputPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void dragStopsAtTheEdges();
    void heldKeyAndRepeat();
    void enterOrder_data();
    void enterOrder();
    void ampersandCommitsOneAmpersand();
    void modeKeys_data();
    void modeKeys();
    void reopeningGivesEnglishLowerCase();
    void enterIconColour_data();
    void enterIconColour();
    void hintShowsOnlyWhenGiven();
    void keysReleasedWhenHidden();
    void missingResourceKeepsPanelsWorking_data();
    void missingResourceKeepsPanelsWorking();
    void opaqueOnlyWhereTheSheetCovers_data();
    void opaqueOnlyWhereTheSheetCovers();

private:
    NumberInputPanel *numbers() const { return InputContext::instance()->numberPanel(); }
    StringInputPanel *texts() const { return InputContext::instance()->stringPanel(); }
    // Leaves the button down, so the caller has to release the key or hide the panel afterwards;
    // the held-key tests depend on this.
    static void press(QWidget *key) { QTest::mousePress(key, Qt::LeftButton); }
    static void click(QWidget *key)
    {
        QTest::mousePress(key, Qt::LeftButton);
        QTest::mouseRelease(key, Qt::LeftButton);
    }
    // Parent of the shared panels and of those built in a test. Its 800 x 480 size is the movement
    // area that the drag test calculates with.
    QWidget *m_host = nullptr;
};

void tst_InputPanels::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the test functions, so none of them has to
    // check the context again.
    QVERIFY2(InputContext::instance(), "the softkeypad plug-in was not loaded through QT_IM_MODULE");
    m_host = new QWidget;
    m_host->resize(800, 480);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
    // setParent also resets the window flags, which makes the panels children inside the host:
    // their positions are host coordinates and m_host->grab() includes them. It hides them too, so
    // each test shows the panel it needs.
    numbers()->setParent(m_host);
    texts()->setParent(m_host);
}

// Qt Test calls this after every test function and every data row, also after a failed one. Hiding
// ends what a test left open, and the empty style brings back the sheet that the data tables call
// the default.
void tst_InputPanels::cleanup()
{
    numbers()->hide();
    texts()->hide();
    InputContext::instance()->setNumberStyle(QString());
    InputContext::instance()->setStringStyle(QString());
}

void tst_InputPanels::dragStopsAtTheEdges()
{
    NumberInputPanel *panel = numbers();
    panel->setMoveBounds(m_host->rect());
    // The size has to be settled before the move, because the expected bottom right corner is
    // worked out from the panel's width and height.
    panel->adjustSize();
    panel->move(100, 50);
    panel->show();
    MoveButton *handle = panel->moveHandle();
    const QPoint start = handle->rect().center();
    // Presses at the handle's centre and then moves by the given offset. The global position is
    // passed explicitly, so an offset far beyond the screen still arrives in full. No release is
    // sent; the next call simply starts with a new press where the handle is by then.
    const auto drag = [handle, start](const QPoint &by) {
        QMouseEvent down(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &down);
        const QPoint to = start + by;
        // A move has no causing button, hence NoButton, while the held left button is given in the
        // buttons argument.
        QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(start) + by, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
    };
    drag(QPoint(30, 20));
    // Within the bounds the panel follows one to one: 100 + 30 = 130 and 50 + 20 = 70.
    QCOMPARE(panel->pos(), QPoint(130, 70));
    drag(QPoint(5000, 5000));
    // The whole panel stays inside: a panel 300 wide, for example, would stop at x = 500.
    QCOMPARE(panel->pos(), QPoint(800 - panel->width(), 480 - panel->height()));
    drag(QPoint(-5000, -5000));
    QCOMPARE(panel->pos(), QPoint(0, 0));
}

void tst_InputPanels::heldKeyAndRepeat()
{
    NumberInputPanel *panel = numbers();
    panel->show();
    QSignalSpy keys(panel, &BaseInputPanel::characterGenerated);
    press(panel->key('5'));
    // A second press without a release in between must not type again; the count stays 1 until the
    // key has been let go.
    press(panel->key('5'));
    QCOMPARE(keys.count(), 1);
    QTest::mouseRelease(panel->key('5'), Qt::LeftButton);
    press(panel->key('5'));
    QCOMPARE(keys.count(), 2);
    QTest::mouseRelease(panel->key('5'), Qt::LeftButton);

    keys.clear();
    // Keys are looked up by the character code they send. This one repeats while held: a single
    // press has to give at least three signals, and the waiting macro runs the event loop so that
    // the repeats can happen.
    press(panel->key(8));
    QTRY_VERIFY_WITH_TIMEOUT(keys.count() >= 3, 5000);
    QTest::mouseRelease(panel->key(8), Qt::LeftButton);
    for (const QList<QVariant> &key : keys)
        QCOMPARE(key.first().value<QChar>(), QChar(8));
}

// The two panels announce Enter in opposite orders: the number panel sends character 13 before it
// hides, the text panel hides first. Code listening to both signals can depend on this, so each
// order is pinned.
void tst_InputPanels::enterOrder_data()
{
    QTest::addColumn<bool>("numberPanel");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("number: 13, then hidden") << true << QStringList{"13", "hidden"};
    QTest::newRow("text: hidden, then 13") << false << QStringList{"hidden", "13"};
}

void tst_InputPanels::enterOrder()
{
    QFETCH(bool, numberPanel);
    QFETCH(QStringList, order);
    // The conditional operator needs a common type, so one branch is cast to the base class and
    // the other converts implicitly.
    BaseInputPanel *panel = numberPanel ? static_cast<BaseInputPanel *>(numbers()) : texts();
    panel->show();
    QStringList seen;
    const auto a = connect(panel, &BaseInputPanel::characterGenerated, this,
                           [&seen](QChar c) { seen.append(QString::number(c.unicode())); });
    const auto b = connect(panel, &BaseInputPanel::hidden, this, [&seen] { seen.append(QStringLiteral("hidden")); });
    QWidget *enter = numberPanel ? static_cast<QWidget *>(numbers()->key(13)) : texts()->enterKey();
    click(enter);
    // The lambdas hold a reference to the local list, while the panel and the test object live on.
    // Disconnecting before the first check matters because a failing QCOMPARE returns at once.
    disconnect(a);
    disconnect(b);
    QCOMPARE(seen, order);
    QVERIFY(!panel->isVisible());
}

void tst_InputPanels::ampersandCommitsOneAmpersand()
{
    StringInputPanel *panel = texts();
    panel->show();
    click(panel->symbolsKey());
    // A button's text treats a single ampersand as a shortcut marker, so the label doubles it to
    // show one. The committed text must not carry that doubling.
    QCOMPARE(panel->letterKey(7)->text(), QStringLiteral("&&"));
    QSignalSpy committed(panel, &StringInputPanel::textGenerated);
    click(panel->letterKey(7));
    QCOMPARE(committed.count(), 1);
    QCOMPARE(committed.first().first().toString(), QStringLiteral("&"));
}

void tst_InputPanels::modeKeys_data()
{
    // Keys: s Shift, l language, y symbols.
    QTest::addColumn<QString>("keys");
    // As the rows show, 0 is English letters, 1 is symbols and 2 is pinyin. Shift does not change
    // the mode, only the case of the letters.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("firstLetter");
    QTest::addColumn<bool>("shiftEnabled");
    QTest::addColumn<bool>("shiftShown");
    QTest::addColumn<bool>("languageEnabled");
    QTest::addColumn<bool>("languageShown");
    QTest::addColumn<QString>("languageText");
    QTest::addColumn<QString>("symbolsText");
    QTest::addColumn<bool>("extrasShown");

    // Enabled and shown are separate columns because they change separately: Shift disables the
    // language key and pinyin disables Shift, yet both stay visible; symbols hides the two without
    // disabling them.
    QTest::newRow("opened") << "" << 0 << "q" << true << true << true << true << "EN/CH" << "#?!" << false;
    QTest::newRow("shift") << "s" << 0 << "Q" << true << true << false << true << "EN/CH" << "#?!" << false;
    QTest::newRow("shift twice") << "ss" << 0 << "q" << true << true << true << true << "EN/CH" << "#?!" << false;
    QTest::newRow("pinyin") << "l" << 2 << "q" << false << true << true << true << "CH/EN" << "#?!" << false;
    QTest::newRow("pinyin and back") << "ll" << 0 << "q" << true << true << true << true << "EN/CH" << "#?!" << false;
    QTest::newRow("symbols") << "y" << 1 << "~" << true << false << true << false << "EN/CH" << "Back" << true;
    QTest::newRow("symbols back") << "yy" << 0 << "q" << true << true << true << true << "EN/CH" << "#?!" << false;
    // Symbols is a detour that keeps the state before it: after "syy" the first letter is still
    // "Q" and the language key still disabled. The row below checks the same for pinyin.
    QTest::newRow("shift, symbols, back") << "syy" << 0 << "Q" << true << true << false << true << "EN/CH" << "#?!"
                                         << false;
    QTest::newRow("pinyin, symbols, back") << "lyy" << 2 << "q" << false << true << true << true << "CH/EN" << "#?!"
                                          << false;
}

void tst_InputPanels::modeKeys()
{
    QFETCH(QString, keys);
    StringInputPanel *panel = texts();
    panel->show();
    // The empty string of the "opened" row clicks nothing, so that row checks the state straight
    // after show().
    for (QChar key : keys) {
        if (key == QLatin1Char('s'))
            click(panel->shiftKey());
        else if (key == QLatin1Char('l'))
            click(panel->languageKey());
        else
            click(panel->symbolsKey());
    }
    // QTEST compares with the data column of that name in the current row, so these columns need
    // no QFETCH.
    QTEST(panel->mode(), "mode");
    QTEST(panel->letterKey(0)->text(), "firstLetter");
    QTEST(panel->shiftKey()->isEnabled(), "shiftEnabled");
    QTEST(panel->shiftKey()->isVisible(), "shiftShown");
    QTEST(panel->languageKey()->isEnabled(), "languageEnabled");
    QTEST(panel->languageKey()->isVisible(), "languageShown");
    QTEST(panel->languageKey()->text(), "languageText");
    QTEST(panel->symbolsKey()->text(), "symbolsText");
    QTEST(panel->extraKey(0)->isVisible(), "extrasShown");
}

// Unlike the way back from symbols, hiding and showing forgets the state. The first half leaves
// with Shift on and symbols open, the second with pinyin on, and both must come back in mode 0.
void tst_InputPanels::reopeningGivesEnglishLowerCase()
{
    StringInputPanel *panel = texts();
    panel->show();
    click(panel->shiftKey());
    click(panel->symbolsKey());
    panel->hide();
    panel->show();
    QCOMPARE(panel->mode(), 0);
    QCOMPARE(panel->letterKey(0)->text(), QStringLiteral("q"));
    QVERIFY(panel->shiftKey()->isVisible());
    QVERIFY(panel->languageKey()->isEnabled());
    click(panel->languageKey());
    panel->hide();
    panel->show();
    QCOMPARE(panel->mode(), 0);
    // isHidden() asks about the bar's own state, whereas !isVisible() would also hold if merely a
    // parent were hidden.
    QVERIFY(panel->candidateBar()->isHidden());
}

void tst_InputPanels::enterIconColour_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("default sheet") << QString() << QColor(0x2d, 0x2d, 0x2d);
    // A sheet that names no text colour is expected to give a black icon, so the icon follows the
    // sheet and not a fixed colour.
    QTest::newRow("sheet without a colour") << QStringLiteral("ControlButton { background: #e8ecf0; min-width: 79px; "
                                                              "min-height: 73px; }")
                                            << QColor(Qt::black);
}

void tst_InputPanels::enterIconColour()
{
    QFETCH(QString, sheet);
    QFETCH(QColor, colour);
    InputContext::instance()->setNumberStyle(sheet);
    QPushButton *enter = numbers()->key(13);
    const QImage icon = enter->icon().pixmap(QSize(50, 50)).toImage();
    QVERIFY(!icon.isNull());
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            // Edge pixels smoothed by antialiasing are partly transparent and may be rounded, so
            // only fully opaque ones are compared exactly.
            if (pixel.alpha() == 255) {
                ++opaque;
                QCOMPARE(pixel.rgb(), colour.rgb());
            }
        }
    }
    // Without this, an icon with no opaque pixels would pass, as the loop would have compared
    // nothing.
    QVERIFY(opaque > 20);
}

void tst_InputPanels::hintShowsOnlyWhenGiven()
{
    NumberInputPanel *panel = numbers();
    panel->show();
    panel->setTipText(QStringLiteral("0~100"));
    // isVisible() is true only while the parents are visible too, which is why the panel is shown
    // first.
    QVERIFY(panel->limitLabel()->isVisible());
    QCOMPARE(panel->limitLabel()->text(), QStringLiteral("0~100"));
    panel->setTipText(QString());
    QVERIFY(!panel->limitLabel()->isVisible());
}

void tst_InputPanels::keysReleasedWhenHidden()
{
    // A physical Enter (or Enter on a screen item) closes the panel while a
    // key may still be down: the next opening shows every key up.
    NumberInputPanel *panel = numbers();
    panel->show();
    press(panel->key('7'));
    QVERIFY(panel->key('7')->isDown());
    // setDown changes only the button's state and emits no pressed or clicked signal. A real click
    // on Enter would close the panel before the test does.
    panel->key(13)->setDown(true);
    panel->hide();
    panel->show();
    QVERIFY(!panel->key('7')->isDown());
    QVERIFY(!panel->key(13)->isDown());
    QSignalSpy keys(panel, &BaseInputPanel::characterGenerated);
    // The first press of this key never got its release. That it types again shows that hiding
    // also ended the hold which blocks a second press.
    press(panel->key('7'));
    QCOMPARE(keys.count(), 1);
    QTest::mouseRelease(panel->key('7'), Qt::LeftButton);

    // A panel in a scene's proxy gets no leave event for a finger that went
    // on (nor for one whose panel was handed back): keys touched before stay
    // under the pointer. The key touched now is the only one lit.
    const auto lit = [panel] {
        int count = 0;
        for (HPushButton *key : panel->findChildren<HPushButton *>())
            count += key->underMouse();
        return count;
    };
    // underMouse() reads this attribute, so setting it by hand recreates the stale state: three
    // keys count as lit until the Enter event for '1' clears the other two.
    panel->key('5')->setAttribute(Qt::WA_UnderMouse);
    panel->key(127)->setAttribute(Qt::WA_UnderMouse);
    panel->key('1')->setAttribute(Qt::WA_UnderMouse);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(panel->key('1'), &enter);
    QCOMPARE(lit(), 1);
    QVERIFY(panel->key('1')->underMouse());
    panel->hide();
    panel->show();
    QCOMPARE(lit(), 0);
}

void tst_InputPanels::missingResourceKeepsPanelsWorking_data()
{
    QTest::addColumn<bool>("numberPanel");
    QTest::addColumn<bool>("withoutResources");

    // The first row uses the shared number panel with the resources in place. The other two remove
    // them and build a new panel of the given kind.
    QTest::newRow("number panel, sheet without sizes") << true << false;
    QTest::newRow("number panel, no icons nor sheets") << true << true;
    QTest::newRow("text panel, no icons nor sheets") << false << true;
}

// A sheet that leaves out the keys' sizes, or a build whose icons and sheets
// are gone: the panels still show, paint and type.
void tst_InputPanels::missingResourceKeepsPanelsWorking()
{
    QFETCH(bool, numberPanel);
    QFETCH(bool, withoutResources);

    if (!withoutResources) {
        InputContext::instance()->setNumberStyle(QStringLiteral("KeyButton { min-width: 20px; }"));
        NumberInputPanel *panel = numbers();
        panel->show();
        QSignalSpy keys(panel, &BaseInputPanel::characterGenerated);
        click(panel->key('1'));
        QCOMPARE(keys.count(), 1);
        return;
    }
    // Unregisters the compiled-in files for the whole process. The guard registers them again on
    // every way out, including the early return of a failed check, because later tests need the
    // default sheets and icons.
    Q_CLEANUP_RESOURCE(softkeypad);
    const auto restore = qScopeGuard([] { Q_INIT_RESOURCE(softkeypad); });
    QVERIFY(!QFile::exists(QStringLiteral(":/images/enter.svg")));
    // The panels in use take their sheets again (the context kept their text).
    InputContext::instance()->setNumberStyle(QString());
    InputContext::instance()->setStringStyle(QString());
    QVERIFY(!numbers()->key(13)->icon().isNull());

    // Declared before the panel so that it is destroyed after it: the lambdas below write into
    // this list by reference.
    QStringList typed;
    // New panels are needed because the shared ones were built while the resources were still
    // there. The host is their parent as well, but deleting a child removes it from its parent, so
    // it is not deleted twice.
    std::unique_ptr<BaseInputPanel> panel;
    QPushButton *digit = nullptr;
    QPushButton *enter = nullptr;
    if (numberPanel) {
        auto *fresh = new NumberInputPanel(InputContext::instance(), m_host);
        digit = fresh->key('1');
        enter = fresh->key(13);
        panel.reset(fresh);
    } else {
        auto *fresh = new StringInputPanel(InputContext::instance(), m_host);
        // The argument is a position, not the digit: key 0 types "1".
        digit = fresh->digitKey(0);
        enter = fresh->enterKey();
        connect(fresh, &StringInputPanel::textGenerated, this, [&typed](const QString &text) { typed << text; });
        panel.reset(fresh);
    }
    // The number panel sends both keys through this signal. The text panel sends the digit as text
    // and only Enter as a character, so both signals feed one list and the same expectation fits
    // either panel.
    connect(panel.get(), &BaseInputPanel::characterGenerated, this, [&typed](QChar c) { typed << QString(c); });
    panel->setPanelStyle(numberPanel ? QStringLiteral("KeyButton { min-width: 40px; min-height: 40px; }")
                                     : QStringLiteral("KeyButton { color: #2d2d2d; }"));
    panel->show();
    QVERIFY(!panel->grab().isNull());
    click(digit);
    click(enter);
    QCOMPARE(typed, QStringList({QStringLiteral("1"), QString(QChar(13))}));
    panel.reset();
}

void tst_InputPanels::opaqueOnlyWhereTheSheetCovers_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("opaque");
    // A custom sheet replaces the default one, so the key sizes are added to the sheets that
    // change only the panel.
    const QString keys = QStringLiteral("KeyButton, ControlButton { min-width: 79px; min-height: 73px; }");
    QTest::newRow("default sheet") << QString() << true;
    QTest::newRow("translucent background") << QStringLiteral("NumberInputPanel { background: rgba(168, 176, 188, 128); }") + keys
                                            << false;
    // The background colour itself is solid here, but the corners outside the curve stay
    // uncovered, so the panel must not count as opaque.
    QTest::newRow("rounded corners")
        << QStringLiteral("NumberInputPanel { background: #a8b0bc; border-radius: 12px; }") + keys << false;
}

// Over a panel whose sheet covers it the window beneath is not painted
// first (every opening would pay for it): the panel then draws its own
// background, and a panel that lets the window show through stays as it is.
void tst_InputPanels::opaqueOnlyWhereTheSheetCovers()
{
    QFETCH(QString, sheet);
    QFETCH(bool, opaque);
    InputContext::instance()->setNumberStyle(sheet);
    NumberInputPanel *panel = numbers();
    panel->move(10, 10);
    panel->show();
    QCOMPARE(panel->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
    // Where the panel shows between its keys, its colour on the window's.
    class Backdrop : public QWidget
    {
    public:
        using QWidget::QWidget;
        // Pure red is easy to tell from the panel's colours, so any red pixel in the grab is a
        // place where the panel drew nothing.
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::red); }
    };
    Backdrop backdrop(m_host);
    backdrop.setGeometry(panel->geometry());
    backdrop.show();
    // The backdrop was created later and therefore lies on top of the panel until the panel is
    // raised.
    panel->raise();
    // Grabbing the host, not the panel, gives the two widgets as composed on screen. RGB32 pixels
    // read back with full alpha, as qRgb() values have, so they compare directly.
    const QImage shown = m_host->grab(panel->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    int panelColour = 0;
    int backdropColour = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            // The half-transparent row matches neither counter: 168, 176, 188 at alpha 128 over
            // red comes to about 211, 88, 94.
            panelColour += pixel == qRgb(0xa8, 0xb0, 0xbc);
            backdropColour += pixel == qRgb(255, 0, 0);
        }
    }
    // The panel's colour is required only in the opaque row, as the blended background would fail
    // it.
    QVERIFY2(panelColour > 100 || !opaque, "the panel's background was not drawn");
    // Only rounded corners leave pure red. The translucent sheet tints the whole area, so its
    // count is 0 like that of the opaque one.
    QCOMPARE(backdropColour > 0, sheet.contains(QLatin1String("border-radius")));
    // A sheet changed while the panel shows decides again.
    InputContext::instance()->setNumberStyle(opaque ? QStringLiteral("NumberInputPanel { background: transparent; }")
                                                    : QString());
    // Each row switches to the opposite kind of sheet, so the attribute has to be both set and
    // cleared on a visible panel.
    QCOMPARE(panel->testAttribute(Qt::WA_OpaquePaintEvent), !opaque);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
KEYPAD_TEST_MAIN(tst_InputPanels)
#include "tst_InputPanels.moc"
