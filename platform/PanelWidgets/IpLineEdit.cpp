/*
 * Restricts typing to IPv4 addresses and hands out only complete ones. The validator and isAddress
 * share one pattern, so typing and checking follow the same rule.
 */
#include "IpLineEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

const QRegularExpression &addressPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)$"));
    return pattern;
}

} // namespace

IpLineEdit::IpLineEdit(QWidget *parent)
    : QSSLineEdit(parent)
{
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setValidator(new QRegularExpressionValidator(addressPattern(), this));
    // The keyboard shows it above its line, and with a part it refuses.
    setToolTip(tr("Four parts of 0 to 255 joined by \".\""));
}

bool IpLineEdit::isAddress(const QString &text)
{
    return addressPattern().match(text).hasMatch();
}

QString IpLineEdit::IPText() const
{
    return isAddress(text()) ? text() : QString();
}

bool IpLineEdit::setIPText(const QString &ip)
{
    if (!isAddress(ip))
        return false;
    setText(ip);
    return true;
}
