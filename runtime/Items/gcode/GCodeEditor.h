#ifndef GCODEEDITOR_H
#define GCODEEDITOR_H

#include "QSSPlainTextEdit.h"

#include <functional>

class KeyboardCover;
class LineNumberArea;
class QPaintEvent;

// The program editor of the G-code view: a gutter of row numbers, coloured
// words, the cursor's line marked, new lines numbered after the N word above
// with the following N words kept ascending, and the find dialog's requests.
// Rows are block numbers counted from 0, as the gutter shows them.
//
// With editing off the program is read, scrolled and its rows chosen, and
// nothing the operator does changes it (no key, paste, drop or keyboard
// text; no soft keyboard is asked for). With editing on, each such edit
// passes the edit gate first, which the owner uses for the operator's right.
class GCodeEditor : public QSSPlainTextEdit
{
    Q_OBJECT
    // The soft keyboard subtracts the gutter from a tap's x position.
    Q_PROPERTY(int lineAreaWidth READ lineAreaWidth WRITE setLineAreaWidth)

public:
    explicit GCodeEditor(QWidget *parent = nullptr);

    int lineAreaWidth() const { return m_lineAreaWidth; }
    void setLineAreaWidth(int width) { m_lineAreaWidth = width; }
    int computeLineAreaWidth() const;
    void paintLineNumbers(QPaintEvent *event);

    using EditGate = std::function<bool()>;

    void setEditingOn(bool on);
    bool editingOn() const { return m_editingOn; }
    // Asked before each operator edit while editing is on; false refuses it.
    void setEditGate(const EditGate &gate) { m_gate = gate; }
    // Whether the key would change the text: anything but moving, selecting,
    // copying, Escape and the modifier keys alone (a key not known is taken
    // as an edit).
    static bool editsText(const QKeyEvent *event);

    // After a soft keyboard was asked for: the rows it covers are taken out
    // of the text's view while it shows, so the row being edited stays above
    // (or below) it, scrolled into view.
    void keepRowUncovered();

    // A key of the owner's own (its toolbar, the controller's key word),
    // handled as a typed one. Handed straight to the editor: the soft
    // keyboard, while it shows, takes every key that passes the application
    // for the operator's and would type it on its own panel instead.
    void pressKey(QKeyEvent *event) { keyPressEvent(event); }

    int currentRow() const;
    void gotoRow(int row);
    // True while a numbering run edits the text (its cursor moves are no
    // rows the operator chose).
    bool isRenumbering() const { return !m_renumberEnabled; }
    bool warningSuppressed() const { return m_warningSuppressed; }

    void insertLineNumber(int row);
    void renumberFollowing(int start);
    void renumberLine(int row, int width, int number);

signals:
    void currentRowChanged(int row);

public slots:
    // The keyboard's clear key ("Clr"; the input context calls its editor's
    // clear()): the row being edited is emptied, one step that Undo takes
    // back. The program as a whole is never wiped by one key.
    void clear();
    void slot_updateLineNumberAreaWidth();
    void slot_highlightCurrentLine();
    void slot_updateLineNumberArea(const QRect &rect, int dy);
    void slot_findNext(const QString &text, bool backward, bool caseSensitive, bool wholeWords);
    void slot_replaceNext(const QString &findText, const QString &replaceText, bool backward, bool caseSensitive,
                          bool wholeWords);
    void slot_replaceAll(const QString &findText, const QString &replaceText, bool backward, bool caseSensitive,
                         bool wholeWords);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool editAllowed();
    void setBoldText();
    void placeGutter();
    void applyKeyboardCover();
    void colourShownLines();
    bool replaceFrom(QTextCursor &from, const QString &findText, const QString &replaceText, bool caseSensitive,
                     bool wholeWords);
    void warnRenumbered();

    LineNumberArea *m_lineNumberArea;
    KeyboardCover *m_cover;
    EditGate m_gate;
    int m_coveredTop = 0;      // the keyboard's rows taken out of the view
    int m_coveredBottom = 0;
    int m_lineAreaWidth = 0;
    bool m_editingOn = true;
    bool m_warningSuppressed = false;
    bool m_renumberEnabled = true;
};

#endif
