#include "GCodeSyntaxHighlighter.h"

#include <QColor>
#include <QRegularExpression>

namespace {

struct Rule
{
    QRegularExpression pattern;
    QColor colour;
};

const QVector<Rule> &rules()
{
    static const QVector<Rule> table{
        { QRegularExpression(QStringLiteral("[nN][0-9]*")), QColor(0xa0, 0xa0, 0xa4) },
        { QRegularExpression(QStringLiteral("[mM][0-9]*")), QColor(0xff, 0x00, 0x00) },
        { QRegularExpression(QStringLiteral("[gG][0-9]*")), QColor(0x00, 0x00, 0x80) },
        { QRegularExpression(QStringLiteral("[xX]-?[0-9]*\\.?[0-9]*")), QColor(0x00, 0x80, 0x00) },
        { QRegularExpression(QStringLiteral("[yY]-?[0-9]*\\.?[0-9]*")), QColor(0x00, 0x80, 0x80) },
        { QRegularExpression(QStringLiteral("[zZ]-?[0-9]*\\.?[0-9]*")), QColor(0x00, 0x00, 0xff) },
        { QRegularExpression(QStringLiteral("[iI]-?[0-9]*\\.?[0-9]*")), QColor(Qt::darkYellow) },
        { QRegularExpression(QStringLiteral("[jJ]-?[0-9]*\\.?[0-9]*")), QColor(Qt::darkYellow) },
        { QRegularExpression(QStringLiteral("[kK]-?[0-9]*\\.?[0-9]*")), QColor(Qt::darkYellow) },
        { QRegularExpression(QStringLiteral("[rR]-?[0-9]*\\.?[0-9]*")), QColor(Qt::darkGray) },
        { QRegularExpression(QStringLiteral("[sS]-?[0-9]*\\.?[0-9]*")), QColor(Qt::darkMagenta) },
        { QRegularExpression(QStringLiteral("[fF]-?[0-9]*\\.?[0-9]*")), QColor(255, 127, 35) },
        { QRegularExpression(QStringLiteral("[(][^)]*[)]")), QColor(Qt::black) },
    };
    return table;
}

} // namespace

GCodeSyntaxHighlighter::GCodeSyntaxHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void GCodeSyntaxHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    setFormat(0, text.size(), format);
    for (const Rule &rule : rules()) {
        format.setForeground(rule.colour);
        QRegularExpressionMatchIterator it = rule.pattern.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            setFormat(match.capturedStart(), match.capturedLength(), format);
        }
    }
}
