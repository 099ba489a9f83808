/*
 * Drives the on-screen keyboard with real editors, from line edits and spin boxes to items in a
 * graphics scene, and checks when a panel opens, where it lies, what its keys do and who owns it.
 * init() gives each test a fresh, active 800 by 480 main window and cleanup() deletes it with its
 * editors. The keyboard and its number and string panels outlive those windows, so a test has to
 * leave them usable for the next one. A typical test focuses an editor, opens the panel by a tap
 * or by showInputPanel(), presses panel keys and compares the editor with the panel's own line.
 * The last test shuts the keyboard down for good.
 */
#include "KeypadTestMain.h"

#include "ChinesePanel.h"
#include "ControlButton.h"
#include "HPushButton.h"
#include "InputLine.h"
#include "IpLineEdit.h"
#include "KeyButton.h"
#include "NumberInputPanel.h"
#include "PressPosition.h"
#include "StringInputPanel.h"

#include <QDialog>
#include <QGraphicsObject>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>

// A screen item as the keyboard sees it: text, its change signal, clear and
// the select slots, by name only.
class TextItem : public QGraphicsObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit TextItem(const QString &text)
        : m_text(text)
    {
        // setFlags() replaces the whole set while setFlag() adds to it, so the order counts: the
        // other way round, the input method flag would be lost.
        setFlags(ItemIsFocusable);
        setFlag(ItemAcceptsInputMethod);
    }
    // The fixed size of 200 by 30 enters the positions expected in
    // editorSwitchMovesConnectionsOnlyWhileHidden().
    QRectF boundingRect() const override { return QRectF(0, 0, 200, 30); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        // The signal goes out on each call, even for an unchanged text. It is how the panel's line
        // follows a change made in the item while the panel is open.
        m_text = text;
        emit textChanged(text);
    }
    // Counts the calls of slot_selectAll(), since the item has no selection that a test could look
    // at.
    int selectAllCalls = 0;

signals:
    void textChanged(const QString &text);

public slots:
    // Goes through setText() so that clearing is announced like any other change.
    void clear() { setText(QString()); }
    void slot_selectAll() { ++selectAllCalls; }

private:
    QString m_text;
};

// The keyboard on widget editors, through the plug-in Qt loads.
class tst_InputContext : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opening_data();
    void opening();
    void placement_data();
    void placement();
    void besideTheEditor_data();
    void besideTheEditor();
    void opensBesideTheEditor();
    void backspaceAfterOpeningDeletesOneCharacter();
    void editorSwitchMovesConnectionsOnlyWhileHidden();
    void pressesWhileOpen();
    void physicalKeysGoToThePanel();
    void refusedKeyIsToldAndTheEntryGoesOn_data();
    void refusedKeyIsToldAndTheEntryGoesOn();
    void smallStyleAndBack();
    void lineAreaWidthShiftsTheCaret();
    void destroyedEditorsAndFocus();
    void hiddenPanelStaysInItsWindow();
    void sceneKeepsTheProxyUntilItsViewGoes();
    void smallDialogGetsTheWholePanel_data();
    void smallDialogGetsTheWholePanel();
    // Last: the keyboard is gone afterwards.
    void nothingAfterQuit();

private:
    // Asked anew on each use and null when the plug-in is not loaded, which initTestCase() rules
    // out before the other tests run.
    InputContext *keyboard() const { return InputContext::instance(); }
    // Belongs to the running test only: created in init(), deleted in cleanup(). Editors made as
    // its children need no deletion of their own.
    QWidget *m_window = nullptr;
};

void tst_InputContext::initTestCase()
{
    QVERIFY2(keyboard(), "the softkeypad plug-in was not loaded through QT_IM_MODULE");
}

void tst_InputContext::init()
{
    m_window = new QWidget;
    m_window->resize(800, 480);
    // The keyboard has to learn of the new main window each time, as the one from the test before
    // has been deleted.
    keyboard()->setMainWidget(m_window);
    m_window->show();
    m_window->activateWindow();
    // Widgets gain the keyboard focus only in an active window, and nearly every test starts by
    // focusing an editor.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_InputContext::cleanup()
{
    // A panel still hosted by this window must not be deleted along with it, because the next test
    // uses the same panel again.
    delete m_window;
    m_window = nullptr;
    // Gives events still queued by this test a turn before the next one begins.
    QTest::qWait(1);
}

void tst_InputContext::opening_data()
{
    // `opensOnFocus` tells whether focus alone shows the panel; if not, a tap has to.
    // `numberPanel` tells which of the two panels is expected.
    QTest::addColumn<QString>("editorKind");
    QTest::addColumn<int>("policy");
    QTest::addColumn<bool>("numberHint");
    QTest::addColumn<bool>("opensOnFocus");
    QTest::addColumn<bool>("numberPanel");

    // The rows show two separate rules: the focus policy decides when the panel opens, and the
    // input method hint decides which one. A spin box holds a number, yet without the hint it gets
    // the string panel.
    QTest::newRow("click focus: on focus") << "line" << int(Qt::ClickFocus) << false << true << false;
    QTest::newRow("strong focus: on a tap") << "line" << int(Qt::StrongFocus) << false << false << false;
    QTest::newRow("number hint: number panel") << "line" << int(Qt::StrongFocus) << true << false << true;
    QTest::newRow("spin box without hint: text") << "spin" << int(Qt::StrongFocus) << false << false << false;
    QTest::newRow("spin box with hint: number") << "spin" << int(Qt::StrongFocus) << true << false << true;
}

void tst_InputContext::opening()
{
    QFETCH(QString, editorKind);
    QFETCH(int, policy);
    QFETCH(bool, numberHint);
    QFETCH(bool, opensOnFocus);
    QFETCH(bool, numberPanel);

    QWidget *editor = nullptr;
    QLineEdit *line = nullptr;
    // `line` stays null for a spin box, and the checks further down use that to tell the two kinds
    // apart.
    if (editorKind == QLatin1String("spin")) {
        auto *spin = new QSpinBox(m_window);
        spin->setValue(42);
        editor = spin;
    } else {
        line = new QLineEdit(QStringLiteral("hello"), m_window);
        editor = line;
    }
    editor->setFocusPolicy(Qt::FocusPolicy(policy));
    if (numberHint)
        editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    editor->setGeometry(100, 50, 200, 30);
    editor->show();

    editor->setFocus();
    // Either the editor itself or a widget inside it may hold the focus, as a spin box contains a
    // line edit.
    QTRY_VERIFY(editor->hasFocus() || editor->isAncestorOf(QApplication::focusWidget()));
    BaseInputPanel *expected = numberPanel ? static_cast<BaseInputPanel *>(keyboard()->numberPanel())
                                           : static_cast<BaseInputPanel *>(keyboard()->stringPanel());
    // Checked at once after the focus arrives, so a panel that opens on focus must do so without
    // waiting for a tap.
    QCOMPARE(expected->isVisible(), opensOnFocus);
    if (!opensOnFocus) {
        // The click is sent straight to the widget named here. In a spin box the inner line edit
        // is what a finger would hit, so it has to be the target.
        QTest::mouseClick(editorKind == QLatin1String("spin") ? editor->findChild<QLineEdit *>() : editor, Qt::LeftButton,
                          Qt::NoModifier, QPoint(20, 15));
        QTRY_VERIFY(expected->isVisible());
    }
    QCOMPARE(keyboard()->currentPanel(), expected);
    QCOMPARE(expected->parentWidget(), m_window);
    if (line) {
        // Opening selects the editor's whole text and copies it to the panel's line, so the first
        // key typed replaces the old entry.
        QCOMPARE(line->selectedText(), QStringLiteral("hello"));
        QCOMPARE(expected->inputLine()->text(), QStringLiteral("hello"));
    } else {
        QCOMPARE(expected->inputLine()->text(), QStringLiteral("42"));
    }
    keyboard()->hideInputPanel();
    QVERIFY(!expected->isVisible());
}

void tst_InputContext::placement_data()
{
    // `anchor` is the lower left corner of the editor and `anchorHeight` the editor's height,
    // needed when the panel has to go above it.
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<int>("anchorHeight");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QPoint>("expected");

    // The panel goes 2 pixels below the anchor: 80 + 2 = 82, and 82 + 300 stays within 480.
    QTest::newRow("below") << QPoint(100, 80) << 30 << QSize(300, 300) << QRect(0, 0, 800, 480) << QPoint(100, 82);
    // Below would end at 402 + 300 = 702, past 480, so the panel goes above the editor: 400 - 30 -
    // 300 - 2 = 68.
    QTest::newRow("above near the bottom") << QPoint(100, 400) << 30 << QSize(300, 300) << QRect(0, 0, 800, 480)
                                           << QPoint(100, 68);
    // 178 + 2 + 300 is exactly 480, which still counts as fitting.
    QTest::newRow("fits exactly below") << QPoint(0, 178) << 30 << QSize(300, 300) << QRect(0, 0, 800, 480)
                                        << QPoint(0, 180);
    // Below ends at 602 and above would start at 200 - 30 - 400 - 2 = -232, so the top of the
    // bounds wins, even if the editor is covered.
    QTest::newRow("never above the top") << QPoint(0, 200) << 30 << QSize(300, 400) << QRect(0, 0, 800, 480)
                                         << QPoint(0, 0);
    // 700 + 300 passes the right edge at 800, so x moves back to 800 - 300 = 500.
    QTest::newRow("shifted left at the right edge") << QPoint(700, 50) << 30 << QSize(300, 200)
                                                    << QRect(0, 0, 800, 480) << QPoint(500, 52);
    // The panel is wider than the bounds: lining it up on the right would give 810 - 900 = -90, so
    // the left edge at 10 takes precedence.
    QTest::newRow("never past the left") << QPoint(700, 50) << 30 << QSize(900, 200) << QRect(10, 0, 800, 480)
                                         << QPoint(10, 52);
    // Bounds that do not start at 0 show that the limits are the main widget's edges: above would
    // be 300 - 20 - 200 - 2 = 78, which is raised to 100.
    QTest::newRow("never above the main widget") << QPoint(150, 300) << 20 << QSize(200, 200)
                                                 << QRect(100, 100, 400, 300) << QPoint(150, 100);
}

void tst_InputContext::placement()
{
    QFETCH(QPoint, anchor);
    QFETCH(int, anchorHeight);
    QFETCH(QSize, panel);
    QFETCH(QRect, bounds);
    QFETCH(QPoint, expected);
    QCOMPARE(InputContext::panelPosition(anchor, anchorHeight, panel, bounds), expected);
}

void tst_InputContext::besideTheEditor_data()
{
    // `at` is where the panel would be put first and `expected` where it ends up. The panel is 346
    // by 345 and the bounds are 800 by 480 in all rows.
    QTest::addColumn<QRect>("editor");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("expected");

    const QRect editor(373, 240, 130, 30);   // a small dialog's field, mid-screen
    QTest::newRow("clear of the editor: kept") << editor << QPoint(0, 0) << QPoint(0, 0);
    // To the right means 2 pixels past the editor: 100 + 130 + 2 = 232. Vertically the panel is
    // centred on it: the middle row 254 less half of 345, rounded down to 172, gives 82.
    QTest::newRow("covering it: to its right") << QRect(100, 240, 130, 30) << QPoint(100, 0) << QPoint(232, 82);
    // The right side would need 505 + 346 = 851 pixels, more than 800, so the left is taken: 373 -
    // 346 - 2 = 25.
    QTest::newRow("no room right: to its left") << editor << QPoint(373, 0) << QPoint(25, 82);
    // Centring would put the top at 454 - 172 = 282, but then the panel would leave the bounds, so
    // it stops at 480 - 345 = 135.
    QTest::newRow("level with it inside the bounds") << QRect(10, 440, 100, 30) << QPoint(10, 135) << QPoint(112, 135);
    // The right would end at 502 + 346 = 848 and the left would start at 300 - 346 - 2 = -48. With
    // neither possible the first position stands, although it covers the editor.
    QTest::newRow("no room either side: kept") << QRect(300, 240, 200, 30) << QPoint(300, 0) << QPoint(300, 0);
}

void tst_InputContext::besideTheEditor()
{
    QFETCH(QRect, editor);
    QFETCH(QPoint, at);
    QFETCH(QPoint, expected);
    QCOMPARE(InputContext::besideEditor(editor, QSize(346, 345), QRect(0, 0, 800, 480), at), expected);
}

void tst_InputContext::opensBesideTheEditor()
{
    auto *low = new QLineEdit(m_window);
    low->setGeometry(600, 430, 150, 30);
    low->show();
    low->setFocus();
    keyboard()->showInputPanel();
    StringInputPanel *panel = keyboard()->stringPanel();
    QTRY_VERIFY(panel->isVisible());
    // Too low for the panel below: above the editor, inside the window, with
    // room below it for the candidate bar it shows in pinyin mode.
    const int growth = panel->growth();
    // The height the panel still expects to gain when its candidate bar appears. It has to be
    // clearly above zero, or the checks after it would prove nothing.
    QVERIFY(growth > 20);
    // The sum is 426: the editor's last row 459, less its height of 30, the gap of 2 and 1 for the
    // inclusive bottom. The panel ends higher than that by the growth it keeps free.
    QCOMPARE(panel->geometry().bottom() + growth, 430 + 29 + 2 - 30 - 4 - 1);
    QVERIFY(panel->geometry().right() <= 799);
    QCOMPARE(keyboard()->editorRect(), low->geometry());
    // The first letter in pinyin mode brings the bar: the keys stay where
    // they were, the editor stays uncovered.
    const QRect opened = panel->geometry();
    // The language key switches to pinyin and the first letter then produces candidates, so the
    // bar comes up as it would for a user.
    for (QWidget *key : { static_cast<QWidget *>(panel->languageKey()), static_cast<QWidget *>(panel->letterKey(0)) }) {
        QTest::mousePress(key, Qt::LeftButton);
        QTest::mouseRelease(key, Qt::LeftButton);
    }
    QCOMPARE(panel->mode(), int(StringInputPanel::Pinyin));
    QTRY_VERIFY(panel->candidateBar()->isVisible());
    QTest::qWait(50);   // the queued re-placement
    QCOMPARE(panel->geometry().topLeft(), opened.topLeft());
    QVERIFY(panel->geometry().bottom() < low->geometry().top());
    // With the bar shown there is nothing left to reserve; the growth has been used up by the
    // panel's larger height.
    QCOMPARE(panel->growth(), 0);
}

void tst_InputContext::backspaceAfterOpeningDeletesOneCharacter()
{
    auto *line = new QLineEdit(QStringLiteral("abcdefgh"), m_window);
    line->setGeometry(100, 50, 300, 30);
    line->show();
    line->setFocus();
    // Four pixels past the width of "abcd" puts the tap well inside the text, near position 4.
    const QPoint tap(line->fontMetrics().horizontalAdvance(QStringLiteral("abcd")) + 4, 15);
    QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, tap);
    StringInputPanel *panel = keyboard()->stringPanel();
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(line->selectedText(), line->text());
    // Opening replaced the caret with a selection of everything, so the tapped position is worked
    // out from the coordinates and not read from the caret.
    const int under = line->cursorPositionAt(tap);
    QVERIFY(under > 0 && under < 8);
    QTest::mousePress(panel->bspKey(), Qt::LeftButton);
    QTest::mouseRelease(panel->bspKey(), Qt::LeftButton);
    QString expected = QStringLiteral("abcdefgh");
    // Backspace removes the one character before the tapped position, not the selected text. With
    // a tap at position 4 the "d" goes and "abcefgh" remains.
    expected.remove(under - 1, 1);
    QCOMPARE(line->text(), expected);
    QCOMPARE(panel->inputLine()->text(), expected);
}

void tst_InputContext::editorSwitchMovesConnectionsOnlyWhileHidden()
{
    // Screen items: the focus moves between items while the view keeps it.
    auto *view = new QGraphicsView(m_window);
    // The scene is as large as the view, and the frame and scroll bars are switched off below, so
    // scene and view coordinates are the same and the positions at the end can be written as plain
    // numbers.
    auto *scene = new QGraphicsScene(0, 0, 600, 400, view);
    view->setScene(scene);
    view->setGeometry(0, 0, 600, 400);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->show();
    auto *first = new TextItem(QStringLiteral("one"));
    auto *second = new TextItem(QStringLiteral("two"));
    second->setPos(0, 100);
    scene->addItem(first);
    scene->addItem(second);
    view->setFocus();
    scene->setFocusItem(first);
    StringInputPanel *panel = keyboard()->stringPanel();
    keyboard()->showInputPanel();
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(keyboard()->watchedEditor(), first);
    QCOMPARE(first->selectAllCalls, 1);

    // The panel is open, so the move of the focus must not change the watched editor: the panel's
    // line goes on showing and following the first item until it is hidden.
    scene->setFocusItem(second);
    keyboard()->showInputPanel();
    QCOMPARE(keyboard()->watchedEditor(), first);
    QCOMPARE(panel->inputLine()->text(), QStringLiteral("one"));
    first->setText(QStringLiteral("mirrored"));
    QCOMPARE(panel->inputLine()->text(), QStringLiteral("mirrored"));

    // Hiding and showing again is the moment when the connections move to the item that has the
    // focus now.
    keyboard()->hideInputPanel();
    keyboard()->showInputPanel();
    QCOMPARE(keyboard()->watchedEditor(), second);
    QCOMPARE(panel->inputLine()->text(), QStringLiteral("two"));
    // The first item still emits its signal, but nobody on the panel's side may be listening any
    // more.
    first->setText(QStringLiteral("ignored"));
    QCOMPARE(panel->inputLine()->text(), QStringLiteral("two"));
    // Below the item, inside the view's window coordinates.
    QCOMPARE(panel->pos(), QPoint(0, 100 + 30 + 2));
    // The anchor is the item's bottom edge, one below its last row.
    QCOMPARE(keyboard()->editorRect(), QRect(0, 101, 200, 30));
}

void tst_InputContext::pressesWhileOpen()
{
    auto *line = new QLineEdit(QStringLiteral("abcdefgh"), m_window);
    // Lies outside the panel and gives the press further down a place that could take the focus,
    // which makes the check that it does not meaningful.
    auto *other = new QLineEdit(m_window);
    line->setGeometry(100, 50, 300, 30);
    other->setGeometry(500, 400, 100, 30);
    line->show();
    other->show();
    line->setFocus();
    keyboard()->showInputPanel();
    StringInputPanel *panel = keyboard()->stringPanel();
    QTRY_VERIFY(panel->isVisible());

    // On the editor: the caret moves under the press, the panel stays.
    QTest::mousePress(line, Qt::LeftButton, Qt::NoModifier, QPoint(30, 15));
    QVERIFY(panel->isVisible());
    QCOMPARE(line->cursorPosition(), line->cursorPositionAt(QPoint(30, 15)));
    QVERIFY(!line->hasSelectedText());

    // On the panel's background between keys: nothing, and no caret position.
    const QString before = line->text();
    const QPoint lastPress = PressPosition::lastGlobal();
    QWindow *window = m_window->windowHandle();
    // The panel's top left corner, where no key lies.
    const QPoint background = panel->geometry().topLeft();
    QSignalSpy keys(panel, &BaseInputPanel::characterGenerated);
    // Sent to the window instead of a widget, so that Qt looks up the receiver under the point and
    // the keyboard sees the press on the way, as with a real one.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, background);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, background);
    QVERIFY(panel->isVisible());
    QCOMPARE(line->text(), before);
    QCOMPARE(keys.count(), 0);
    QCOMPARE(PressPosition::lastGlobal(), lastPress);

    // Outside: Escape to the editor, the panel closes, the press is consumed
    // (the focus stays where it was).
    const QPoint outside = other->geometry().center();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, outside, 300);
    QVERIFY(!panel->isVisible());
    QCOMPARE(keys.count(), 1);
    // Code 27 is Escape, the same character the Escape key gives.
    QCOMPARE(keys.first().first().value<QChar>(), QChar(27));
    QVERIFY(line->hasFocus());
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, outside);
    // The press was kept from the widgets but its position was still recorded, unlike the one on
    // the panel's background.
    QCOMPARE(PressPosition::lastGlobal(), m_window->mapToGlobal(outside));
}

namespace {

// Taps the key of the panel that types `c` (letters, digits, point, sign;
// '\b' Backspace, '\x7f' the clear key).
void tapKey(BaseInputPanel *panel, QChar c)
{
    QAbstractButton *key = nullptr;
    if (auto *numbers = qobject_cast<NumberInputPanel *>(panel)) {
        // The number panel finds its keys by character code, so Backspace, clear, point and sign
        // need no cases of their own here.
        key = numbers->key(c.unicode());
    } else {
        auto *letters = static_cast<StringInputPanel *>(panel);
        // The string panel numbers its letter keys by keyboard rows, so "q" is 0 and "a" is 10.
        // Digit keys run from 1 to 9 with 0 last: "1" gives (1 + 9) % 10 = 0 and "0" gives 9.
        // Other characters must not be passed for this panel.
        const int letter = QStringLiteral("qwertyuiopasdfghjklzxcvbnm").indexOf(c);
        if (c == QLatin1Char('\b'))
            key = letters->bspKey();
        else if (c == QChar(127))
            key = letters->clearKey();
        else
            key = letter >= 0 ? static_cast<QAbstractButton *>(letters->letterKey(letter))
                              : letters->digitKey((c.digitValue() + 9) % 10);
    }
    QVERIFY(key);
    QTest::mousePress(key, Qt::LeftButton);
    QTest::mouseRelease(key, Qt::LeftButton);
}

void tapEnter(BaseInputPanel *panel)
{
    // Key 13, the carriage return code, is Enter on the number panel, while the string panel has
    // an accessor for it.
    QAbstractButton *enter = qobject_cast<NumberInputPanel *>(panel)
        ? static_cast<NumberInputPanel *>(panel)->key(13)
        : static_cast<QAbstractButton *>(static_cast<StringInputPanel *>(panel)->enterKey());
    QTest::mousePress(enter, Qt::LeftButton);
    QTest::mouseRelease(enter, Qt::LeftButton);
}

// Pixels of the line's picture in its selection colour.
int highlighted(QLineEdit *line)
{
    // The picture is rendered by the widget itself, so nothing lying over the line on the screen
    // can disturb the count. Only exact matches count, which leaves out blended pixels at the
    // edges of letters.
    const QImage shot = line->grab().toImage();
    const QColor colour = line->palette().color(QPalette::Active, QPalette::Highlight);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            count += shot.pixelColor(x, y) == colour;
    }
    return count;
}

} // namespace

// A key the editor does not take is refused in words beside the panel's
// line, which stays in sight; every key the editor takes, Backspace, clear
// and Enter go on working at once, and Enter takes the entry as shown.
void tst_InputContext::refusedKeyIsToldAndTheEntryGoesOn_data()
{
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("typed");     // '\b' Backspace, '\x7f' clear
    QTest::addColumn<QString>("refusal");   // what the panel says at the first refusal
    QTest::addColumn<QString>("entered");   // the editor's text when Enter takes it

    // The first key replaces the selected text, so "1" starts afresh. The point is refused, and
    // "2" and "3" still arrive, giving "123".
    QTest::newRow("point on whole numbers") << "count" << "1.23" << "Not accepted: ." << "123";
    // 99 is within the range, but the third 9 would make 999, past 255. It is refused and 99
    // stays.
    QTest::newRow("minutes past their range") << "minutes" << "999" << "Not accepted: 9\nMin:0 Max:255" << "99";
    QTest::newRow("sign on a range without one") << "minutes" << "-7" << "Not accepted: +/-\nMin:0 Max:255" << "7";
    // "abc" fills the three characters and the "d" is refused. Backspace leaves "ab", and now the
    // same "d" is accepted.
    QTest::newRow("name past its length") << "name" << "abcd\bd" << "Not accepted: d\nAt most 3 characters" << "abd";
    // The hint above the number panel's line tells the rule already.
    QTest::newRow("address part past 255") << "address" << "300.1.1.1" << "Not accepted: 0" << "30.1.1.1";
    // The literal is split because a hex escape takes all hex digits that follow: written in one
    // piece, the 5 would become part of the escape.
    QTest::newRow("clear, then a refusal") << "count" << "\x7f" "5.5" << "Not accepted: ." << "55";
}

void tst_InputContext::refusedKeyIsToldAndTheEntryGoesOn()
{
    QFETCH(QString, editor);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(QString, entered);

    // Exactly one of `line` and `spin` is set below, and the later checks choose their signal and
    // text by which one it is.
    QWidget *widget = nullptr;
    QLineEdit *line = nullptr;
    QSpinBox *spin = nullptr;
    if (editor == QLatin1String("minutes")) {
        spin = new QSpinBox(m_window);
        spin->setRange(0, 255);
        spin->setValue(30);
        spin->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        widget = spin;
    } else if (editor == QLatin1String("address")) {
        line = new IpLineEdit(m_window);
        line->setText(QStringLiteral("192.168.1.100"));
    } else if (editor == QLatin1String("name")) {
        line = new QLineEdit(QStringLiteral("xy"), m_window);
        line->setMaxLength(3);
    } else {
        line = new QLineEdit(QStringLiteral("12"), m_window);
        line->setValidator(new QIntValidator(-1000, 1000, line));
        line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    if (line)
        widget = line;
    widget->setGeometry(100, 50, 200, 30);
    widget->show();
    widget->setFocus();
    keyboard()->showInputPanel();
    BaseInputPanel *panel = keyboard()->currentPanel();
    QTRY_VERIFY(panel && panel->isVisible());
    // The string-based form is used because the object and its signal are chosen at run time. A
    // spin box has no returnPressed(), so its editingFinished() stands for Enter.
    QSignalSpy enters(line ? static_cast<QObject *>(line) : static_cast<QObject *>(spin),
                      line ? SIGNAL(returnPressed()) : SIGNAL(editingFinished()));
    const auto text = [&] { return line ? line->text() : spin->text(); };
    // The editor's text, selected on opening, looks selected on the line.
    QVERIFY(panel->inputLine()->showsWhollySelected());
    QVERIFY(highlighted(panel->inputLine()) > 0);

    bool refused = false;
    for (const QChar c : typed) {
        tapKey(panel, c);
        // The clear key and Backspace are never refused.
        if (c == QLatin1Char('\b') || c == QChar(127))
            QVERIFY2(!panel->showsRefusal(), qPrintable(panel->refusalLabel()->text()));
        if (!panel->showsRefusal())
            continue;
        // Only the first refusal is compared with the row's wording.
        if (!refused) {
            QCOMPARE(panel->refusalLabel()->text(), refusal);
            // Beside the line, the line whole and showing the entry.
            QTRY_VERIFY(panel->refusalLabel()->isVisible());
            QVERIFY(!panel->refusalLabel()->geometry().intersects(panel->inputLine()->geometry()));
            QVERIFY(panel->inputLine()->isVisible());
            QVERIFY(panel->inputLine()->width() >= panel->refusalLabel()->width() - 2);
            QCOMPARE(panel->inputLine()->text(), text());
        }
        refused = true;
    }
    // Without at least one refusal the row would have skipped the checks inside the loop and
    // proved nothing.
    QVERIFY(refused);
    QVERIFY(!panel->inputLine()->showsWhollySelected());
    // Typing has ended the selection, so the panel's line must no longer be painted as selected,
    // whatever was refused on the way.
    QCOMPARE(highlighted(panel->inputLine()), 0);
    QCOMPARE(text(), entered);
    QCOMPARE(panel->inputLine()->text(), text());
    tapEnter(panel);
    QVERIFY(!panel->isVisible());
    QVERIFY(!panel->showsRefusal());
    // Enter must reach the editor exactly once, even after a refusal.
    QCOMPARE(enters.count(), 1);
    QCOMPARE(text(), entered);
    if (auto *address = qobject_cast<IpLineEdit *>(line))
        QCOMPARE(address->IPText(), entered);
    if (spin)
        QCOMPARE(spin->value(), entered.toInt());
}

void tst_InputContext::physicalKeysGoToThePanel()
{
    auto *line = new QLineEdit(m_window);
    line->setGeometry(100, 50, 300, 30);
    line->show();
    line->setFocus();
    keyboard()->showInputPanel();
    StringInputPanel *panel = keyboard()->stringPanel();
    QTRY_VERIFY(panel->isVisible());
    // Sent to the editor, not the panel. With the panel open, the keys still end up in the
    // editor's text.
    QTest::keyClicks(line, QStringLiteral("ab"));
    QCOMPARE(line->text(), QStringLiteral("ab"));
    QTest::keyClick(line, Qt::Key_Escape);
    QVERIFY(!panel->isVisible());
    // With the panel closed by Escape, typing goes on in the editor, and the earlier text is
    // neither selected nor lost.
    QTest::keyClicks(line, QStringLiteral("c"));
    QCOMPARE(line->text(), QStringLiteral("abc"));
}

void tst_InputContext::smallStyleAndBack()
{
    NumberInputPanel *panel = keyboard()->numberPanel();
    QCOMPARE(panel->key('5')->minimumSize(), QSize(79, 73));
    keyboard()->setSmallStyle();
    QCOMPARE(panel->key('5')->minimumSize(), QSize(50, 43));
    QCOMPARE(keyboard()->stringPanel()->letterKey(0)->minimumSize(), QSize(45, 40));
    // An empty style string brings back the built-in look. Both panels have to be restored, as the
    // tests after this one use the same panels.
    keyboard()->setNumberStyle(QString());
    keyboard()->setStringStyle(QString());
    QCOMPARE(panel->key('5')->minimumSize(), QSize(79, 73));
    QCOMPARE(keyboard()->stringPanel()->letterKey(0)->minimumSize(), QSize(59, 53));
}

void tst_InputContext::lineAreaWidthShiftsTheCaret()
{
    const QString text = QStringLiteral("0123456789012345678901234567890123456789");
    auto *gcode = new QPlainTextEdit(text, m_window);
    // A dynamic property by which an editor tells the keyboard how wide a strip at its left holds
    // line numbers. The keyboard takes that width off the press before it places the caret.
    gcode->setProperty("lineAreaWidth", 40);
    gcode->setGeometry(10, 10, 500, 80);
    gcode->show();
    gcode->setFocus();
    keyboard()->showInputPanel();
    QTRY_VERIFY(keyboard()->stringPanel()->isVisible());
    const QPoint press(200, 12);
    // The press is given in the editor's coordinates, but the viewport receives it, so its offset
    // inside the frame is subtracted.
    QTest::mousePress(gcode->viewport(), Qt::LeftButton, Qt::NoModifier, press - gcode->viewport()->pos());
    const int shifted = gcode->cursorForPosition(press - QPoint(40, 0)).position();
    QCOMPARE(gcode->textCursor().position(), shifted);
    // Makes sure that 40 pixels really lead to another character; otherwise the check above would
    // pass without any shift.
    QVERIFY(shifted != gcode->cursorForPosition(press).position());
}

void tst_InputContext::destroyedEditorsAndFocus()
{
    auto *line = new QLineEdit(QStringLiteral("gone"), m_window);
    line->setGeometry(10, 10, 100, 30);
    line->show();
    line->setFocus();
    keyboard()->showInputPanel();
    StringInputPanel *panel = keyboard()->stringPanel();
    QTRY_VERIFY(panel->isVisible());
    // A watched editor destroyed while the panel shows: keys go nowhere, no crash.
    delete line;
    QVERIFY(!keyboard()->watchedEditor());
    QTest::mousePress(panel->letterKey(0), Qt::LeftButton);
    QTest::mouseRelease(panel->letterKey(0), Qt::LeftButton);
    QTest::mousePress(panel->enterKey(), Qt::LeftButton);
    QTest::mouseRelease(panel->enterKey(), Qt::LeftButton);
    // Enter still closes the panel although there is no editor left to receive it.
    QVERIFY(!panel->isVisible());

    // A focus widget deleted by the key it receives.
    auto *doomed = new QLineEdit(m_window);
    doomed->setGeometry(10, 10, 100, 30);
    doomed->show();
    doomed->setFocus();
    connect(doomed, &QLineEdit::textChanged, doomed, &QObject::deleteLater);
    // Deletes the editor at once, in the middle of the delivery of Enter, so the keyboard may not
    // touch it after sending the key.
    connect(doomed, &QLineEdit::returnPressed, doomed, [doomed] { delete doomed; });
    keyboard()->showInputPanel();
    QTRY_VERIFY(panel->isVisible());
    QPointer<QLineEdit> watch(doomed);
    QTest::mousePress(panel->enterKey(), Qt::LeftButton);
    QVERIFY(!watch);
    // The release comes after the editor has gone and must still be handled.
    QTest::mouseRelease(panel->enterKey(), Qt::LeftButton);

    // The window hosting the panel dies while it shows: the panel survives it.
    auto *window = new QWidget;
    window->resize(300, 300);
    auto *edit = new QLineEdit(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    edit->setFocus();
    keyboard()->showInputPanel();
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(panel->parentWidget(), window);
    QPointer<StringInputPanel> survivor(panel);
    // Deleting a widget deletes its children, so the panel has to leave the window before that
    // happens. It ends up without a parent, ready for the next window.
    delete window;
    QVERIFY(survivor);
    QVERIFY(!survivor->parentWidget());
}

// Taking a styled panel out of its window and back re-polishes every key:
// a window keeps its hidden panel, and lets it go when it goes itself.
void tst_InputContext::hiddenPanelStaysInItsWindow()
{
    auto *window = new QWidget;
    window->resize(400, 300);
    auto *edit = new QLineEdit(window);
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    edit->setFocus();
    NumberInputPanel *panel = keyboard()->numberPanel();
    keyboard()->showInputPanel();
    QTRY_VERIFY(panel->isVisible());
    keyboard()->hideInputPanel();
    // Hiding may queue work. Waiting a moment shows that the panel is still in the window
    // afterwards too, not only right after the call.
    QTest::qWait(1);
    QCOMPARE(panel->parentWidget(), window);

    // Counts the changes of parent and lets each event through, so the panel behaves as it would
    // without the filter.
    class ParentChanges : public QObject
    {
    public:
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::ParentChange;
            return false;
        }
    } changes;
    panel->installEventFilter(&changes);
    keyboard()->showInputPanel();
    QTRY_VERIFY(panel->isVisible());
    // Opening again in the same window must find the panel already in place. A single count here
    // would mean that it had been taken out and put back.
    QCOMPARE(changes.count, 0);
    keyboard()->hideInputPanel();
    QTest::qWait(1);
    panel->removeEventFilter(&changes);

    QPointer<NumberInputPanel> survivor(panel);
    delete window;
    QVERIFY(survivor);
    QVERIFY(!survivor->parentWidget());
    QVERIFY(survivor->isHidden());
}

// A view that is its own window shows the panel through a proxy in its
// scene: kept outside the scene while the panel is hidden and shown again
// at the next opening; the panel comes back whole when the view goes.
void tst_InputContext::sceneKeepsTheProxyUntilItsViewGoes()
{
    // Made without a parent, so it is a window of its own and the panel goes into its scene, not
    // beside the view in a main window.
    auto *view = new QGraphicsView;
    auto *scene = new QGraphicsScene(0, 0, 600, 400, view);
    view->setScene(scene);
    view->resize(600, 400);
    auto *item = new TextItem(QStringLiteral("one"));
    scene->addItem(item);
    view->show();
    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view));
    scene->setFocusItem(item);
    StringInputPanel *panel = keyboard()->stringPanel();
    QPointer<QGraphicsProxyWidget> kept;
    // The second round shows that the proxy of the first is used again and not replaced.
    for (int opening = 0; opening < 2; ++opening) {
        keyboard()->showInputPanel();
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(panel->graphicsProxyWidget());
        QCOMPARE(panel->graphicsProxyWidget()->scene(), scene);
        // With sticky focus, a press on the scene's background or on an item that takes no focus
        // leaves the focus item alone. The setting is on only while the panel is open.
        QVERIFY(scene->stickyFocus());
        if (opening == 0)
            kept = panel->graphicsProxyWidget();
        QCOMPARE(panel->graphicsProxyWidget(), kept.data());
        keyboard()->hideInputPanel();
        // The wait ends when the proxy has left the scene or has been deleted; the next line then
        // accepts only the first.
        QTRY_VERIFY(!kept || !kept->scene());
        QVERIFY(kept);
        QVERIFY(!scene->stickyFocus());
    }
    QCOMPARE(panel->graphicsProxyWidget(), kept.data());

    // The scene goes with the view as its child, and the proxy goes too although it is outside the
    // scene. A proxy deletes the widget it holds, so the panel must have been released first.
    delete view;
    QVERIFY(!kept);
    QVERIFY(!panel->graphicsProxyWidget());
    QVERIFY(!panel->parentWidget());
    QVERIFY(panel->isHidden());
    // The deleted view was the active window, and the editor below can get the focus only once the
    // main window is active again.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    auto *line = new QLineEdit(m_window);
    line->show();
    line->setFocus();
    keyboard()->showInputPanel();
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(panel->parentWidget(), m_window);
}

void tst_InputContext::smallDialogGetsTheWholePanel_data()
{
    QTest::addColumn<bool>("numberHint");
    QTest::addColumn<QPoint>("dialogAt");   // in the main window

    // Centred in the main window: (800 - 240) / 2 = 280 and (480 - 164) / 2 = 158.
    QTest::newRow("number panel, centred dialog") << true << QPoint(280, 158);
    QTest::newRow("string panel, centred dialog") << false << QPoint(280, 158);
    // The bottom right corner: 800 - 240 = 560 and 480 - 164 = 316, so there is no room below or
    // to the right of the dialog.
    QTest::newRow("number panel, dialog at the bottom") << true << QPoint(560, 316);
}

// A dialog as small as the runtime's logon dialog, modal over the main window:
// the panel shows whole on the program's screen, beside the field, and keys
// typed on it reach the field while the dialog keeps its activation.
void tst_InputContext::smallDialogGetsTheWholePanel()
{
    QFETCH(bool, numberHint);
    QFETCH(QPoint, dialogAt);

    auto *dialog = new QDialog(m_window);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setFixedSize(240, 164);
    auto *field = new QLineEdit(dialog);
    field->setGeometry(12, 110, 216, 30);
    if (numberHint)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *combo = new QLineEdit(dialog);
    combo->setGeometry(12, 60, 216, 30);
    dialog->move(m_window->mapToGlobal(dialogAt));
    dialog->show();
    dialog->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    QSignalSpy confirmed(field, &QLineEdit::returnPressed);

    field->setFocus();
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    BaseInputPanel *panel = numberHint ? static_cast<BaseInputPanel *>(keyboard()->numberPanel())
                                       : static_cast<BaseInputPanel *>(keyboard()->stringPanel());
    QTRY_VERIFY(panel->isVisible());
    // Confirms that the dialog is too small for this panel; otherwise the test would pass without
    // needing a separate window.
    QVERIFY2(panel->width() > dialog->width() || panel->height() > dialog->height() - field->geometry().bottom(),
             "the dialog would have held this panel");
    const QRect onScreen(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    const QRect screen(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
    QVERIFY2(screen.contains(onScreen), qPrintable(QStringLiteral("panel at %1,%2 %3x%4")
                                                       .arg(onScreen.x()).arg(onScreen.y())
                                                       .arg(onScreen.width()).arg(onScreen.height())));
    // A window of its own: the dialog's edges clip nothing of it.
    QVERIFY(panel->isWindow());
    // Although it is a window, the panel stays a child of the dialog, so it has to be released
    // when the dialog is deleted.
    QCOMPARE(panel->parentWidget(), dialog);

    QPushButton *key = numberHint ? keyboard()->numberPanel()->key('7')
                                  : static_cast<QPushButton *>(keyboard()->stringPanel()->letterKey(0));
    // The label is taken as the expected text, so the test does not depend on how the letter keys
    // are marked.
    const QString typed = key->text();
    QVERIFY(!typed.isEmpty());
    QTest::mouseClick(key, Qt::LeftButton);
    QCOMPARE(field->text(), typed);
    QVERIFY(panel->isVisible());
    // A click on another window would normally move the activation; here the dialog and its field
    // must keep it, or the field would stop receiving keys.
    QCOMPARE(QApplication::activeWindow(), dialog);
    QVERIFY(field->hasFocus());

    QPushButton *enter = numberHint ? keyboard()->numberPanel()->key(13)
                                    : static_cast<QPushButton *>(keyboard()->stringPanel()->enterKey());
    QTest::mouseClick(enter, Qt::LeftButton);
    QTRY_VERIFY(!panel->isVisible());
    QCOMPARE(confirmed.count(), 1);
    QCOMPARE(field->text(), typed);
    QVERIFY(dialog->isVisible());

    // Opened again, a press on the dialog beside the panel closes it with Escape.
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    QTRY_VERIFY(panel->isVisible());
    QTest::mouseClick(key, Qt::LeftButton);
    QPoint beside;
    // The four points lie about 3 pixels inside the 240 by 164 dialog. One that the panel leaves
    // free is used; a point left at its null value would mean that the panel covers them all.
    for (const QPoint &corner : { QPoint(3, 3), QPoint(236, 3), QPoint(3, 160), QPoint(236, 160) }) {
        if (!QRect(panel->pos(), panel->size()).contains(dialog->mapToGlobal(corner)))
            beside = corner;
    }
    QVERIFY(!beside.isNull());
    QSignalSpy keys(panel, &BaseInputPanel::characterGenerated);
    QTest::mousePress(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier, beside);
    QTest::mouseRelease(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier, beside);
    QVERIFY(!panel->isVisible());
    QCOMPARE(keys.count(), 1);
    QCOMPARE(keys.first().first().value<QChar>(), QChar(27));
    // Still 1 from the Enter before, so closing by a press outside did not confirm the entry a
    // second time.
    QCOMPARE(confirmed.count(), 1);
    QVERIFY(dialog->isVisible());   // the tap ended the editing, not the dialog

    // The dialog goes: the panel is let go, whole, and opens in the main window again.
    QPointer<BaseInputPanel> survivor(panel);
    delete dialog;
    QVERIFY(survivor);
    m_window->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), m_window);
    auto *line = new QLineEdit(m_window);
    line->setGeometry(100, 50, 200, 30);
    if (numberHint)
        line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    line->show();
    line->setFocus();
    keyboard()->showInputPanel();
    QTRY_VERIFY(panel->isVisible());
    QVERIFY(!panel->isWindow());
    QCOMPARE(panel->parentWidget(), m_window);
    // Nothing is left of its own window: it would map taps to where that window lay.
    QVERIFY(!panel->windowHandle());
    // The direct mapping to the screen must agree with the one through the main window, or presses
    // would be reported at the wrong place.
    QCOMPARE(key->mapToGlobal(QPoint(0, 0)), key->mapTo(m_window, QPoint(0, 0)) + m_window->mapToGlobal(QPoint(0, 0)));
    QTest::mouseClick(key, Qt::LeftButton);
    QCOMPARE(line->text(), typed);
}

void tst_InputContext::nothingAfterQuit()
{
    auto *line = new QLineEdit(m_window);
    line->show();
    line->setFocus();
    keyboard()->showInputPanel();
    QPointer<StringInputPanel> panel(keyboard()->stringPanel());
    QTRY_VERIFY(panel && panel->isVisible());
    keyboard()->quit();
    // The panels are deleted within quit() itself, not later from the event loop.
    QVERIFY(!panel);
    // The keyboard object outlives its panels, and Qt or the program may still call it, so each of
    // these calls has to do nothing and return.
    keyboard()->showInputPanel();
    keyboard()->setNumberStyle(QString());
    keyboard()->setSmallStyle();
    keyboard()->setEditorPos();
    keyboard()->hideInputPanel();
    QVERIFY(!keyboard()->numberPanel());
    QVERIFY(!keyboard()->stringPanel());
    // With the panels gone, keys reach the editor directly.
    QTest::keyClicks(line, QStringLiteral("ok"));
    QCOMPARE(line->text(), QStringLiteral("ok"));
}

// The main function calls quit() once more after the tests, so a second call must be harmless.
KEYPAD_TEST_MAIN(tst_InputContext)
#include "tst_InputContext.moc"
