/*
 * Hands its width and its painting back to the editor, its parent, and holds no other state.
 */
#include "LineNumberArea.h"

#include "GCodeEditor.h"

LineNumberArea::LineNumberArea(GCodeEditor *editor)
    : QWidget(editor)
    , m_editor(editor)
{
}

QSize LineNumberArea::sizeHint() const
{
    return QSize(m_editor->computeLineAreaWidth(), 0);
}

void LineNumberArea::paintEvent(QPaintEvent *event)
{
    m_editor->paintLineNumbers(event);
}
