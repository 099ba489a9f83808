#ifndef GCODESYNTAXHIGHLIGHTER_H
#define GCODESYNTAXHIGHLIGHTER_H

#include <QTextLayout>
#include <QVector>

class QTextBlock;

// Colours the words of a G-code program: each address letter with its
// number in the letter's colour, comments in black (a comment wins over the
// words inside it). Lines are coloured when they come to be shown, not when
// the text is set: a program of tens of thousands of lines opens at the cost
// of the lines on screen. Every line is bold through the editor's font, so
// a line's runs carry colours only, adjacent runs of one colour merged, and
// the blanks after a word run with it (a blank shows no colour).
class GCodeSyntaxHighlighter
{
public:
    using Runs = QVector<QTextLayout::FormatRange>;

    // The colour runs of one line, found in one pass over it.
    static Runs runsOf(const QString &text);

    // Gives the line its runs unless it holds them for its present text
    // (a line's revision is kept as its user state once coloured).
    static void colour(QTextBlock block);
};

#endif
