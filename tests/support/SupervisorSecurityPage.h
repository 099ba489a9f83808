#ifndef SUPERVISORSECURITYPAGE_H
#define SUPERVISORSECURITYPAGE_H

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

// The supervisor's security page on its 800 x 480 display, as the operator
// changes the log-in password there: each editor tapped opens the number
// keyboard, whose line takes the digits and hands them to the editor with
// Enter (closing it); then Apply. False when xdotool fails.
inline bool changePasswordOnSecurityPage(const QString &old, const QString &fresh)
{
    const QPoint oldEditor(495, 197);
    const QPoint newEditor(495, 257);
    const QPoint confirmEditor(495, 317);
    const QPoint apply(400, 402);
    const auto run = [](const QStringList &arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    };
    const auto tap = [&run](const QPoint &at) {
        return run({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                     QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.8") });
    };
    const auto enter = [&run, &tap](const QPoint &editor, const QString &digits) {
        return tap(editor) && run({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), digits })
            && run({ QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("sleep"), QStringLiteral("0.8") });
    };
    return enter(oldEditor, old) && enter(newEditor, fresh) && enter(confirmEditor, fresh) && tap(apply);
}

#endif
