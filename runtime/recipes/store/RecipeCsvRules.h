#ifndef RECIPECSVRULES_H
#define RECIPECSVRULES_H

#include <QtCore/QByteArray>

// The reading rules of recipe CSV files, over any byte source with
// getChar(char *) (a QIODevice or a buffered reader).
namespace RecipeCsvRules {

// One logical line (a line feed inside quotes does not end it): the number
// of characters it yields; quotes and carriage returns are dropped, a doubled
// quote gives one.
template <class Source>
int readLogicalLine(Source &source, QByteArray *out)
{
    int count = 0;
    bool quoted = false;
    bool quoteSeen = false;
    char c;
    while (source.getChar(&c)) {
        if (quoteSeen) {
            quoteSeen = false;
            if (c == '"') {
                // Two quotes in a row: one quote character, the stretch unchanged.
                quoted = !quoted;
                if (out)
                    out->append('"');
                ++count;
                continue;
            }
        }
        if (c == '"') {
            quoted = !quoted;
            quoteSeen = true;
            continue;
        }
        if (c == '\r')
            continue;
        if (c == '\n') {
            if (!quoted)
                return count;
            continue;
        }
        if (out)
            out->append(c);
        ++count;
    }
    return count;
}

// One field; false when the data ends inside it.
template <class Source>
bool readField(Source &source, QByteArray &out, bool &endOfLine)
{
    out.clear();
    endOfLine = false;
    int state = 0;
    bool openedByQuote = false;
    char c;
    while (source.getChar(&c)) {
        switch (state) {
        case 0:
            if (c == '\n') {
                endOfLine = true;
                return true;
            }
            if (c == '\r')
                break;
            if (c == ',')
                return true;
            if (c == '"') {
                state = 1;
                openedByQuote = true;
                break;
            }
            out.append(c);
            state = 3;
            break;
        case 1:
            if (c == '"')
                state = 2;
            else
                out.append(c);
            break;
        case 2:
            if (c == '"') {
                out.append('"');
                state = openedByQuote ? 1 : 3;
            } else if (c == ',') {
                return true;
            } else if (c == '\n') {
                endOfLine = true;
                return true;
            } else if (c == '\r') {
                state = 3;
            } else {
                out.append(c);
                state = 3;
            }
            break;
        default:
            if (c == ',')
                return true;
            if (c == '\n') {
                endOfLine = true;
                return true;
            }
            if (c == '"')
                state = 2;
            else if (c != '\r')
                out.append(c);
            break;
        }
    }
    return false;
}

} // namespace RecipeCsvRules

#endif
