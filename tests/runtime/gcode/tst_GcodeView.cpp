/*
 * Exercises a GcodeView that sits in a live test bed: init() puts a fresh view into the bed's
 * scene, and the tests call its slots, click its widgets or tap the scene, then check the editor
 * text, the files on disk, the recorded bit calls and the words on the server. The bed and the
 * program folder last for the whole run, so they can hold files of earlier tests, while the view
 * and the rights start anew each time. A dialog that blocks its caller is answered by a
 * ModalDriver set up before the action. Results that travel through the tag service or depend on
 * the view's periodic look at its file are waited for with a timeout.
 */
#include "ControlButton.h"
#include "CopyDialog.h"
#include "FileSystemModel.h"
#include "GCodeEditor.h"
#include "GcodeView.h"
#include "HMIStyle.h"
#include "InputContext.h"
#include "ItemTestBed.h"
#include "IpLineEdit.h"
#include "KeyButton.h"
#include "ModalDriver.h"
#include "PeerProcess.h"
#include "QSSLineEdit.h"
#include "QSSFileDialog.h"
#include "QSSMessageBox.h"
#include "QSSPushButton.h"
#include "ScreenScene.h"
#include "ScreenView.h"
#include "SoftKeypadSetup.h"
#include "StringInputPanel.h"
#include "UnsavedEditsQuestion.h"
#include "UtilsHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QTextBlock>
#include <QtTest>

// The G-code view on the real tag service: the key word typed into the
// editor and the change mark, rows both ways, the toolbar, rights and edit
// mode, paths kept inside the program folder and the disks, the size bound,
// saves renamed into place and reloaded, edits never dropped unasked,
// locked files, file copies.
class tst_GcodeView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void keyWordTypes_data();
    void keyWordTypes();
    void editsNeedEditModeAndTheRight_data();
    void editsNeedEditModeAndTheRight();
    void changeMarkOnlyForASavedEdit();
    void editingButtonsOnlyInEditMode();
    void operatorEditsOnTheKeyboard_data();
    void operatorEditsOnTheKeyboard();
    void rowsBothWays();
    void toolbarFollowsButtonStatus();
    void withoutTheRightNothingHappens_data();
    void withoutTheRightNothingHappens();
    void openGoesOnAfterTheLogon();
    void leavingWithUnsavedEditsAsks_data();
    void leavingWithUnsavedEditsAsks();
    void programNamedUnderEditsIsAsked_data();
    void programNamedUnderEditsIsAsked();
    void programsPastTheBoundAreRefused_data();
    void programsPastTheBoundAreRefused();
    void refusedPaths_data();
    void refusedPaths();
    void saveIsReloadedAtTheReceivedRow();
    void editsAfterItsOwnSaveAskNothing();
    void newerFileUnderEditsIsAsked();
    void lockedFileLoadsAfterRelease();
    void readerUnderLockSeesWholeFiles();
    void copyReplacesOnlyWhenAgreed();
    void downloadShowsItsResult_data();
    void downloadShowsItsResult();
    void viewDeletedDuringDownload();

private:
    bool write(const QString &path, const QByteArray &content);
    QByteArray read(const QString &path);
    void load(const QString &name);
    // Typed in edit mode (the view's right is -1 until a test sets one).
    void type(const QString &text);
    bool changeBitSet() const;
    // A tap of the operator's finger on a point of the view.
    void tap(const QPoint &inView);
    void tapButton(int index);
    // The scene rectangle of the editor's caret row.
    QRectF caretRowInScene() const;

    // Built once in initTestCase() and released in cleanupTestCase(), while main()'s QApplication
    // still exists.
    std::unique_ptr<ItemTestBed> m_bed;
    // Belongs to m_proxy once setWidget() has taken it, so deleting the proxy deletes the view too
    // and both pointers have to be cleared together.
    GcodeView *m_view = nullptr;
    QGraphicsProxyWidget *m_proxy = nullptr;
    // Comes from GcodeView::programFolder(), so a plain name given to load() and a path the tests
    // write to mean the same file.
    QString m_cnc;
    QString m_disk;
    // Lies outside both the program folder and the disk. It holds out.nc, which refusedPaths()
    // names once by its absolute path and once through a link.
    QTemporaryDir m_outside;
};

// Finds a message box by its object name among the top-level widgets. Hidden boxes are passed
// over, so one already answered but not yet deleted does not count. The result is null when none
// shows, which lets the tests use it both to wait for a box and to assert that none came.
static QSSMessageBox *shownBox(const char *name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
            return qobject_cast<QSSMessageBox *>(widget);
    }
    return nullptr;
}

static QSSMessageBox *reloadQuestion()
{
    return shownBox("reloadQuestion");
}

// Creates the folder if needed and replaces an existing file, since WriteOnly truncates. A failed
// open or a short write gives false. The QFile closes as it goes out of scope, so the content has
// been handed to the file before the caller goes on.
bool tst_GcodeView::write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray tst_GcodeView::read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Names a program the way the controller does, as a new value of the file tag, but calls the slot
// directly. No round trip through the service is needed and the outcome can be checked on the next
// line.
void tst_GcodeView::load(const QString &name)
{
    m_view->slot_fileTagIdChanged(name, 0, ItemTestBed::Path);
}

// Leaves the view in edit mode, so a test that needs view mode has to switch back afterwards. The
// keys go straight to the editor widget and pass neither the scene nor the soft keyboard.
void tst_GcodeView::type(const QString &text)
{
    m_view->setEditable(true);
    QTest::keyClicks(m_view->editor(), text);
}

// Whether the view has set bit 12 of the key word since the test began
// (the call itself: its arrival at the controller is asserted where it counts).
bool tst_GcodeView::changeBitSet() const
{
    // The list starts empty for each test because init() clears it. Only calls that set the bit
    // count; the one that clears the mark on a load is passed over.
    const QList<RecordingService::BitCall> &calls = m_bed->recorder()->bitCalls;
    return std::any_of(calls.begin(), calls.end(), [](const RecordingService::BitCall &call) {
        return call.tagId == ItemTestBed::U16 && call.bit == GcodeView::kModifiedBit && call.value;
    });
}

void tst_GcodeView::initTestCase()
{
    m_bed.reset(new ItemTestBed);
    QVERIFY2(m_bed->start(true), qPrintable(m_bed->error()));
    m_cnc = GcodeView::programFolder();
    m_disk = UtilsHelper::boardPath("/mnt/udisk");
    QVERIFY(QDir().mkpath(m_cnc));
    QVERIFY(QDir().mkpath(m_disk));
    QVERIFY(write(m_outside.filePath("out.nc"), "N10 OUT\n"));
    // QFile::link() does not overwrite, so this fails if the name is already taken in the program
    // folder. The link itself lies inside the folder and its target outside, which is what
    // refusedPaths() needs.
    QVERIFY(QFile::link(m_outside.filePath("out.nc"), m_cnc + "/link-out.nc"));
    // This is static state and not part of the bed, so cleanupTestCase() has to take it back
    // explicitly.
    UtilsHelper::setMountedUdiskStatus(true);
    // The instance exists only if Qt loaded the plug-in while the application was being
    // constructed, which is why main() sets QT_IM_MODULE before that.
    QVERIFY2(InputContext::instance(), "the softkeypad plug-in was not loaded through QT_IM_MODULE");
    InputContext::instance()->setMainWidget(m_bed->view());
    m_bed->view()->activateWindow();
    // Keyboard focus belongs to the active window. Without this wait, the tests that send keys to
    // the bed's view or expect a tap to open the keyboard would depend on timing.
    QVERIFY(QTest::qWaitForWindowActive(m_bed->view()));
}

void tst_GcodeView::cleanupTestCase()
{
    UtilsHelper::setMountedUdiskStatus(false);
    m_bed.reset();
}

void tst_GcodeView::init()
{
    // Three rows with "\r\n" ends: the editor shows them with "\n" and a save writes "\r\n" again,
    // and the tests check both forms. Writing the file anew keeps a saved edit of one test out of
    // the next.
    QVERIFY(write(m_cnc + "/part.nc", "N10 G00 X0\r\nN20 G01 X5\r\nN30 G01 Y5\r\n"));
    m_view = new GcodeView;
    m_view->resize(600, 400);
    m_proxy = new QGraphicsProxyWidget;
    m_proxy->setWidget(m_view);
    m_bed->add(m_proxy, QPointF(10, 10), 88001, {});
    // I16 carries the row, Path the program name and U16 the key word, which is bound through the
    // "visible" tag id. The direct slot calls in the tests pass these same ids as their last
    // argument.
    m_view->setTagId(ItemTestBed::I16);
    m_view->setFileTagId(ItemTestBed::Path);
    m_view->setVisibleTagId(ItemTestBed::U16);
    m_view->setDisplay(true);
    // The user list belongs to the shared bed. A right granted by one test, or a hook that grants
    // it, would otherwise let the next test's edits through without an offer.
    m_bed->users()->granted.clear();
    m_bed->users()->logonOffers.clear();
    m_bed->users()->logonHook = nullptr;
    // A test that saved an edit leaves 0x1000 on the server. The word is set to 0 and its arrival
    // waited for, so the old mark is neither taken for a new one nor delivered in the middle of
    // the next test.
    QVERIFY(m_bed->setServerWords(ItemTestBed::registerOf(ItemTestBed::U16), { 0 }));
    QVERIFY(m_bed->waitTagValue(ItemTestBed::U16, 0));
    // Comes last, so that bit calls made during the set-up do not count in changeBitSet().
    m_bed->recorder()->bitCalls.clear();
}

void tst_GcodeView::cleanup()
{
    // The keyboard may still be open for the editor that is about to be deleted, so it is closed
    // first.
    InputContext::instance()->hideInputPanel();
    // Takes the view with it. After viewDeletedDuringDownload() the pointer is already null, and
    // deleting null does nothing.
    delete m_proxy;
    m_proxy = nullptr;
    m_view = nullptr;
}

void tst_GcodeView::keyWordTypes_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("editing");   // before the word
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("editable");   // after it
    // Bit 11 picks between two sets of keys: 0x004 has bit 2 alone and types "2", while 0x804 adds
    // bit 11 and the same bit 2 types "+". 0x403 has bits 0, 1 and 10 and types "0", "1" and "."
    // in rising bit order. The caret stands after the first "N", hence "N+10", "N210" and
    // "N01.10".
    QTest::newRow("0x804: +") << 0x804 << true << true << "N+10\nN20" << true;
    QTest::newRow("0x004: 2") << 0x004 << true << true << "N210\nN20" << true;
    QTest::newRow("0x403: 0, 1, .") << 0x403 << true << true << "N01.10\nN20" << true;
    // Down, "+", "-", editing, Up, Left, Right: "+-" land in row 1, then
    // the cursor goes up and back and forth.
    QTest::newRow("0x1FFF") << 0x1FFF << true << true << "N10\nN+-20" << true;
    // Outside edit mode the controller types nothing either; its own
    // "editing" key (bit 4 of the second set) comes after "+" and "-".
    QTest::newRow("0x804 outside edit mode") << 0x804 << true << false << "N10\nN20" << false;
    QTest::newRow("0x1FFF outside edit mode") << 0x1FFF << true << false << "N10\nN20" << true;
    // With display off the word is ignored even in edit mode.
    QTest::newRow("display off") << 0x804 << false << true << "N10\nN20" << true;
}

void tst_GcodeView::keyWordTypes()
{
    QFETCH(int, word);
    QFETCH(bool, display);
    QFETCH(bool, editing);
    QFETCH(QString, text);
    QFETCH(bool, editable);
    m_view->editor()->setPlainText("N10\nN20");
    // Puts the caret behind the "N" of the first row, which fixes where the expected texts have
    // the typed characters.
    QTextCursor cursor(m_view->editor()->document());
    cursor.movePosition(QTextCursor::Right);
    m_view->editor()->setTextCursor(cursor);
    m_view->setEditable(editing);
    // The controller's keys need no operator's right.
    m_view->setAuthorizationId(3);
    m_view->setDisplay(display);
    m_view->slot_visibleTagIdChanged(word, 0, ItemTestBed::U16);
    QCOMPARE(m_view->editor()->toPlainText(), text);
    QCOMPARE(m_view->isEditable(), editable);
    QVERIFY(m_bed->users()->logonOffers.isEmpty());
    if (word == 0x1FFF)
        QCOMPARE(m_view->editor()->currentRow(), 0);
    // Typed is not kept: the controller's change bit waits for a save.
    QVERIFY(!changeBitSet());
}

namespace {

// EditLogonAtOffer starts out like EditWithoutRight; the right comes from the logon hook while the
// view is making its offer.
enum Mode { ViewMode, EditWithoutRight, EditWithRight, EditLogonAtOffer };

} // namespace

// addColumn() and QFETCH carry the enum in a QVariant, which needs this declaration. It has to
// stand at global scope, after the enum and outside the unnamed namespace.
Q_DECLARE_METATYPE(Mode)

// Each key that edits, in view mode, in edit mode without the right (a
// user logged off meanwhile), with it, and with a logon made at the offer.
void tst_GcodeView::editsNeedEditModeAndTheRight_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<Mode>("mode");
    const QStringList keys = { "Backspace", "Delete", "Enter", "letter", "digit", "paste", "keyboard text" };
    const QList<QPair<Mode, const char *>> modes = {
        { ViewMode, "view mode" },
        { EditWithoutRight, "edit mode, no right" },
        { EditWithRight, "edit mode, right" },
        { EditLogonAtOffer, "edit mode, logon at the offer" },
    };
    // Seven keys by four modes give 28 rows, with names such as "paste, view mode".
    for (const QString &key : keys) {
        for (const auto &mode : modes)
            QTest::addRow("%s, %s", qPrintable(key), mode.second) << key << mode.first;
    }
}

void tst_GcodeView::editsNeedEditModeAndTheRight()
{
    QFETCH(QString, key);
    QFETCH(Mode, mode);
    load("part.nc");
    const QString loaded = m_view->editor()->toPlainText();
    const QByteArray stored = read(m_cnc + "/part.nc");
    m_view->setAuthorizationId(3);
    m_view->setEditable(mode != ViewMode);
    if (mode == EditWithRight)
        m_bed->users()->granted.insert(3);
    // Stands for an operator who logs on when asked. For the edit to go through, the view has to
    // look at the right again after the offer and then carry on with the same key press.
    if (mode == EditLogonAtOffer)
        m_bed->users()->logonHook = [this] { m_bed->users()->granted.insert(3); };
    GCodeEditor *editor = m_view->editor();
    // At the end of the first row each key has something to change: Backspace takes the "0" of
    // "X0" and Delete joins the next row on. At the very start of the text Backspace would do
    // nothing, and the check would prove nothing.
    editor->moveCursor(QTextCursor::EndOfBlock);
    if (key == "Backspace") {
        QTest::keyClick(editor, Qt::Key_Backspace);
    } else if (key == "Delete") {
        QTest::keyClick(editor, Qt::Key_Delete);
    } else if (key == "Enter") {
        QTest::keyClick(editor, Qt::Key_Return);
    } else if (key == "letter") {
        QTest::keyClick(editor, Qt::Key_Z, Qt::NoModifier);
    } else if (key == "digit") {
        QTest::keyClick(editor, Qt::Key_7);
    } else if (key == "paste") {
        QApplication::clipboard()->setText("G99");
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    } else {
        // An input method delivers its text as a QInputMethodEvent and not as a key press, so a
        // check made in the key handling alone would let it through.
        QInputMethodEvent text;
        text.setCommitString(QStringLiteral("\u4E2D"));
        QApplication::sendEvent(editor, &text);
    }
    const bool edited = mode == EditWithRight || mode == EditLogonAtOffer;
    QCOMPARE(editor->toPlainText() != loaded, edited);
    QCOMPARE(editor->document()->isModified(), edited);
    // In view mode the key is dropped without an offer. In edit mode without the right, one key
    // press brings exactly one offer, and it names right 3.
    QCOMPARE(m_bed->users()->logonOffers,
             mode == EditWithoutRight || mode == EditLogonAtOffer ? QList<int>{ 3 } : QList<int>{});
    QVERIFY(!changeBitSet());
    // Saved with the right: the controller hears of a kept edit only.
    m_bed->users()->granted.insert(3);
    // Called in each mode, view mode included: saving a document that was not edited must neither
    // write the file nor set the bit.
    m_view->slot_save();
    QCOMPARE(changeBitSet(), edited);
    QCOMPARE(read(m_cnc + "/part.nc") != stored, edited);
    // changeBitSet() shows that the view made the call; the server's word shows that it arrived.
    // 0x1000 is bit 12 alone, as the word started at 0.
    if (edited)
        QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::U16), 0x1000, ItemTestBed::WaitMs);
}

void tst_GcodeView::changeMarkOnlyForASavedEdit()
{
    load("part.nc");
    QCOMPARE(m_view->editor()->toPlainText(), QStringLiteral("N10 G00 X0\nN20 G01 X5\nN30 G01 Y5\n"));
    // A save with nothing edited keeps nothing new.
    m_view->slot_save();
    QVERIFY(!changeBitSet());
    type("Z");
    QVERIFY(!changeBitSet());
    m_view->slot_save();
    QVERIFY(changeBitSet());
    // Counted after the save so that the reload, which follows by itself, can be shown to make no
    // further bit call, neither to set the mark nor to clear it.
    const int bitCalls = m_bed->recorder()->bitCalls.size();
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::U16), 0x1000, ItemTestBed::WaitMs);
    // The mark's echo, whenever it comes, types nothing.
    const QString typed = m_view->editor()->toPlainText();
    m_view->slot_visibleTagIdChanged(0x1000, 0, ItemTestBed::U16);
    QCOMPARE(m_view->editor()->toPlainText(), typed);
    // The view's reload of its own save leaves the mark to the controller.
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->editor()->document()->isUndoAvailable(), 3000);
    QCOMPARE(m_view->editor()->toPlainText(), typed);
    QCOMPARE(m_bed->recorder()->bitCalls.size(), bitCalls);
    QCOMPARE(m_bed->serverWord(ItemTestBed::U16), 0x1000);
    // A load clears the mark.
    load("part.nc");
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::U16), 0, ItemTestBed::WaitMs);
    QVERIFY(!m_view->editor()->document()->isModified());
}

void tst_GcodeView::editingButtonsOnlyInEditMode()
{
    // Undo is not in this list because it also depends on there being something to undo. It is
    // checked on its own further down.
    const QList<int> editing = { GcodeView::ClearButton, GcodeView::PasteButton, GcodeView::AddButton,
                                 GcodeView::BackspaceButton };
    // True only if the four toolbar buttons and both replace buttons of the find dialog are in the
    // given state. It uses findDialog() without a null check, so slot_replace() has to open the
    // dialog before the first call.
    const auto buttonsOn = [&](bool on) {
        for (const int index : editing) {
            if (m_view->button(index)->isEnabled() != on)
                return false;
        }
        auto *find = m_view->findDialog();
        return find->findChild<QPushButton *>("replace")->isEnabled() == on
            && find->findChild<QPushButton *>("replaceAll")->isEnabled() == on;
    };
    load("part.nc");
    const QString loaded = m_view->editor()->toPlainText();
    m_view->slot_replace();
    QVERIFY(m_view->findDialog());
    QVERIFY(buttonsOn(false));
    // The find dialog's requests change nothing outside edit mode.
    emit m_view->findDialog()->replaceAll("G01", "G02", false, false, false);
    QCOMPARE(m_view->editor()->toPlainText(), loaded);
    m_view->setEditable(true);
    QVERIFY(buttonsOn(true));
    // Emitting the dialog's signal stands for a press of its button. The view's slot runs within
    // the emit, so the text can be compared straight away.
    emit m_view->findDialog()->replaceAll("G01", "G02", false, false, false);
    QVERIFY(m_view->editor()->toPlainText().contains("G02"));
    QVERIFY(m_view->button(GcodeView::UndoButton)->isEnabled());
    // Back in view mode undo is off too, although there is history.
    m_view->setEditable(false);
    QVERIFY(buttonsOn(false));
    QVERIFY(!m_view->button(GcodeView::UndoButton)->isEnabled());
    // Goes past the disabled button, so the view itself has to refuse the undo outside edit mode.
    m_view->slot_undo();
    QVERIFY(m_view->editor()->toPlainText().contains("G02"));
    m_view->findDialog()->reject();
}

// Sends the click through the graphics view's viewport, so it passes the scene and the proxy
// before it reaches a widget. Focus and the soft keyboard then react as they do to a touch, which
// events sent straight to a widget would not show.
void tst_GcodeView::tap(const QPoint &inView)
{
    const QPoint at = m_bed->viewPoint(m_proxy, inView);
    QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void tst_GcodeView::tapButton(int index)
{
    QSSPushButton *button = m_view->button(index);
    tap(button->mapTo(m_view, button->rect().center()));
}

// Takes the row over the editor's full width, so a keyboard lying over any part of it counts as
// covering it. The rectangle goes from viewport to view to scene coordinates, since the keyboard's
// own rectangle is known in the scene.
QRectF tst_GcodeView::caretRowInScene() const
{
    GCodeEditor *editor = m_view->editor();
    const QRect caret = editor->cursorRect();
    const QRect row(0, caret.top(), editor->viewport()->width(), caret.height());
    return m_proxy->mapRectToScene(QRectF(editor->viewport()->mapTo(m_view, row.topLeft()), row.size()));
}

// What the operator meets editing a program on the soft keyboard, keys
// tapped as he taps them: a row tapped in edit mode (one the keyboard would
// cover where it opens), the keys, and the program afterwards. "%1" in the
// row's text stands for the row as loaded.
void tst_GcodeView::operatorEditsOnTheKeyboard_data()
{
    QTest::addColumn<bool>("tried");          // keys tried in view mode first
    QTest::addColumn<QStringList>("keys");    // "Clr": the keyboard's; "Undo", "Delete": the toolbar's
    QTest::addColumn<QString>("row");         // the tapped row afterwards
    QTest::addColumn<bool>("modified");
    QTest::newRow("X1") << false << QStringList{ "X", "1" } << "%1X1" << true;
    QTest::newRow("X1 after keys tried in view mode") << true << QStringList{ "X", "1" } << "%1X1" << true;
    QTest::newRow("letters and digits after a try") << true << QStringList{ "g", "0", "2" } << "%1g02" << true;
    QTest::newRow("Clr empties the row") << false << QStringList{ "Clr" } << "" << true;
    // Undoing back to the loaded text also clears the document's modified flag, so such a row ends
    // with nothing to ask about on leaving.
    QTest::newRow("Clr, then Undo") << false << QStringList{ "Clr", "Undo" } << "%1" << false;
    QTest::newRow("Clr after a try, then Undo") << true << QStringList{ "Clr", "Undo" } << "%1" << false;
    // The toolbar's clear empties the whole program and not just the tapped row, so a single Undo
    // has to bring all 40 rows back.
    QTest::newRow("the toolbar's clear, then Undo") << false << QStringList{ "Delete", "Undo" } << "%1" << false;
}

void tst_GcodeView::operatorEditsOnTheKeyboard()
{
    QFETCH(bool, tried);
    QFETCH(QStringList, keys);
    QFETCH(QString, row);
    QFETCH(bool, modified);
    QString program;
    for (int i = 0; i < 40; ++i)
        program += QStringLiteral("N%1 G01 X%2\r\n").arg((i + 1) * 10).arg(i);
    QVERIFY(write(m_cnc + "/long.nc", program.toUtf8()));
    // Undo is hidden in the default button status, and a hidden button cannot be tapped.
    QBitArray all(GcodeView::ButtonCount, true);
    m_view->setButtonStatus(all);
    load("long.nc");
    GCodeEditor *editor = m_view->editor();
    const QString loaded = editor->toPlainText();
    InputContext *keyboard = InputContext::instance();
    StringInputPanel *panel = keyboard->stringPanel();
    // cursorRect() moves with the scroll position, so a point holds only until the editor scrolls.
    // That is why it is worked out anew for each use.
    const auto rowPoint = [&](int number) {
        const QRect caret = editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(number)));
        // Past the row's end: the caret goes to its end.
        return editor->viewport()->mapTo(m_view, QPoint(editor->viewport()->width() - 4, caret.center().y()));
    };
    // Keys refused in view mode must leave nothing behind, in the editor or in the keyboard, that
    // changes what the same keys do once edit mode is on.
    if (tried) {
        tap(rowPoint(3));
        QVERIFY(!panel->isVisible());
        QTest::keyClicks(m_bed->view(), "X1");
        QTest::keyClick(m_bed->view(), Qt::Key_Backspace);
        QCOMPARE(editor->toPlainText(), loaded);
    }
    tapButton(GcodeView::EditButton);
    QVERIFY(m_view->isEditable());
    // The row at the middle of the screen: the keyboard has room neither
    // below nor above it.
    int tapped = 0;
    // Looks for the row whose point is nearest to the middle of the scene. On a tie the upper one
    // stays, as the comparison is strict: with the middle at 300 and rows at 290 and 310, the row
    // at 290 is kept.
    const qreal middle = m_bed->scene()->sceneRect().center().y();
    for (int i = 0; i < 40; ++i) {
        const qreal y = m_proxy->mapToScene(QPointF(rowPoint(i))).y();
        if (qAbs(y - middle) < qAbs(m_proxy->mapToScene(QPointF(rowPoint(tapped))).y() - middle))
            tapped = i;
    }
    const QString before = editor->document()->findBlockByNumber(tapped).text();
    // Taken before the keyboard opens. The editor may give up height while the keyboard is there,
    // and the end of the test checks that it gets all of it back.
    const int fullHeight = editor->viewport()->height();
    tap(rowPoint(tapped));
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(editor->currentRow(), tapped);
    // Both conditions are needed: a row scrolled out of the editor does not meet the keyboard
    // either, yet the operator could not see it.
    const auto uncovered = [&] {
        const QRectF keys = panel->graphicsProxyWidget()->sceneBoundingRect();
        return !keys.intersects(caretRowInScene())
            && editor->viewport()->rect().contains(editor->cursorRect());
    };
    QVERIFY2(uncovered(), "the keyboard covers the row being edited");
    for (const QString &key : keys) {
        if (key == QLatin1String("Undo") || key == QLatin1String("Delete")) {
            // The keyboard lies over the toolbar: a tap beside it and the
            // editor closes it first.
            if (panel->isVisible()) {
                const QRectF keys = panel->graphicsProxyWidget()->sceneBoundingRect();
                const QRectF text = m_proxy->mapRectToScene(QRectF(editor->mapTo(m_view, QPoint()), editor->size()));
                const QRectF screen = m_bed->scene()->sceneRect().adjusted(2, 2, -2, -2);
                // A null point means "none found". The corners are moved 2 inwards, which keeps
                // them on the screen and also keeps the top left corner of a scene starting at (0,
                // 0) from being taken for null.
                QPointF beside;
                for (const QPointF &corner : { screen.bottomRight(), screen.topRight(), screen.bottomLeft(), screen.topLeft() }) {
                    if (!keys.contains(corner) && !text.contains(corner))
                        beside = corner;
                }
                QVERIFY2(!beside.isNull(), "no place beside the keyboard");
                QTest::mouseClick(m_bed->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  m_bed->view()->mapFromScene(beside));
                QVERIFY(!panel->isVisible());
            }
            tapButton(key == QLatin1String("Undo") ? GcodeView::UndoButton : GcodeView::ClearButton);
            continue;
        }
        // Holds as long as a data row names its toolbar buttons last, because tapping one of those
        // closes the keyboard first.
        QVERIFY(panel->isVisible());
        if (key == QLatin1String("Clr")) {
            QTest::mouseClick(panel->clearKey(), Qt::LeftButton);
        } else if (key.at(0).isDigit()) {
            // The digit keys are indexed in the order 1 to 9, then 0: "1" gives (1 + 9) % 10 = 0,
            // "2" gives 1 and "0" gives 9.
            QTest::mouseClick(panel->digitKey((key.at(0).digitValue() + 9) % 10), Qt::LeftButton);
        } else {
            const bool upper = key.at(0).isUpper();
            // Shift is pressed only when the case has to change, as the panel keeps its state from
            // key to key. A press each time would switch it back for the second of two capitals.
            if (upper != panel->capsLock())
                QTest::mouseClick(panel->shiftKey(), Qt::LeftButton);
            // Letter keys are numbered row by row as on the keyboard, whatever their case: "g" is
            // 14 and "X" is 20.
            const int index = QStringLiteral("qwertyuiopasdfghjklzxcvbnm").indexOf(key.at(0).toLower());
            QTest::mouseClick(panel->letterKey(index), Qt::LeftButton);
        }
        QVERIFY2(!panel->showsRefusal(), qPrintable(panel->refusalLabel()->text()));
        QVERIFY2(uncovered(), "the keyboard covers the row being edited");
    }
    // A row of "%1" alone means that the whole text is back as loaded. Otherwise just the tapped
    // row differs: if row 19 was tapped, "%1X1" becomes "N200 G01 X19X1".
    QString expected = loaded;
    if (row != QLatin1String("%1")) {
        QStringList rows = loaded.split('\n');
        rows[tapped] = QString(row).replace("%1", before);
        expected = rows.join('\n');
    }
    QCOMPARE(editor->toPlainText(), expected);
    QCOMPARE(editor->document()->isModified(), modified);
    // The keyboard gone, the whole text shows again.
    keyboard->hideInputPanel();
    QTRY_COMPARE(editor->viewport()->height(), fullHeight);
    // Edits left pending are asked about before the screen goes.
    ModalDriver driver;
    // Set up for each data row, although with nothing modified no question comes and handled()
    // stays 0.
    driver.then([](QDialog *box) { box->reject(); });
    QCOMPARE(m_view->mayLeaveScreen(), !modified);
    QCOMPARE(driver.handled(), modified ? 1 : 0);
}

void tst_GcodeView::rowsBothWays()
{
    load("part.nc");
    m_view->slot_tagIdChanged(2, 0, ItemTestBed::I16);
    QCOMPARE(m_view->editor()->currentRow(), 2);
    QCOMPARE(m_view->rowField()->text(), QStringLiteral("2"));
    // The slot call did not touch the server, so the 2 found there was written by the view. Rows
    // count from 0, which makes 2 the last row of the three.
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::I16), 2, ItemTestBed::WaitMs);
    // With display off a row from the controller does not move the caret; after switching on
    // again, the row typed into the field does.
    m_view->setDisplay(false);
    m_view->slot_tagIdChanged(1, 0, ItemTestBed::I16);
    QCOMPARE(m_view->editor()->currentRow(), 2);
    m_view->setDisplay(true);
    m_view->rowField()->setText("1");
    QTest::keyClick(m_view->rowField(), Qt::Key_Return);
    QCOMPARE(m_view->editor()->currentRow(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::I16), 1, ItemTestBed::WaitMs);
    m_view->setEditable(true);
    QTest::mouseClick(m_view->button(GcodeView::ClearButton), Qt::LeftButton);
    QVERIFY(m_view->editor()->toPlainText().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_bed->serverWord(ItemTestBed::I16), 0, ItemTestBed::WaitMs);
}

void tst_GcodeView::toolbarFollowsButtonStatus()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view) || m_view->isVisible());
    QCOMPARE(m_view->buttonStatus(), GcodeView::defaultButtonStatus());
    // isVisibleTo() tells whether the button is hidden within the view, whatever the state of the
    // windows around it.
    QVERIFY(!m_view->button(GcodeView::UndoButton)->isVisibleTo(m_view));
    QVERIFY(m_view->button(GcodeView::OpenButton)->isVisibleTo(m_view));
    m_view->setProperty("buttonStatus", QBitArray(16, false));
    for (int i = 0; i < GcodeView::ButtonCount; ++i)
        QVERIFY(!m_view->button(i)->isVisibleTo(m_view));
    QVERIFY(m_view->rowField()->isVisibleTo(m_view));
    // Qt::TabFocus leaves out focus by click, so a tap on a toolbar button does not take the focus
    // from the editor.
    QCOMPARE(m_view->button(GcodeView::SaveButton)->focusPolicy(), Qt::TabFocus);
}

void tst_GcodeView::withoutTheRightNothingHappens_data()
{
    QTest::addColumn<int>("button");
    // The buttons for adding, backspace and clearing are disabled outside edit mode, and click()
    // does nothing on a disabled button. Their rows have to start in edit mode, or no offer could
    // come.
    QTest::addColumn<bool>("editing");
    QTest::newRow("open") << int(GcodeView::OpenButton) << false;
    QTest::newRow("save") << int(GcodeView::SaveButton) << false;
    QTest::newRow("save as") << int(GcodeView::SaveAsButton) << false;
    QTest::newRow("copy files") << int(GcodeView::CopyFilesButton) << false;
    QTest::newRow("edit") << int(GcodeView::EditButton) << false;
    QTest::newRow("edit off") << int(GcodeView::EditButton) << true;
    QTest::newRow("add line") << int(GcodeView::AddButton) << true;
    QTest::newRow("backspace") << int(GcodeView::BackspaceButton) << true;
    QTest::newRow("clear") << int(GcodeView::ClearButton) << true;
    QTest::newRow("find") << int(GcodeView::FindButton) << false;
}

void tst_GcodeView::withoutTheRightNothingHappens()
{
    QFETCH(int, button);
    QFETCH(bool, editing);
    load("part.nc");
    m_view->editor()->moveCursor(QTextCursor::End);
    // Gives "save" something it could wrongly write, so that the last check on the file means
    // something. type() switches edit mode on, hence the setEditable() after it.
    type("M30");
    m_view->setEditable(editing);
    const QString text = m_view->editor()->toPlainText();
    // Set after typing, as the typing itself would otherwise bring an offer and spoil the count.
    m_view->setAuthorizationId(3);
    m_view->button(button)->click();
    QCOMPARE(m_bed->users()->logonOffers, QList<int>{ 3 });
    QCOMPARE(m_view->editor()->toPlainText(), text);
    QCOMPARE(m_view->isEditable(), editing);
    QVERIFY(!m_view->findDialog());
    QVERIFY(!read(m_cnc + "/part.nc").contains("M30"));
}

// The logon that "open" offers goes on to the file dialog and opens the
// program chosen there.
void tst_GcodeView::openGoesOnAfterTheLogon()
{
    QVERIFY(write(m_cnc + "/other.nc", "N10 OTHER\r\n"));
    m_view->setAuthorizationId(3);
    // The right is granted while the offer runs. The one click below then has to lead on to the
    // file dialog without a second one.
    m_bed->users()->logonHook = [this] { m_bed->users()->granted.insert(3); };
    ModalDriver driver;
    driver.then([this](QDialog *dialog) {
        auto *files = qobject_cast<QSSFileDialog *>(dialog);
        QVERIFY(files && files->setFolder(m_cnc));
        files->setFileName("other.nc");
        files->findChild<QSSPushButton *>("accept")->click();
    });
    m_view->button(GcodeView::OpenButton)->click();
    QCOMPARE(m_bed->users()->logonOffers, QList<int>{ 3 });
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(m_view->editor()->toPlainText(), QStringLiteral("N10 OTHER\n"));
    QCOMPARE(QFileInfo(m_view->currentFile()).fileName(), QStringLiteral("other.nc"));
}

namespace {

// Answers the question about unsaved edits with `answer`; notes whether it came.
void answerEdits(ModalDriver &driver, UnsavedEditsQuestion::Answer answer, QString *asked)
{
    // Runs later, while the question blocks the view's call, and writes through `asked`, so the
    // caller's string has to outlive that call. Any other dialog is rejected and leaves `asked`
    // empty, which then fails the caller's check of the text.
    driver.then([answer, asked](QDialog *dialog) {
        auto *question = qobject_cast<UnsavedEditsQuestion *>(dialog);
        if (!question) {
            dialog->reject();
            return;
        }
        *asked = question->text() + " | " + question->button(UnsavedEditsQuestion::Stay)->text();
        question->button(answer)->click();
    });
}

} // namespace

void tst_GcodeView::leavingWithUnsavedEditsAsks_data()
{
    QTest::addColumn<bool>("edited");
    // -1 means that no question is expected, so no answer is prepared for one.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("right");   // to save
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<QString>("stored");   // the file afterwards ("" as it was)
    QTest::addColumn<bool>("pending");     // the edits still in the editor
    QTest::newRow("nothing edited: nothing asked") << false << -1 << true << true << "" << false;
    QTest::newRow("save") << true << int(UnsavedEditsQuestion::Save) << true << true << "M30" << false;
    // Choosing to save is not enough without the right: nothing is written, and leaving is refused
    // so that the edits are not lost.
    QTest::newRow("save without the right: stays") << true << int(UnsavedEditsQuestion::Save) << false << false << ""
                                                   << true;
    QTest::newRow("discard") << true << int(UnsavedEditsQuestion::Discard) << true << true << "" << false;
    QTest::newRow("stay") << true << int(UnsavedEditsQuestion::Stay) << true << false << "" << true;
}

void tst_GcodeView::leavingWithUnsavedEditsAsks()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, right);
    QFETCH(bool, leaves);
    QFETCH(QString, stored);
    QFETCH(bool, pending);
    const QByteArray before = read(m_cnc + "/part.nc");
    load("part.nc");
    const QString loaded = m_view->editor()->toPlainText();
    m_view->editor()->moveCursor(QTextCursor::End);
    if (edited)
        type("M30");
    m_view->setAuthorizationId(3);
    if (right)
        m_bed->users()->granted.insert(3);
    ModalDriver driver;
    QString asked;
    if (answer >= 0)
        answerEdits(driver, UnsavedEditsQuestion::Answer(answer), &asked);
    QCOMPARE(m_view->mayLeaveScreen(), leaves);
    QCOMPARE(driver.handled(), answer >= 0 ? 1 : 0);
    if (answer >= 0)
        QCOMPARE(asked, QStringLiteral("The changes to part.nc are not saved. | Stay"));
    // "M30" lands behind the last "\r\n", so a saved file is the old content with the three
    // characters added.
    QCOMPARE(read(m_cnc + "/part.nc"), stored.isEmpty() ? before : before + stored.toUtf8());
    QCOMPARE(m_view->editor()->document()->isModified(), pending);
    // Saved or still pending, the editor shows the typed text; after "discard", or with nothing
    // typed, it shows the loaded one. For "save" pending is false but stored is "M30", so the
    // first branch is taken.
    QCOMPARE(m_view->editor()->toPlainText(), pending || !stored.isEmpty() ? loaded + "M30" : loaded);
    QCOMPARE(changeBitSet(), !stored.isEmpty());
}

// The controller names a program while edits are pending: the operator is
// asked, and the program opens only once the edits are saved or dropped.
void tst_GcodeView::programNamedUnderEditsIsAsked_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("saved");
    QTest::newRow("save") << int(UnsavedEditsQuestion::Save) << true << true;
    QTest::newRow("discard") << int(UnsavedEditsQuestion::Discard) << true << false;
    QTest::newRow("cancel") << int(UnsavedEditsQuestion::Stay) << false << false;
}

void tst_GcodeView::programNamedUnderEditsIsAsked()
{
    QFETCH(int, answer);
    QFETCH(bool, opened);
    QFETCH(bool, saved);
    QVERIFY(write(m_cnc + "/other.nc", "N10 OTHER\r\n"));
    load("part.nc");
    m_view->editor()->moveCursor(QTextCursor::End);
    type("M30");
    const QString edited = m_view->editor()->toPlainText();
    // load() returns with the question still open, unlike mayLeaveScreen(), which waits for the
    // answer. The test can therefore press the button itself and needs no ModalDriver.
    load("other.nc");
    QVERIFY(m_view->editsQuestion());
    // The same Stay answer reads "Cancel" here and "Stay" when a screen is being left.
    QCOMPARE(m_view->editsQuestion()->button(UnsavedEditsQuestion::Stay)->text(), QStringLiteral("Cancel"));
    // Named again meanwhile: one question.
    load("other.nc");
    m_view->editsQuestion()->button(UnsavedEditsQuestion::Answer(answer))->click();
    QTRY_VERIFY(!m_view->editsQuestion());
    QCOMPARE(m_view->editor()->toPlainText(), opened ? QStringLiteral("N10 OTHER\n") : edited);
    QCOMPARE(QFileInfo(m_view->currentFile()).fileName(), opened ? QStringLiteral("other.nc") : QStringLiteral("part.nc"));
    QCOMPARE(read(m_cnc + "/part.nc").endsWith("M30"), saved);
}

void tst_GcodeView::programsPastTheBoundAreRefused_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("grows");   // the program shown grows to that size
    QTest::addColumn<bool>("opened");
    // The bound itself still opens: 5242880 bytes are accepted and 5242881 are refused.
    QTest::newRow("at the bound") << GcodeView::kMaxProgramBytes << false << true;
    QTest::newRow("a byte past it") << GcodeView::kMaxProgramBytes + 1 << false << false;
    QTest::newRow("a gigabyte") << (qint64(1) << 30) << false << false;
    QTest::newRow("the program shown grows past it") << GcodeView::kMaxProgramBytes + 1 << true << false;
}

void tst_GcodeView::programsPastTheBoundAreRefused()
{
    QFETCH(qint64, size);
    QFETCH(bool, grows);
    QFETCH(bool, opened);
    const QString big = m_cnc + "/big.nc";
    // A program opened is written whole (long lines, "\n" only, so that its
    // characters are its bytes); one refused is a short program that a
    // sparse tail takes past the bound.
    QByteArray line = "N10 (" + QByteArray(1018, 'a') + ")\n";
    QByteArray content;
    // A line has 5 + 1018 + 2 = 1025 bytes. A refused program gets four of them, 4100 bytes,
    // before it is stretched; one to be opened is filled past its size and then cut to it exactly.
    while (content.size() < (opened ? size : 4096))
        content += line;
    QVERIFY(write(big, content.left(int(opened ? size : content.size()))));
    // Two ways to meet the bound: a growing program is opened while small and stretched while
    // shown, so the view has to notice by itself; otherwise part.nc is shown and the large file is
    // named afterwards.
    if (grows) {
        load("big.nc");
        QCOMPARE(QFileInfo(m_view->currentFile()).fileName(), QStringLiteral("big.nc"));
    } else {
        load("part.nc");
    }
    const QString shown = m_view->editor()->toPlainText();
    // A program that is to open already has its full size, so the resize is skipped for it.
    QVERIFY(opened || QFile::resize(big, size));
    if (!grows)
        load("big.nc");
    QSSMessageBox *message = nullptr;
    if (opened) {
        QCOMPARE(m_view->editor()->document()->characterCount(), int(size) + 1);   // the block's end
        QCOMPARE(QFileInfo(m_view->currentFile()).fileName(), QStringLiteral("big.nc"));
        QVERIFY(!shownBox("programTooLarge"));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT((message = shownBox("programTooLarge")), 3000);
        QCOMPARE(message->text(), QStringLiteral("big.nc is too large to open: %1 bytes, at most 5242880.").arg(size));
        QCOMPARE(m_view->editor()->toPlainText(), shown);
        // Never the view's program: no save can put other text in its place.
        QVERIFY(QFileInfo(m_view->currentFile()).fileName() != QLatin1String("big.nc"));
        message->accept();
        QTest::qWait(1300);   // a tick: no second message for the same file
        QVERIFY(!shownBox("programTooLarge"));
        QCOMPARE(QFileInfo(big).size(), size);
    }
    // init() rewrites part.nc alone, so this file would otherwise stay in the shared program
    // folder for the tests that follow.
    QFile::remove(big);
}

void tst_GcodeView::refusedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("a system file") << "/etc/passwd";
    QTest::newRow("climbing out") << "../x.nc";
    QTest::newRow("a link out") << "link-out.nc";
    QTest::newRow("outside, absolute") << "OUTSIDE";
    QTest::newRow("missing") << "none.nc";
}

void tst_GcodeView::refusedPaths()
{
    QFETCH(QString, path);
    // "OUTSIDE" is a marker for the absolute path of out.nc. The link in the program folder leads
    // to that same file, so both rows name something that exists, and the refusal has to come from
    // where it lies.
    if (path == QLatin1String("OUTSIDE"))
        path = m_outside.filePath("out.nc");
    QVERIFY(write(UtilsHelper::boardPath("/App/PlcLogic/x.nc"), "N10 X\n"));
    load("part.nc");
    // A refused path must neither empty the editor nor change the file that a later save would
    // write to.
    const QString file = m_view->currentFile();
    load(path);
    QCOMPARE(m_view->currentFile(), file);
    QVERIFY(m_view->editor()->toPlainText().startsWith("N10 G00 X0"));
}

void tst_GcodeView::saveIsReloadedAtTheReceivedRow()
{
    // The row arrives before any program is loaded; the view has to keep it and apply it when the
    // load comes.
    m_view->slot_tagIdChanged(1, 0, ItemTestBed::I16);
    load("part.nc");
    QCOMPARE(m_view->editor()->currentRow(), 1);
    m_view->editor()->moveCursor(QTextCursor::End);
    type("M30");
    // The undo history is the sign to watch for the reload: typing makes an entry, and putting in
    // a whole new text empties the history. Its absence below shows that the file was read again.
    QVERIFY(m_view->editor()->document()->isUndoAvailable());
    QTest::mouseClick(m_view->button(GcodeView::SaveButton), Qt::LeftButton);
    QCOMPARE(read(m_cnc + "/part.nc"), QByteArray("N10 G00 X0\r\nN20 G01 X5\r\nN30 G01 Y5\r\nM30"));
    QVERIFY(!m_view->editor()->document()->isModified());
    // The next tick finds the new file: reloaded, at the row received.
    QTRY_VERIFY_WITH_TIMEOUT(!m_view->editor()->document()->isUndoAvailable(), 3000);
    // Typing had left the caret in row 3, behind the last line end, so row 1 here comes from the
    // reload.
    QCOMPARE(m_view->editor()->currentRow(), 1);
    QCOMPARE(m_view->editor()->toPlainText(), QStringLiteral("N10 G00 X0\nN20 G01 X5\nN30 G01 Y5\nM30"));
}

// Typed (or sent by the key word) before the tick after a save: the file
// is the view's own, so nothing is asked and the edits stay.
void tst_GcodeView::editsAfterItsOwnSaveAskNothing()
{
    load("part.nc");
    m_view->editor()->moveCursor(QTextCursor::End);
    type("M30");
    QTest::mouseClick(m_view->button(GcodeView::SaveButton), Qt::LeftButton);
    // Sent at once, so the view next looks at its file with edits pending and a file newer than
    // the one it loaded. It has to know that file as its own.
    QTest::keyClicks(m_view->editor(), "+");
    // That no question comes can only be shown by waiting; 2.5 s is well over the 1.3 s allowed
    // for a tick elsewhere in these tests.
    QTest::qWait(2500);
    QVERIFY(!reloadQuestion());
    QVERIFY(m_view->editor()->toPlainText().endsWith("M30+"));
    QVERIFY(m_view->editor()->document()->isModified());
}

void tst_GcodeView::newerFileUnderEditsIsAsked()
{
    load("part.nc");
    m_view->editor()->moveCursor(QTextCursor::End);
    type("M30");
    // A short gap, so that the rewritten file's modification time lies clearly after that of the
    // loaded one.
    QTest::qWait(20);
    QVERIFY(write(m_cnc + "/part.nc", "N10 NEW\r\n"));
    QSSMessageBox *question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((question = reloadQuestion()), 3000);
    question->reject();
    QVERIFY(m_view->editor()->toPlainText().endsWith("M30"));
    // Kept: not asked again for the same file.
    QTest::qWait(1300);
    QVERIFY(!reloadQuestion());
    QVERIFY(m_view->editor()->toPlainText().endsWith("M30"));
}

// Opens the file, locks it, reports "locked" and then waits for a line on its input. After that it
// prints two lengths: what the handle opened at the start reads, and what the path leads to by
// then. The output is flushed because the test waits for the first line before going on.
static const char *const kLocker = "import fcntl, sys\n"
                                   "f = open(sys.argv[1], 'rb')\n"
                                   "fcntl.lockf(f, fcntl.LOCK_EX if sys.argv[2] == 'ex' else fcntl.LOCK_SH)\n"
                                   "print('locked', flush=True)\n"
                                   "sys.stdin.readline()\n"
                                   "print(len(f.read()), flush=True)\n"
                                   "print(len(open(sys.argv[1], 'rb').read()), flush=True)\n";

void tst_GcodeView::lockedFileLoadsAfterRelease()
{
    // An exclusive lockf needs a file open for writing.
    QProcess holder;
    // The pattern includes the line break and "fcntl", so it changes the first open() alone; the
    // last one, which reads by path, stays read-only.
    const QString script = QString::fromLatin1(kLocker).replace("'rb')\nfcntl", "'r+b')\nfcntl");
    holder.start("/usr/bin/python3", { "-c", script, m_cnc + "/part.nc", "ex" });
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
    // A text found in no file, so it shows that the locked program was not loaded. setPlainText()
    // leaves the document unmodified, so the later load has no edits to ask about.
    m_view->editor()->setPlainText("kept");
    load("part.nc");
    QCOMPARE(m_view->editor()->toPlainText(), QStringLiteral("kept"));
    holder.write("\n");
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
    // There is no second load() after the lock is gone: the view has to try again by itself.
    QTRY_VERIFY_WITH_TIMEOUT(m_view->editor()->toPlainText().startsWith("N10 G00"), 3000);
}

void tst_GcodeView::readerUnderLockSeesWholeFiles()
{
    load("part.nc");
    const int before = read(m_cnc + "/part.nc").size();
    QProcess reader;
    reader.start("/usr/bin/python3", { "-c", QString::fromLatin1(kLocker), m_cnc + "/part.nc", "sh" });
    QVERIFY(reader.waitForReadyRead(10000));
    QCOMPARE(reader.readLine().trimmed(), QByteArray("locked"));
    m_view->editor()->moveCursor(QTextCursor::End);
    type("M30 (the end of the program)");
    // Saves while another process holds both a shared lock and an open handle on the file.
    m_view->slot_save();
    const int after = read(m_cnc + "/part.nc").size();
    QVERIFY(after > before);
    reader.write("\n");
    reader.closeWriteChannel();
    QVERIFY(reader.waitForFinished(10000));
    const QByteArray output = reader.readAll();
    const QList<QByteArray> lines = output.trimmed().split('\n');
    // The handle still reads the old file in full, 36 bytes, while the path already leads to the
    // new one of 64. That holds because the save renames a finished file into place; writing into
    // the old file would change what the reader sees.
    QVERIFY2(lines.value(0).toInt() == before, output.constData());
    QCOMPARE(lines.value(1).toInt(), after);
}

void tst_GcodeView::copyReplacesOnlyWhenAgreed()
{
    QVERIFY(write(m_disk + "/part2.nc", "N10 DISK\r\n"));
    QVERIFY(write(m_disk + "/notes.txt", "no program\n"));
    QVERIFY(write(m_cnc + "/part2.nc", "N10 OLD\r\n"));
    CopyDialog dialog({ "*.nc", "*.cnc", "*.gcode" }, m_cnc);
    QCOMPARE(dialog.leftBox()->count(), 1);
    FileSystemModel *left = dialog.leftModel();
    QModelIndex part2;
    // The model's entries are waited for and not read at once: the index may be invalid at first,
    // and the rows can come later than the index.
    QTRY_VERIFY_WITH_TIMEOUT((part2 = left->index(QDir(m_disk).canonicalPath() + "/part2.nc")).isValid()
                                 && left->rowCount(dialog.leftView()->rootIndex()) >= 1,
                             5000);
    // Only programs are listed.
    QTRY_COMPARE_WITH_TIMEOUT(left->rowCount(dialog.leftView()->rootIndex()), 1, 5000);
    dialog.leftView()->setCurrentIndex(part2);
    // The order matters: the refusal has to find "N10 OLD" still in place. Once replaced, the file
    // would look the same whether a second copy was made or not.
    for (const bool agree : { false, true }) {
        ModalDriver driver;
        QString asked;
        driver.then([&](QDialog *box) {
            asked = static_cast<QSSMessageBox *>(box)->text();
            agree ? box->accept() : box->reject();
        });
        // Returns only after the driver has answered the box, so `asked` and the file can be
        // checked directly.
        dialog.findChild<QSSPushButton *>("toRight")->click();
        QCOMPARE(asked, QStringLiteral("part2.nc already exists.\nDo you want to replace it?"));
        QCOMPARE(read(m_cnc + "/part2.nc"), agree ? QByteArray("N10 DISK\r\n") : QByteArray("N10 OLD\r\n"));
    }
    QVERIFY(QDir(m_cnc).entryList({ "*.nc" }, QDir::Files).contains("part2.nc"));
    // Hidden files are included, so a temporary copy left beside part2.nc by either pass would
    // show up here.
    QCOMPARE(QDir(m_cnc).entryList(QDir::Files | QDir::Hidden).filter("part2").size(), 1);
}

// Fills in the address the download asks for. The peer process runs on the same machine, hence the
// loopback address.
static void answerAddress(ModalDriver &driver)
{
    driver.then([](QDialog *dialog) {
        dialog->findChild<IpLineEdit *>("ip")->setIPText("127.0.0.1");
        dialog->accept();
    });
}

void tst_GcodeView::downloadShowsItsResult_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("text");
    QTest::newRow("sent") << QStringList{} << true << "DownLoad successful";
    QTest::newRow("refused by the controller") << QStringList{ "--fault", "status@2=1" } << false << "DownLoad failed";
}

void tst_GcodeView::downloadShowsItsResult()
{
    QFETCH(QStringList, fault);
    QFETCH(bool, sent);
    QFETCH(QString, text);
    PeerProcess controller("/usr/bin/python3", QStringList{ PANEL_BX300_DOUBLE } + fault);
    QVERIFY(controller.start());
    load("part.nc");
    // section(' ', 1, 1) takes the second word of the line the peer prints when ready, so "ready
    // 40123" would give port 40123.
    m_view->setDownloadPort(quint16(controller.readyLine().section(' ', 1, 1).toUInt()));
    ModalDriver driver;
    answerAddress(driver);
    m_view->slot_download();
    // The address is asked for within the call, but the transfer goes on after the slot has
    // returned, so the result box is waited for below.
    QCOMPARE(driver.handled(), 1);
    QSSMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = shownBox("downloadResult")), 10000);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->icon(), int(sent ? QSSMessageBox::Information : QSSMessageBox::Warning));
    // Asks the peer itself what it holds and does not rely on the message alone; "ok -" is its
    // reply when it has no such program.
    QCOMPARE(controller.request("sum part.nc") != QLatin1String("ok -"), sent);
    box->accept();
    // Without the right nothing is asked and nothing sent.
    m_view->setAuthorizationId(3);
    m_view->slot_download();
    QCOMPARE(driver.handled(), 1);
    QCOMPARE(m_bed->users()->logonOffers, QList<int>{ 3 });
}

void tst_GcodeView::viewDeletedDuringDownload()
{
    PeerProcess controller("/usr/bin/python3", { PANEL_BX300_DOUBLE });
    QVERIFY(controller.start());
    load("part.nc");
    m_view->setDownloadPort(quint16(controller.readyLine().section(' ', 1, 1).toUInt()));
    ModalDriver driver;
    answerAddress(driver);
    m_view->slot_download();
    // Waits until the peer has seen the first frame, so the view is deleted with the transfer
    // under way and not before it began.
    QTRY_VERIFY_WITH_TIMEOUT(controller.request("frames").startsWith("ok 5.5:"), 5000);
    // Deleted in the pause after the start frame: the worker stops and is waited for.
    QElapsedTimer clock;
    clock.start();
    delete m_proxy;
    m_proxy = nullptr;
    m_view = nullptr;
    // The deletion waits for the worker, so this limit shows that the worker breaks off its pause
    // and does not sit out the whole transfer.
    QVERIFY(clock.elapsed() < 2000);
    // Gives a late frame or a late result box time to turn up before both are ruled out.
    QTest::qWait(800);
    QCOMPARE(controller.request("frames"), QStringLiteral("ok 5.5:12"));   // the start frame alone
    QVERIFY(!shownBox("downloadResult"));
}

// Written out in place of QTEST_MAIN because the input method has to be chosen before QApplication
// is constructed; Qt picks its plug-in at that point. The test object is created after the
// application and so is destroyed before it.
int main(int argc, char *argv[])
{
    // The soft keyboard as the runtime loads it: its panels are what the
    // operator types on.
    qputenv("QT_IM_MODULE", "softkeypad");
    SoftKeypad::prepareEnvironment(qEnvironmentVariable("PANEL_TEST_BIN"));
    QApplication app(argc, argv);
    app.setStyle(new HMIStyle(false));
    tst_GcodeView test;
    const int code = QTest::qExec(&test, argc, argv);
    // The instance is null if the plug-in did not load, in which case initTestCase() has already
    // failed. Otherwise the keyboard is shut down while the application still exists.
    if (InputContext *keyboard = InputContext::instance())
        keyboard->quit();
    return code;
}
#include "tst_GcodeView.moc"
