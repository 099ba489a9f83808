#ifndef INPUTLINE_H
#define INPUTLINE_H

#include <QFont>
#include <QLineEdit>
#include <QStaticText>

// The panel's read-only line that mirrors the editor. Every opening selects
// the editor's whole text, which the first key replaces: the line shows that
// as one highlight behind its text, drawn without a selection of its own
// (a line edit's selection drawing is a second layout pass with clip paths).
class InputLine : public QLineEdit
{
    Q_OBJECT

public:
    explicit InputLine(QWidget *parent = nullptr);

    // The whole text looks selected until the text changes or a selection
    // of the line's own is set.
    void showWhollySelected(bool on);
    bool showsWhollySelected() const { return m_whollySelected; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_whollySelected = false;
    // The text laid out once for the highlight: the same field opens again
    // and again with the same value.
    QStaticText m_laidOut;
    QFont m_laidOutFont;
};

#endif
