/*
 * Reads the border line out of a style sheet's text and turns it into the pen for a text's frame.
 * parseBorder() cuts the sheet into lines, parseBorderLine() judges one line by its tokens, and
 * readValue() stores each value in the public border fields. framePen() looks at borderComplete
 * first, so the other fields have no effect until a line has been read to its end. The label is
 * only held here: parseBorder() does not hand it the sheet.
 */
#include "LabelStyle.h"

#include "QSSLabel.h"

#include <QByteArray>
#include <QColor>
#include <QList>

#include <cctype>
#include <cstring>

namespace {

// Runs of bytes without white space; bytes above 127 are tested as
// unsigned so that Latin-1 letters never reach isspace as negatives.
QList<QByteArray> tokens(const QByteArray &line)
{
    QList<QByteArray> out;
    int i = 0;
    const int n = line.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(line.at(i))))
            ++i;
        const int start = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(line.at(i))))
            ++i;
        if (i > start)
            out.append(line.mid(start, i - start));
    }
    return out;
}

bool isSelector(const QByteArray &token)
{
    // The size is tested first so that at(8) is read only when there is a ninth byte: "QSSLabel"
    // and "QSSLabel{" pass, "QSSLabel#a" does not.
    return token.startsWith("QSSLabel") && (token.size() == 8 || token.at(8) == '{');
}

// A token matches a style word when it is the word's beginning.
bool abbreviates(const QByteArray &token, const char *word)
{
    return std::strncmp(token.constData(), word, size_t(token.size())) == 0 && size_t(token.size()) <= std::strlen(word);
}

} // namespace

LabelStyle::LabelStyle()
    : m_label(std::make_unique<QSSLabel>())
{
    m_label->ensurePolished();
}

// Defaulted here because the header only declares QSSLabel, and unique_ptr needs the full type to
// delete it.
LabelStyle::~LabelStyle() = default;

void LabelStyle::parseBorder(const QString &styleSheet)
{
    borderComplete = false;
    bool selectorSeen = false;
    const QList<QByteArray> lines = styleSheet.toLatin1().split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> words = tokens(line);
        // Empty lines are passed over above, but a line of white space alone ends the reading.
        if (words.isEmpty())
            return;
        if (!selectorSeen) {
            if (!isSelector(words.first()))
                return;
            selectorSeen = true;
            continue;
        }
        switch (parseBorderLine(line)) {
        case LineEnd::Complete:
            borderComplete = true;
            return;
        case LineEnd::Incomplete:
            return;
        case LineEnd::Skip:
            break;
        }
    }
}

// The line must hold at least one token, as takeFirst() needs one; parseBorder() has checked that.
LabelStyle::LineEnd LabelStyle::parseBorderLine(const QByteArray &line)
{
    QList<QByteArray> words = tokens(line);
    const QByteArray first = words.takeFirst();
    if (!first.startsWith("border"))
        return LineEnd::Skip;
    if (first.size() > 6) {
        // Keeps out longer property names: "border-radius:" has '-' at index 6.
        if (first.at(6) != ':')
            return LineEnd::Skip;
        // "border:" counts as two tokens; what follows the colon is the third.
        if (first.size() > 7)
            words.prepend(first.mid(7));
        words.prepend(QByteArray(":"));
    }
    // The keyword is token 1 and the colon token 2, so three values end at 5. "border: 2px solid
    // #ff0000;" gives 2px at 3, solid at 4 and the colour at 5, which completes the line.
    int position = 1;
    for (const QByteArray &word : qAsConst(words)) {
        ++position;
        if ((position == 2 || position == 3) && word.startsWith(':'))
            continue;
        if (!readValue(word))
            return LineEnd::Skip;
        if (position == 5)
            return LineEnd::Complete;
    }
    return LineEnd::Incomplete;
}

bool LabelStyle::readValue(QByteArray token)
{
    if (token.endsWith(';'))
        token.chop(1);
    if (token.startsWith(':'))
        token.remove(0, 1);
    if (token.size() >= 3 && token.endsWith("px")) {
        borderWidth = token.left(token.size() - 2).toInt();
        return true;
    }
    if (token.size() >= 2 && token.startsWith('#')) {
        borderColor = QString::fromLatin1(token);
        return true;
    }
    // The numbers are Qt::PenStyle values, cast back in framePen(). Dash is tested before dot, so
    // a bare "d" means dash.
    if (abbreviates(token, "solid"))
        borderStyle = 1;
    else if (abbreviates(token, "dash"))
        borderStyle = 2;
    else if (abbreviates(token, "dot"))
        borderStyle = 3;
    else
        return false;
    return true;
}

QPen LabelStyle::framePen() const
{
    QPen pen;
    if (!borderComplete) {
        pen.setStyle(Qt::NoPen);
        return pen;
    }
    pen.setColor(QColor(borderColor));
    pen.setWidth(borderWidth);
    pen.setStyle(Qt::PenStyle(borderStyle));
    return pen;
}
