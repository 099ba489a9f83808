/*
 * Scans a program line once from left to right and turns its words and comments into colour runs
 * for the block's layout. colour() skips a block already done for its present text; otherwise
 * runsOf() looks up each character's letter kind, lets wordEnd() and blanksFrom() find where the
 * piece stops, and hands it to append(). Characters outside words and comments get no run and keep
 * the document's own look. The format and letter tables are built on first use and only read
 * afterwards.
 */
#include "GCodeSyntaxHighlighter.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>

namespace {

// The address letters: a letter of the first kind takes digits, one of the
// second an optional sign, digits, an optional point and more digits.
enum Kind : quint8 { NoWord, Digits, Signed };

struct Letter
{
    Kind kind = NoWord;
    quint8 colour = 0;
};

// The values index the table in formats(), so both must keep the same order; Colours is their
// count.
enum Colour : quint8 { Grey, Red, DarkBlue, Green, Cyan, Blue, DarkYellow, DarkGray, DarkMagenta, Orange, Black, Colours };

const QTextCharFormat *formats()
{
    static const QTextCharFormat table[Colours] = {
        [] { QTextCharFormat f; f.setForeground(QColor(0xa0, 0xa0, 0xa4)); return f; }(),
        [] { QTextCharFormat f; f.setForeground(QColor(0xff, 0x00, 0x00)); return f; }(),
        [] { QTextCharFormat f; f.setForeground(QColor(0x00, 0x00, 0x80)); return f; }(),
        [] { QTextCharFormat f; f.setForeground(QColor(0x00, 0x80, 0x00)); return f; }(),
        [] { QTextCharFormat f; f.setForeground(QColor(0x00, 0x80, 0x80)); return f; }(),
        [] { QTextCharFormat f; f.setForeground(QColor(0x00, 0x00, 0xff)); return f; }(),
        [] { QTextCharFormat f; f.setForeground(QColor(Qt::darkYellow)); return f; }(),
        [] { QTextCharFormat f; f.setForeground(QColor(Qt::darkGray)); return f; }(),
        [] { QTextCharFormat f; f.setForeground(QColor(Qt::darkMagenta)); return f; }(),
        [] { QTextCharFormat f; f.setForeground(QColor(255, 127, 35)); return f; }(),
        [] { QTextCharFormat f; f.setForeground(QColor(Qt::black)); return f; }(),
    };
    return table;
}

struct LetterTable
{
    Letter letters[128];

    LetterTable()
    {
        const auto set = [this](char upper, Kind kind, Colour colour) {
            letters[int(upper)] = { kind, colour };
            // Lower case counts as well: 'G' (71) also fills entry 103, 'g'.
            letters[int(upper) + ('a' - 'A')] = { kind, colour };
        };
        set('N', Digits, Grey);
        set('M', Digits, Red);
        set('G', Digits, DarkBlue);
        set('X', Signed, Green);
        set('Y', Signed, Cyan);
        set('Z', Signed, Blue);
        set('I', Signed, DarkYellow);
        set('J', Signed, DarkYellow);
        set('K', Signed, DarkYellow);
        set('R', Signed, DarkGray);
        set('S', Signed, DarkMagenta);
        set('F', Signed, Orange);
    }
};

Letter letterOf(QChar c)
{
    static const LetterTable table;
    // The bound keeps wider characters from indexing past the table; they start no word.
    return c.unicode() < 128 ? table.letters[c.unicode()] : Letter();
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

int digitsFrom(const QString &text, int at)
{
    while (at < text.size() && isDigit(text.at(at)))
        ++at;
    return at;
}

// The end of the word starting at the letter at `at`.
int wordEnd(const QString &text, int at, Kind kind)
{
    // A bare letter is already a word. For "X-12.5" the end moves from 1 to 2 past the sign, 4
    // past the digits and 6 past the fraction; "G-1" stops after the G.
    int end = at + 1;
    if (kind == Signed && end < text.size() && text.at(end) == QLatin1Char('-'))
        ++end;
    end = digitsFrom(text, end);
    if (kind == Signed && end < text.size() && text.at(end) == QLatin1Char('.'))
        end = digitsFrom(text, end + 1);
    return end;
}

// Blanks after a word take its colour, which they do not show: the line is
// then drawn in one piece a word, not two, each piece shaped on its own.
int blanksFrom(const QString &text, int at)
{
    while (at < text.size() && (text.at(at) == QLatin1Char(' ') || text.at(at) == QLatin1Char('\t')))
        ++at;
    return at;
}

void append(GCodeSyntaxHighlighter::Runs &runs, int start, int end, quint8 colour)
{
    const QTextCharFormat &format = formats()[colour];
    if (!runs.isEmpty()) {
        QTextLayout::FormatRange &last = runs.last();
        // Needs pieces in ascending order. In "G1 G2" the first run covers 0 to 3, the second
        // starts at 3 in the same colour, so one run of length 5 remains.
        if (last.start + last.length == start && last.format == format) {
            last.length = end - last.start;
            return;
        }
    }
    runs.append({ start, end - start, format });
}

} // namespace

GCodeSyntaxHighlighter::Runs GCodeSyntaxHighlighter::runsOf(const QString &text)
{
    Runs runs;
    // A comment runs from "(" to the first ")" after it; once a "(" finds
    // none, no later one can.
    bool closable = true;
    int at = 0;
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (c == QLatin1Char('(') && closable) {
            const int close = text.indexOf(QLatin1Char(')'), at + 1);
            if (close >= 0) {
                const int end = blanksFrom(text, close + 1);
                append(runs, at, end, Black);
                at = end;
                continue;
            }
            // Without this, each further "(" would search the rest of the line again. The unclosed
            // "(" is passed over and the words behind it are coloured as usual.
            closable = false;
        }
        const Letter letter = letterOf(c);
        if (letter.kind == NoWord) {
            ++at;
            continue;
        }
        // The end lies at least one past the letter, so the loop always advances.
        const int end = blanksFrom(text, wordEnd(text, at, letter.kind));
        append(runs, at, end, letter.colour);
        at = end;
    }
    return runs;
}

void GCodeSyntaxHighlighter::colour(QTextBlock block)
{
    // A new block's state is -1, which no revision equals, so it is coloured at first sight; an
    // edit raises the revision and makes it due again. Nothing else may use the user state of
    // these blocks.
    if (!block.isValid() || block.userState() == block.revision())
        return;
    // Formats set on the layout are not part of the document's content, so colouring adds no undo
    // step.
    block.layout()->setFormats(runsOf(block.text()));
    block.setUserState(block.revision());
}
