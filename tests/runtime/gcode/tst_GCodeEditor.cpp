/*
 * Drives a GCodeEditor through key events, cursor moves and direct calls, then checks the
 * resulting text, cursor, signals, selections and layout formats. Qt Test runs a slot once per row
 * of its _data partner, so most rules appear as a table and a short body that replays one row.
 * Each test slot that needs an editor builds its own, and no editor state passes from one slot to
 * the next. Tests about painting show the window and wait for it to be exposed first, because
 * colours and the gutter are read from what was really painted. Where a warning box may block, the
 * action runs inside a helper that rejects the box from a timer.
 */
#include "GCodeEditor.h"
#include "GCodeSyntaxHighlighter.h"
#include "LineNumberArea.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

// The program editor: new lines numbered after the N word above with the
// following numbers kept ascending, keys that leave the text, edits gated
// by the mode and the owner's gate, the gutter, the marked line, the
// colours, rows, find and replace.
class tst_GCodeEditor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the table by name: a slot X takes its rows from X_data. The names given to
    // QFETCH must match the addColumn names, and the types too, or the row fails at run time
    // rather than at compile time.
    void enterNumbersTheNewLine_data();
    void enterNumbersTheNewLine();
    void warningCancelSilencesIt();
    void keysLeavingTheTextReachTheParent_data();
    void keysLeavingTheTextReachTheParent();
    void editsPassTheModeAndTheGate_data();
    void editsPassTheModeAndTheGate();
    void gutterShowsFiveDigits();
    void onlyAnEditableEditorMarksItsLine();
    void wordsAreColoured_data();
    void wordsAreColoured();
    void oneScanColoursAsTheRules_data();
    void oneScanColoursAsTheRules();
    void linesAreColouredWhenShown();
    void gotoRowStopsAtTheLastLine();
    void findAndReplace_data();
    void findAndReplace();

private:
    // Closes every warning box that comes up with Cancel and counts them.
    int closeWarnings(GCodeEditor &editor, const std::function<void()> &action);
};

// The action is expected to block in the box's own event loop. The timer keeps firing inside that
// loop, finds the active modal dialog and rejects it, which lets the action return. An action that
// opens no box returns directly and gives 0. A box that did not block would not be counted, since
// the timer ends with this function.
int tst_GCodeEditor::closeWarnings(GCodeEditor &, const std::function<void()> &action)
{
    int boxes = 0;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, [&boxes] {
        // A tick with no modal dialog, or with a modal widget that is not a QDialog, does nothing,
        // so early ticks don't disturb the count.
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            ++boxes;
            box->reject();
        }
    });
    closer.start();
    action();
    return boxes;
}

// Row and column count from 0. The column is reached by stepping right from the block's start, and
// a line break counts as one step, so a column beyond the line's length would land in the next
// line.
static void placeCursor(GCodeEditor &editor, int row, int column)
{
    QTextCursor cursor(editor.document()->findBlockByNumber(row));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    editor.setTextCursor(cursor);
}

// Each row presses Return once at (row, column). In these rows the new line gets the number above
// plus 2, and a numbered line straight below it gets 2 more, even if it was already higher: N10,
// N20 becomes N10, N12, N14. Further down, a number equal to the one before it moves to 2 past it,
// a lower one to 1 past it, and the first that is high enough ends the run.
void tst_GCodeEditor::enterNumbersTheNewLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("cursorColumn");   // in the new line
    QTest::addColumn<int>("warnings");
    // The cursor ends at column 4, just behind "N12 ", ready for the rest of the line.
    QTest::newRow("between N10 and N20") << "N10 G01 X5\nN20 G01 Y5" << 0 << 0 << "N10 G01 X5\nN12 \nN14 G01 Y5" << 4 << 0;
    // Return at column 4 of the first line still leaves that line whole: the new line goes below
    // it instead of breaking it at the cursor.
    QTest::newRow("mid-line splits nothing") << "N10 G01 X5\nN20 G01 Y5" << 0 << 4 << "N10 G01 X5\nN12 \nN14 G01 Y5" << 4 << 0;
    // N0010 has four digits, so the new word is padded to N0012 and the cursor stands at column 6.
    QTest::newRow("width of the word above") << "N0010 G00" << 0 << 2 << "N0010 G00\nN0012 " << 6 << 0;
    // Without a number above there is nothing to count from: the new line stays empty and N20
    // below keeps its number.
    QTest::newRow("no N word above") << "G00 X1\nN20 G01" << 0 << 0 << "G00 X1\n\nN20 G01" << 0 << 0;
    // N20 becomes N14, and N30 is already above 14, so the pass ends there. The N8 in the last
    // line is out of order but is not reached, and no warning comes up.
    QTest::newRow("ascending again: stops")
        << "N10\nN20\nN30\nN40\nN50\nN60\nN8" << 0 << 0 << "N10\nN12 \nN14\nN30\nN40\nN50\nN60\nN8" << 4 << 0;
    // After N14 come N13 and N14. N13 is lower than 14 and becomes N15, then N14 is lower than 15
    // and becomes N16. Changing lines this far down brings up the one warning.
    QTest::newRow("following lines pushed on")
        << "N10\nN20\nN13\nN14" << 0 << 0 << "N10\nN12 \nN14\nN15\nN16" << 4 << 1;
    // N1000 lies 986 above N14, so it takes the 30 of the line below. That line now equals its
    // predecessor and moves to 32, written with four digits as in N1000.
    QTest::newRow("a gap of 400 takes the next number")
        << "N10\nN20\nN1000\nN30" << 0 << 0 << "N10\nN12 \nN14\nN30\nN0032" << 4 << 1;
    // The line without an N word is kept and skipped: N900 takes 30 from beyond it, and the old
    // N30 becomes N032 with the three digits of N900.
    QTest::newRow("unnumbered lines between")
        << "N10\nN20\nN900\n(cut)\nN30" << 0 << 0 << "N10\nN12 \nN14\nN30\n(cut)\nN032" << 4 << 1;
}

void tst_GCodeEditor::enterNumbersTheNewLine()
{
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, expected);
    QFETCH(int, cursorColumn);
    QFETCH(int, warnings);
    GCodeEditor editor;
    editor.setPlainText(text);
    placeCursor(editor, row, column);
    // The key press has to run inside closeWarnings, as a warning would otherwise wait for a user
    // and hang the test.
    const int shown = closeWarnings(editor, [&editor] { QTest::keyClick(&editor, Qt::Key_Return); });
    QCOMPARE(editor.toPlainText(), expected);
    QCOMPARE(editor.currentRow(), row + 1);
    QCOMPARE(editor.textCursor().positionInBlock(), cursorColumn);
    QCOMPARE(shown, warnings);
    // The renumbering flag must be down again once the key press has returned, with or without a
    // warning on the way.
    QVERIFY(!editor.isRenumbering());
}

// Cancel silences later warnings but does not stop the renumbering, neither in the press that
// showed the box nor in the next one.
void tst_GCodeEditor::warningCancelSilencesIt()
{
    GCodeEditor editor;
    editor.setPlainText("N10\nN20\nN13\nN14");
    placeCursor(editor, 0, 0);
    QCOMPARE(closeWarnings(editor, [&editor] { QTest::keyClick(&editor, Qt::Key_Return); }), 1);
    QVERIFY(editor.warningSuppressed());
    // The first Return left the cursor in the new line, so it is put back to row 0 to insert below
    // N10 once more.
    placeCursor(editor, 0, 0);
    QCOMPARE(closeWarnings(editor, [&editor] { QTest::keyClick(&editor, Qt::Key_Return); }), 0);
    // The second press starts from N10, N12, N14, N15, N16. The new line takes N12 and the old N12
    // becomes N14, keeping its trailing blank. N14 then equals its predecessor and becomes N16,
    // and N15 and N16 are lower than theirs and become N17 and N18.
    QCOMPARE(editor.toPlainText(), QStringLiteral("N10\nN12 \nN14 \nN16\nN17\nN18"));
}

// The text is three lines of three characters, so column 3 is a line's end and row 2 the last row.
// Left and Right count as leaving at the edge of a line, not just of the text, and Up already does
// so from row 1.
void tst_GCodeEditor::keysLeavingTheTextReachTheParent_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("reachesParent");
    QTest::newRow("Up in row 0") << int(Qt::Key_Up) << 0 << 2 << true;
    QTest::newRow("Up into row 0") << int(Qt::Key_Up) << 1 << 2 << true;
    QTest::newRow("Up in row 2") << int(Qt::Key_Up) << 2 << 2 << false;
    QTest::newRow("Down in the last row") << int(Qt::Key_Down) << 2 << 0 << true;
    QTest::newRow("Down in row 0") << int(Qt::Key_Down) << 0 << 0 << false;
    QTest::newRow("Left at a line's start") << int(Qt::Key_Left) << 1 << 0 << true;
    QTest::newRow("Left inside") << int(Qt::Key_Left) << 1 << 1 << false;
    QTest::newRow("Right at a line's end") << int(Qt::Key_Right) << 1 << 3 << true;
    QTest::newRow("Right inside") << int(Qt::Key_Right) << 1 << 1 << false;
}

void tst_GCodeEditor::keysLeavingTheTextReachTheParent()
{
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, reachesParent);
    GCodeEditor editor;
    editor.setPlainText("N10\nN20\nN30");
    placeCursor(editor, row, column);
    // The event is built by hand rather than with keyClick, because the test needs its accepted
    // flag afterwards. Qt passes a key event that a widget ignores on to the parent, so an ignored
    // event stands for one that reaches it.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&editor, &press);
    QCOMPARE(!press.isAccepted(), reachesParent);
}

// The last column tells whether the key counts as an edit. A key the editor doesn't know, here F20
// without text, counts as one, so it is held back by the mode and the gate too. Moving, selecting,
// copying and a modifier pressed alone do not.
void tst_GCodeEditor::editsPassTheModeAndTheGate_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("edits");
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "" << true;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << "" << true;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << none << "\r" << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << none << " " << true;
    QTest::newRow("a letter") << int(Qt::Key_Z) << none << "z" << true;
    QTest::newRow("a digit") << int(Qt::Key_7) << none << "7" << true;
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << ctrl << "" << true;
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << shift << "" << true;
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl << "" << true;
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << "" << true;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << "\t" << true;
    QTest::newRow("a key not known") << int(Qt::Key_F20) << none << "" << true;
    QTest::newRow("Down") << int(Qt::Key_Down) << none << "" << false;
    QTest::newRow("Shift+End") << int(Qt::Key_End) << shift << "" << false;
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << "" << false;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << "" << false;
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << ctrl << "" << false;
    QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << ctrl << "" << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << "" << false;
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << shift << "" << false;
}

// A key that edits is taken and dropped with editing off and when the gate
// refuses; the gate is asked for edits only. Nothing reaches the parent.
void tst_GCodeEditor::editsPassTheModeAndTheGate()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, edits);
    // Ctrl+V, Shift+Insert and paste() need something to insert, or unchanged text would prove
    // nothing about them.
    QApplication::clipboard()->setText("G99");
    GCodeEditor editor;
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    // The classification is static and needs no editor state, so it is checked on its own before
    // the key is sent.
    QCOMPARE(GCodeEditor::editsText(&event), edits);
    int asked = 0;
    editor.setEditGate([&asked] {
        ++asked;
        return false;
    });
    // The text and the cursor are set anew in each pass, so the second doesn't depend on what the
    // first did. Column 3 lies behind "N10", where both an insertion and a deletion would show.
    for (const bool on : { false, true }) {
        editor.setPlainText("N10 G01\nN20 G01");
        placeCursor(editor, 0, 3);
        editor.setEditingOn(on);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(&editor, &press);
        QCOMPARE(editor.toPlainText(), QStringLiteral("N10 G01\nN20 G01"));
        // Accepting is demanded of edits alone: a key that moves the cursor may be left to the
        // parent by the rule for keys that leave the text.
        if (edits)
            QVERIFY(press.isAccepted());
    }
    // Two presses were sent but an edit asks once: with editing off the mode drops the key before
    // the gate is called. A key that doesn't edit never asks.
    QCOMPARE(asked, edits ? 1 : 0);
    // Text from the keyboard's panels and pasted text pass the same way.
    editor.setPlainText("N10 G01\nN20 G01");
    placeCursor(editor, 0, 3);
    // The composed text meets three states in turn: editing off, editing on with the gate
    // refusing, and below that the gate open. The same event object serves for all three.
    editor.setEditingOn(false);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("\u4E2D"));
    QApplication::sendEvent(&editor, &composed);
    editor.setEditingOn(true);
    QApplication::sendEvent(&editor, &composed);
    editor.paste();
    QCOMPARE(editor.toPlainText(), QStringLiteral("N10 G01\nN20 G01"));
    // With the gate open both insertions go in at column 3, one after the other: "N10", the
    // composed character, "G99", then the untouched rest " G01".
    editor.setEditGate([] { return true; });
    QApplication::sendEvent(&editor, &composed);
    editor.paste();
    QCOMPARE(editor.toPlainText(), QStringLiteral("N10\u4E2DG99 G01\nN20 G01"));
}

// The gutter's digits are checked by painting the expected picture and comparing whole images, so
// colour, font, alignment and background must all agree.
void tst_GCodeEditor::gutterShowsFiveDigits()
{
    GCodeEditor editor;
    editor.setPlainText("N10 G00");
    editor.resize(300, 120);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const int width = editor.computeLineAreaWidth();
    // Six digit widths and 3 pixels leave room for five digits with some space at the left, as the
    // number is aligned right.
    QCOMPARE(width, 6 * editor.fontMetrics().horizontalAdvance('9') + 3);
    QCOMPARE(editor.lineAreaWidth(), width);
    // The width is read through the property system as well, where the name is a string that the
    // compiler can't check.
    QCOMPARE(editor.property("lineAreaWidth").toInt(), width);
    auto *gutter = editor.findChild<LineNumberArea *>();
    QVERIFY(gutter);
    // Both images are brought to the same format, since images of different formats don't compare
    // equal.
    const QImage shown = gutter->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.width(), width);
    // The same words painted alike at the first line's height (the line's
    // box and its cursor differ by the document's margin: a few pixels).
    const int line = editor.cursorRect(QTextCursor(editor.document()->firstBlock())).top();
    bool found = false;
    // Tries 13 heights, from 6 pixels above the cursor's top to 6 below, and stops at the first
    // exact match.
    for (int top = line - 6; top <= line + 6 && !found; ++top) {
        QImage expected(shown.size(), QImage::Format_RGB32);
        // Points in the screen's resolution, as on the widget.
        expected.setDotsPerMeterX(qRound(gutter->logicalDpiX() / 0.0254));
        // Dots per inch divided by 0.0254 metres gives dots per metre: 96 becomes 3780. Without
        // this a font sized in points could come out at another size than on the widget.
        expected.setDotsPerMeterY(qRound(gutter->logicalDpiY() / 0.0254));
        expected.fill(QColor(Qt::lightGray));
        QPainter painter(&expected);
        painter.setFont(editor.font());
        painter.setPen(Qt::black);
        // Row 0 is shown as "00000": the gutter counts from 0, like currentRow().
        painter.drawText(0, top, width, editor.fontMetrics().height(), Qt::AlignRight, "00000");
        // Painting has to be finished before the image is compared.
        painter.end();
        found = shown == expected;
    }
    QVERIFY(found);
}

// Editing switched off and read-only are different states: the first keeps the marked line, the
// second has none. The cursor is moved after each switch, so the selections read belong to the new
// state.
void tst_GCodeEditor::onlyAnEditableEditorMarksItsLine()
{
    GCodeEditor editor;
    editor.setPlainText("N10\nN20");
    placeCursor(editor, 1, 0);
    QCOMPARE(editor.extraSelections().size(), 1);
    QCOMPARE(editor.extraSelections().first().format.background().color(), QColor(Qt::yellow).lighter(160));
    QCOMPARE(editor.extraSelections().first().cursor.blockNumber(), 1);
    // With editing off the row a controller follows stays marked.
    editor.setEditingOn(false);
    placeCursor(editor, 0, 0);
    QCOMPARE(editor.extraSelections().size(), 1);
    QCOMPARE(editor.extraSelections().first().cursor.blockNumber(), 0);
    editor.setEditingOn(true);
    editor.setReadOnly(true);
    placeCursor(editor, 1, 0);
    QVERIFY(editor.extraSelections().isEmpty());
    // Return is tried in the read-only state too, as the key that would otherwise insert a
    // numbered line.
    QTest::keyClick(&editor, Qt::Key_Return);
    QCOMPARE(editor.toPlainText(), QStringLiteral("N10\nN20"));
}

// The words are parts of one line used by the test, and each occurs there once, so its position
// can be searched for. "(X5)" shows that a comment's colour wins over the X word inside it.
void tst_GCodeEditor::wordsAreColoured_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("N10") << "N10" << QColor("#a0a0a4");
    QTest::newRow("M30") << "M30" << QColor("#ff0000");
    QTest::newRow("G01") << "G01" << QColor("#000080");
    QTest::newRow("X-1.5") << "X-1.5" << QColor("#008000");
    QTest::newRow("y2") << "y2" << QColor("#008080");
    QTest::newRow("K3") << "K3" << QColor(Qt::darkYellow);
    QTest::newRow("F200") << "F200" << QColor(255, 127, 35);
    QTest::newRow("(X5)") << "(X5)" << QColor(Qt::black);
}

void tst_GCodeEditor::wordsAreColoured()
{
    QFETCH(QString, word);
    QFETCH(QColor, colour);
    GCodeEditor editor;
    const QString line = "N10 G01 X-1.5 y2 K3 F200 M30 (X5)";
    editor.setPlainText(line);
    // Coloured as it is painted.
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.viewport()->repaint();
    const int at = line.indexOf(word);
    const QVector<QTextLayout::FormatRange> formats = editor.document()->firstBlock().layout()->formats();
    // Each character is looked up by itself, since a word may be covered by more than one run.
    // "X-1.5" starts at 8, so positions 8 to 12 must all be green.
    for (int i = at; i < at + word.size(); ++i) {
        const auto range = std::find_if(formats.begin(), formats.end(), [i](const QTextLayout::FormatRange &r) {
            return i >= r.start && i < r.start + r.length;
        });
        QVERIFY2(range != formats.end(), qPrintable(QString::number(i)));
        QCOMPARE(range->format.foreground().color(), colour);
        // Bold is the text's own font; no run makes it lighter.
        QVERIFY(!range->format.hasProperty(QTextFormat::FontWeight));
    }
    QCOMPARE(editor.document()->defaultFont().weight(), int(QFont::Bold));
    // A font set later (a style sheet's) stays bold.
    editor.setFont(QFont(editor.font().family(), 17));
    QCOMPARE(editor.document()->defaultFont().weight(), int(QFont::Bold));
    QCOMPARE(editor.document()->defaultFont().pointSize(), 17);
}

// The colours of the one scan are those of the thirteen rules, each rule's
// matches coloured in turn with a later rule winning where they overlap.
void tst_GCodeEditor::oneScanColoursAsTheRules_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("a line of every word") << "N10 G01 X-1.5 y2 z3 I4 j5 K6 R7 s8 F200 M30 (X5)";
    // The number patterns take one sign and one point at most: of "X--1" only "X-" is coloured, of
    // "Y1.2.3" only "Y1.2". N and G take digits alone, so "G-1" and "N.5" colour just the letter.
    QTest::newRow("signs and points") << "X--1 Y1.2.3 Z-.5 G-1 N.5 F-";
    QTest::newRow("letters alone and run together") << "n5m6g7XYZ ijk xX1";
    // A comment ends at the first closing bracket, so "(a (b)" is black and " c)" keeps no colour.
    QTest::newRow("comments") << "(a (b) c) N5 (X) G1";
    // Without a closing bracket there is no comment, and the words behind the open one keep their
    // own colours, even the n of "open".
    QTest::newRow("a comment not closed") << "G1 (open X1 ( Y2";
    QTest::newRow("a close before the open") << ") X1 (c)";
    QTest::newRow("other text") << "\u4E2D X1 # % ; \t F2";
    QTest::newRow("empty") << "";
}

void tst_GCodeEditor::oneScanColoursAsTheRules()
{
    QFETCH(QString, line);
    // The order matters: the comment rule comes last so that it overwrites the words inside the
    // brackets.
    const QList<QPair<QString, QColor>> rules = {
        { "[nN][0-9]*", QColor(0xa0, 0xa0, 0xa4) },        { "[mM][0-9]*", QColor(0xff, 0x00, 0x00) },
        { "[gG][0-9]*", QColor(0x00, 0x00, 0x80) },        { "[xX]-?[0-9]*\\.?[0-9]*", QColor(0x00, 0x80, 0x00) },
        { "[yY]-?[0-9]*\\.?[0-9]*", QColor(0x00, 0x80, 0x80) }, { "[zZ]-?[0-9]*\\.?[0-9]*", QColor(0x00, 0x00, 0xff) },
        { "[iI]-?[0-9]*\\.?[0-9]*", QColor(Qt::darkYellow) },   { "[jJ]-?[0-9]*\\.?[0-9]*", QColor(Qt::darkYellow) },
        { "[kK]-?[0-9]*\\.?[0-9]*", QColor(Qt::darkYellow) },   { "[rR]-?[0-9]*\\.?[0-9]*", QColor(Qt::darkGray) },
        { "[sS]-?[0-9]*\\.?[0-9]*", QColor(Qt::darkMagenta) },  { "[fF]-?[0-9]*\\.?[0-9]*", QColor(255, 127, 35) },
        { "[(][^)]*[)]", QColor(Qt::black) },
    };
    // An entry no rule touches stays an invalid QColor, which stands for "no colour" on both sides
    // of the comparison.
    QVector<QColor> expected(line.size());
    for (const auto &rule : rules) {
        QRegularExpressionMatchIterator it = QRegularExpression(rule.first).globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            for (int i = match.capturedStart(); i < match.capturedEnd(); ++i)
                expected[i] = rule.second;
        }
    }
    QVector<QColor> coloured(line.size());
    const GCodeSyntaxHighlighter::Runs runs = GCodeSyntaxHighlighter::runsOf(line);
    for (int r = 0; r < runs.size(); ++r) {
        // Runs in order, apart, and one colour never twice in a row.
        QVERIFY(r == 0 || runs[r].start >= runs[r - 1].start + runs[r - 1].length);
        // Two runs that touch must differ in colour, otherwise they should have been one run.
        QVERIFY(r == 0 || runs[r].start > runs[r - 1].start + runs[r - 1].length
                || runs[r].format.foreground() != runs[r - 1].format.foreground());
        for (int i = runs[r].start; i < runs[r].start + runs[r].length; ++i)
            coloured[i] = runs[r].format.foreground().color();
    }
    // A blank shows no colour: it may run with the word before it.
    for (int i = 0; i < line.size(); ++i) {
        // A blank may take the colour of the character before it, so "I4 j5" can be a single run.
        // One at the line's start has nothing before it and must match the rules exactly.
        const bool blank = line.at(i) == QLatin1Char(' ') || line.at(i) == QLatin1Char('\t');
        QVERIFY2(coloured[i] == expected[i] || (blank && i > 0 && coloured[i] == coloured[i - 1]),
                 qPrintable(QStringLiteral("character %1").arg(i)));
    }
}

// A long program is coloured where it shows: lines far below wait until
// they are scrolled in, and a line edited is coloured anew.
void tst_GCodeEditor::linesAreColouredWhenShown()
{
    // Row i reads N(i+1)*10 G01 Xi, for example "N25010 G01 X2500" in row 2500: three words of
    // three colours, hence three runs once coloured.
    QString program;
    for (int i = 0; i < 3000; ++i)
        program += QStringLiteral("N%1 G01 X%2\n").arg((i + 1) * 10).arg(i);
    GCodeEditor editor;
    editor.resize(400, 200);
    editor.setPlainText(program);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.viewport()->repaint();
    // Reads the block's layout at each call, so it sees what the latest repaint left there. A line
    // not yet coloured has no formats.
    const auto colouredRuns = [&editor](int row) { return editor.document()->findBlockByNumber(row).layout()->formats().size(); };
    QCOMPARE(colouredRuns(0), 3);
    QCOMPARE(colouredRuns(2500), 0);
    // The scroll value counts lines, so row 2495 comes to the top and row 2500 is painted a few
    // lines below it.
    editor.verticalScrollBar()->setValue(2495);
    editor.viewport()->repaint();
    QCOMPARE(colouredRuns(2500), 3);
    // "M30" typed at the end of a shown line.
    QTextCursor cursor(editor.document()->findBlockByNumber(2500));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(" M30");
    editor.viewport()->repaint();
    // The added word gives a fourth run, and as it stands last in the line its red is the last
    // format.
    QCOMPARE(colouredRuns(2500), 4);
    QCOMPARE(editor.document()->findBlockByNumber(2500).layout()->formats().last().format.foreground().color(),
             QColor(0xff, 0x00, 0x00));
}

void tst_GCodeEditor::gotoRowStopsAtTheLastLine()
{
    GCodeEditor editor;
    editor.setPlainText("N10\nN20 G01\nN30 G02");
    // The spy starts after the text is set, so it records just the signals of the moves below.
    QSignalSpy rows(&editor, &GCodeEditor::currentRowChanged);
    editor.gotoRow(1);
    QCOMPARE(editor.currentRow(), 1);
    QCOMPARE(rows.last().first().toInt(), 1);
    editor.gotoRow(99);
    QCOMPARE(editor.currentRow(), 2);
    QCOMPARE(editor.textCursor().positionInBlock(), 0);
    // The name has a trailing underscore because "signals" is a macro in Qt. Going to the row the
    // cursor is already in must not signal again.
    const int signals_ = rows.size();
    editor.gotoRow(2);
    QCOMPARE(rows.size(), signals_);
}

// All rows start from "G1 G10 g1" and replace with "G2". The direction also sets the starting
// point, the end of the text for backward. Replacing next with backward set still changes the
// first match, not the last.
void tst_GCodeEditor::findAndReplace_data()
{
    QTest::addColumn<QString>("action");  // find, next or all
    QTest::addColumn<QString>("findText");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<QString>("text");      // after the action
    QTest::addColumn<QString>("selection"); // after the action
    const QString start = "G1 G10 g1";
    QTest::newRow("all, case and whole words") << "all" << "G1" << false << true << true << "G2 G10 g1" << "";
    // Without whole words the G1 inside G10 matches too and leaves G20, and without case g1 is
    // replaced as well.
    QTest::newRow("all, neither") << "all" << "G1" << false << false << false << "G2 G20 G2" << "";
    QTest::newRow("next backward takes the first") << "next" << "g1" << true << false << true << "G2 G10 g1" << "";
    QTest::newRow("next, case") << "next" << "g1" << false << true << false << "G1 G10 G2" << "";
    QTest::newRow("empty replaces nothing") << "all" << "" << false << false << false << start << "";
    QTest::newRow("find backward from the end") << "find" << "g1" << true << false << false << start << "g1";
    QTest::newRow("find whole word") << "find" << "G10" << false << false << true << start << "G10";
    QTest::newRow("empty finds nothing") << "find" << "" << false << false << false << start << "";
}

void tst_GCodeEditor::findAndReplace()
{
    QFETCH(QString, action);
    QFETCH(QString, findText);
    QFETCH(bool, backward);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, wholeWords);
    QFETCH(QString, text);
    QFETCH(QString, selection);
    GCodeEditor editor;
    editor.setPlainText("G1 G10 g1");
    editor.moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
    if (action == "find")
        editor.slot_findNext(findText, backward, caseSensitive, wholeWords);
    else if (action == "next")
        editor.slot_replaceNext(findText, "G2", backward, caseSensitive, wholeWords);
    else
        editor.slot_replaceAll(findText, "G2", backward, caseSensitive, wholeWords);
    QCOMPARE(editor.toPlainText(), text);
    // The selection column holds for the find rows alone; replacing is judged by its text.
    if (action == "find")
        QCOMPARE(editor.textCursor().selectedText(), selection);
}

// The tests use widgets and the clipboard, so the generated main must create a QApplication. The
// .moc include is needed because the class with Q_OBJECT is declared in this source file and not
// in a header.
QTEST_MAIN(tst_GCodeEditor)
#include "tst_GCodeEditor.moc"
