#ifndef GCODESYNTAXHIGHLIGHTER_H
#define GCODESYNTAXHIGHLIGHTER_H

#include <QSyntaxHighlighter>

// Colours the words of a G-code program: every line bold, each address
// letter with its number in the letter's colour, comments in black (a later
// rule wins where two overlap).
class GCodeSyntaxHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit GCodeSyntaxHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};

#endif
