#ifndef LINENUMBERAREA_H
#define LINENUMBERAREA_H

#include <QWidget>

class GCodeEditor;

// The gutter of the G-code editor: a child strip on its left edge that the
// editor sizes and paints.
class LineNumberArea : public QWidget
{
    Q_OBJECT

public:
    explicit LineNumberArea(GCodeEditor *editor);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GCodeEditor *m_editor;
};

#endif
