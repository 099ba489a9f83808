#ifndef GCODEEDITOR_H
#define GCODEEDITOR_H

#include "QSSPlainTextEdit.h"

class LineNumberArea;
class QPaintEvent;

// The program editor of the G-code view: a gutter of row numbers, coloured
// words, the cursor's line marked, new lines numbered after the N word above
// with the following N words kept ascending, and the find dialog's requests.
// Rows are block numbers counted from 0, as the gutter shows them.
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
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool replaceFrom(QTextCursor &from, const QString &findText, const QString &replaceText, bool caseSensitive,
                     bool wholeWords);
    void warnRenumbered();

    LineNumberArea *m_lineNumberArea;
    int m_lineAreaWidth = 0;
    bool m_warningSuppressed = false;
    bool m_renumberEnabled = true;
};

#endif
