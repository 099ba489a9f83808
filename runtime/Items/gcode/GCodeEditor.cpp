#include "GCodeEditor.h"

#include "GCodeSyntaxHighlighter.h"
#include "HMIMetaInfo.h"
#include "KeyboardCover.h"
#include "LineNumberArea.h"
#include "QSSMessageBox.h"

#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// The N word of a line: the first blank-separated word starting with "N".
// Its number is the word without its "N"s (0 when that is no number), its
// width the length of what is left; -1 when the line has none.
int lineNumberOf(const QString &line, int *width)
{
    const QStringList words = line.split(QLatin1Char(' '));
    for (const QString &word : words) {
        if (!word.startsWith(QLatin1Char('N')))
            continue;
        QString digits = word;
        digits.remove(QLatin1Char('N'));
        if (width)
            *width = digits.size();
        bool ok = false;
        const int number = digits.toInt(&ok, 10);
        return ok ? number : 0;
    }
    return -1;
}

const QRegularExpression &nWord()
{
    static const QRegularExpression pattern(QStringLiteral("[N][0-9]*"));
    return pattern;
}

QString numbered(int number, int width)
{
    return QStringLiteral("N%1").arg(number, width, 10, QLatin1Char('0'));
}

} // namespace

GCodeEditor::GCodeEditor(QWidget *parent)
    : QSSPlainTextEdit(parent)
    , m_lineNumberArea(new LineNumberArea(this))
    , m_cover(new KeyboardCover(this))
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Its cut, paste and delete entries, and text dragged in, would pass by
    // the edit gate; a touch panel offers neither.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &GCodeEditor::slot_updateLineNumberAreaWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, &GCodeEditor::slot_updateLineNumberArea);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &GCodeEditor::slot_highlightCurrentLine);
    connect(m_cover, &KeyboardCover::changed, this, &GCodeEditor::applyKeyboardCover);
    setBoldText();
    slot_updateLineNumberAreaWidth();
    slot_highlightCurrentLine();
}

int GCodeEditor::computeLineAreaWidth() const
{
    // Five digits whatever the program's length, so the text never shifts.
    return 6 * fontMetrics().horizontalAdvance(QLatin1Char('9')) + 3;
}

void GCodeEditor::slot_updateLineNumberAreaWidth()
{
    m_lineAreaWidth = computeLineAreaWidth();
    setViewportMargins(m_lineAreaWidth, m_coveredTop, 0, m_coveredBottom);
}

void GCodeEditor::slot_updateLineNumberArea(const QRect &rect, int dy)
{
    if (dy)
        m_lineNumberArea->scroll(0, dy);
    else
        m_lineNumberArea->update(0, rect.y(), m_lineNumberArea->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        slot_updateLineNumberAreaWidth();
}

void GCodeEditor::resizeEvent(QResizeEvent *event)
{
    QSSPlainTextEdit::resizeEvent(event);
    placeGutter();
}

// Level with the text's view, which a keyboard may have shortened.
void GCodeEditor::placeGutter()
{
    const QRect area = contentsRect().adjusted(0, m_coveredTop, 0, -m_coveredBottom);
    m_lineNumberArea->setGeometry(QRect(area.left(), area.top(), computeLineAreaWidth(), area.height()));
}

void GCodeEditor::keepRowUncovered()
{
    m_cover->look();
}

// The text's view ends where the keyboard begins (or begins where it ends,
// whichever leaves more rows), and the caret's row is scrolled into it.
void GCodeEditor::applyKeyboardCover()
{
    const QRect area = contentsRect();
    const QRect keys = m_cover->covered();
    int top = 0;
    int bottom = 0;
    if (!keys.isEmpty()) {
        const int above = keys.top() - area.top();
        const int below = area.bottom() - keys.bottom();
        // A keyboard that leaves no row either way is left as it lies.
        if (qMax(above, below) < fontMetrics().height())
            ;
        else if (above >= below)
            bottom = qMax(0, area.bottom() - keys.top() + 1);
        else
            top = qMax(0, keys.bottom() - area.top() + 1);
    }
    if (top == m_coveredTop && bottom == m_coveredBottom)
        return;
    m_coveredTop = top;
    m_coveredBottom = bottom;
    slot_updateLineNumberAreaWidth();
    placeGutter();
    ensureCursorVisible();
}

void GCodeEditor::mouseReleaseEvent(QMouseEvent *event)
{
    // The keyboard, when the tap asks for one, shows during the base handling.
    QSSPlainTextEdit::mouseReleaseEvent(event);
    if (m_editingOn && !isReadOnly())
        keepRowUncovered();
}

void GCodeEditor::clear()
{
    if (!editAllowed())
        return;
    QTextCursor row = textCursor();
    row.clearSelection();
    row.movePosition(QTextCursor::StartOfBlock);
    row.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    if (row.hasSelection())
        row.removeSelectedText();
    setTextCursor(row);
}

// Every line is bold: the document's font, not a format on each line (the
// gutter keeps the widget's own font).
void GCodeEditor::setBoldText()
{
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    document()->setDefaultFont(bold);
}

void GCodeEditor::changeEvent(QEvent *event)
{
    QSSPlainTextEdit::changeEvent(event);
    // The base hands its font to the document on every change.
    if (event->type() == QEvent::FontChange)
        setBoldText();
}

// The lines about to be painted get their colours first; a line's words are
// looked at once, when it first shows after a change.
void GCodeEditor::colourShownLines()
{
    const qreal spacing = QFontMetricsF(document()->defaultFont()).lineSpacing();
    const int rows = spacing > 0 ? int(viewport()->height() / spacing) + 2 : 1;
    QTextBlock block = firstVisibleBlock();
    for (int i = 0; i < rows && block.isValid(); ++i, block = block.next())
        GCodeSyntaxHighlighter::colour(block);
}

void GCodeEditor::paintEvent(QPaintEvent *event)
{
    colourShownLines();
    QSSPlainTextEdit::paintEvent(event);
}

void GCodeEditor::paintLineNumbers(QPaintEvent *event)
{
    QPainter painter(m_lineNumberArea);
    painter.fillRect(event->rect(), Qt::lightGray);
    painter.setPen(Qt::black);
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    const int width = m_lineNumberArea->width();
    const int height = fontMetrics().height();
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, width, height, Qt::AlignRight,
                             QStringLiteral("%1").arg(block.blockNumber(), 5, 10, QLatin1Char('0')));
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}

void GCodeEditor::setEditingOn(bool on)
{
    m_editingOn = on;
    setTextInteractionFlags(on ? Qt::TextEditorInteraction
                               : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool GCodeEditor::editAllowed()
{
    return m_editingOn && (!m_gate || m_gate());
}

bool GCodeEditor::editsText(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
    case Qt::Key_Copy:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return false;
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_Insert:
        // Ctrl+A selects all, Ctrl+C and Ctrl+Insert copy; Shift+Insert pastes.
        return (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != Qt::ControlModifier;
    default:
        return true;
    }
}

void GCodeEditor::slot_highlightCurrentLine()
{
    QList<QTextEdit::ExtraSelection> selections;
    // With editing off the row is marked too (the operator follows the
    // controller's row there); only an editor its owner made read-only
    // marks none.
    if (!isReadOnly() || !m_editingOn) {
        QTextEdit::ExtraSelection line;
        line.format.setBackground(QColor(Qt::yellow).lighter(160));
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.cursor = textCursor();
        line.cursor.clearSelection();
        selections.append(line);
    }
    setExtraSelections(selections);
    emit currentRowChanged(currentRow());
}

int GCodeEditor::currentRow() const
{
    return textCursor().blockNumber();
}

void GCodeEditor::gotoRow(int row)
{
    if (currentRow() == row)
        return;
    QTextBlock block = document()->findBlockByNumber(row);
    if (!block.isValid())
        block = document()->lastBlock();
    QTextCursor cursor(block);
    setTextCursor(cursor);
}

void GCodeEditor::keyPressEvent(QKeyEvent *event)
{
    if (editsText(event) && !editAllowed()) {
        // Taken here: a text that cannot be edited would scroll a page on
        // Backspace and Space, and the screen would see an Enter.
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QTextCursor before = textCursor();
    if (enter) {
        // A new line always opens after the current one: no line is split.
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        cursor.movePosition(QTextCursor::EndOfBlock);
        setTextCursor(cursor);
    }
    QSSPlainTextEdit::keyPressEvent(event);
    if (enter) {
        if (!isReadOnly())
            insertLineNumber(currentRow());
        event->ignore();
        return;
    }
    // Keys that lead out of the text reach the parent too.
    if ((event->key() == Qt::Key_Left && before.atBlockStart()) || (event->key() == Qt::Key_Up && currentRow() == 0)
        || (event->key() == Qt::Key_Right && before.atBlockEnd())
        || (event->key() == Qt::Key_Down && currentRow() == blockCount() - 1))
        event->ignore();
}

void GCodeEditor::inputMethodEvent(QInputMethodEvent *event)
{
    const bool edits = !event->commitString().isEmpty() || event->replacementLength() != 0;
    if (!m_editingOn || (edits && !editAllowed())) {
        event->accept();
        return;
    }
    QSSPlainTextEdit::inputMethodEvent(event);
}

void GCodeEditor::insertFromMimeData(const QMimeData *source)
{
    if (editAllowed())
        QSSPlainTextEdit::insertFromMimeData(source);
}

void GCodeEditor::insertLineNumber(int row)
{
    if (!m_renumberEnabled || row < 1)
        return;
    m_renumberEnabled = false;
    int width = 0;
    const int above = lineNumberOf(document()->findBlockByNumber(row - 1).text(), &width);
    if (above >= 0) {
        const int scroll = verticalScrollBar()->value();
        const QTextCursor keep = textCursor();
        const QTextBlock below = document()->findBlockByNumber(row + 1);
        if (below.isValid() && below.text().contains(nWord())) {
            QString text = below.text();
            text.replace(nWord(), numbered(above + 4, width));
            QTextCursor cursor(below);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(text);
        }
        int start = row;
        const QTextBlock line = document()->findBlockByNumber(row);
        if (lineNumberOf(line.text(), nullptr) < 0) {
            QTextCursor cursor(line);
            cursor.insertText(numbered(above + 2, width) + QLatin1Char(' '));
            start = row + 1;
        }
        renumberFollowing(start);
        verticalScrollBar()->setValue(scroll);
        setTextCursor(keep);
    }
    m_renumberEnabled = true;
}

void GCodeEditor::renumberFollowing(int s)
{
    const int lines = blockCount();
    int strike = 0;
    bool shown = false;
    while (s < lines) {
        const int n = s + 1;
        if (n == lines)
            break;
        int w = 0;
        int cur = lineNumberOf(document()->findBlockByNumber(s).text(), &w);
        while (cur == -1 && s > 0) {
            --s;
            cur = lineNumberOf(document()->findBlockByNumber(s).text(), &w);
        }
        int j = n;
        int wj = 0;
        int next = lineNumberOf(document()->findBlockByNumber(j).text(), &wj);
        while (next == -1 && j + 1 < lines)
            next = lineNumberOf(document()->findBlockByNumber(++j).text(), &wj);
        // Nothing numbered before or after: nothing to keep in order.
        if (cur == -1 || next == -1)
            break;
        if (cur < next) {
            if (++strike > 2)
                break;
            s = n;
            continue;
        }
        do {
            while (cur - next >= 400) {
                renumberLine(s, wj, next);
                cur = next;
            }
            next += 2;
            // The numbered line found, which is line n unless unnumbered
            // lines stand between.
            renumberLine(j, w, next);
        } while (next <= cur);
        if (!shown) {
            warnRenumbered();
            shown = true;
        }
        strike = 0;
        s = n;
    }
}

void GCodeEditor::warnRenumbered()
{
    if (m_warningSuppressed)
        return;
    QSSMessageBox box(QSSMessageBox::Question, QStringLiteral("PanelRuntime"),
                      tr("The new line number is not less than the following line number, it will be automatically "
                         "modified!"),
                      HMIMetaInfo::mainWidget());
    if (box.exec() == 0)
        m_warningSuppressed = true;
}

void GCodeEditor::renumberLine(int row, int width, int number)
{
    const QTextBlock block = document()->findBlockByNumber(row);
    QString text = block.text();
    if (!block.isValid() || !text.contains(nWord()))
        return;
    text.replace(nWord(), numbered(number, width));
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

void GCodeEditor::slot_findNext(const QString &text, bool backward, bool caseSensitive, bool wholeWords)
{
    if (text.isEmpty())
        return;
    QTextDocument::FindFlags flags;
    flags.setFlag(QTextDocument::FindBackward, backward);
    flags.setFlag(QTextDocument::FindCaseSensitively, caseSensitive);
    flags.setFlag(QTextDocument::FindWholeWords, wholeWords);
    find(text, flags);
}

bool GCodeEditor::replaceFrom(QTextCursor &from, const QString &findText, const QString &replaceText,
                              bool caseSensitive, bool wholeWords)
{
    if (findText.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    flags.setFlag(QTextDocument::FindCaseSensitively, caseSensitive);
    flags.setFlag(QTextDocument::FindWholeWords, wholeWords);
    const QTextCursor found = document()->find(findText, from, flags);
    if (found.isNull())
        return false;
    from = found;
    from.insertText(replaceText);
    return true;
}

// Replacing runs forward from the start whatever the direction asked, so
// each request replaces the first match left; case and whole words count.
void GCodeEditor::slot_replaceNext(const QString &findText, const QString &replaceText, bool, bool caseSensitive,
                                   bool wholeWords)
{
    if (!editAllowed())
        return;
    QTextCursor cursor(document());
    if (replaceFrom(cursor, findText, replaceText, caseSensitive, wholeWords))
        setTextCursor(cursor);
}

void GCodeEditor::slot_replaceAll(const QString &findText, const QString &replaceText, bool, bool caseSensitive,
                                  bool wholeWords)
{
    if (!editAllowed())
        return;
    QTextCursor cursor(document());
    QTextCursor edit(document());
    edit.beginEditBlock();
    bool any = false;
    while (replaceFrom(cursor, findText, replaceText, caseSensitive, wholeWords))
        any = true;
    edit.endEditBlock();
    if (any)
        setTextCursor(cursor);
}
