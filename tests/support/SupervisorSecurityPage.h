#ifndef SUPERVISORSECURITYPAGE_H
#define SUPERVISORSECURITYPAGE_H

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

// The supervisor's security page on its 800 x 480 display, as the operator
// changes the log-in password there: a tap on the old password's editor, the
// three texts typed with Tab between them (the editors follow each other in
// the page's focus chain, the Apply button after them), and Apply pressed by
// the keyboard, so that no tap lands on the soft keyboard the editors open.
// False when xdotool fails.
inline bool changePasswordOnSecurityPage(const QString &old, const QString &fresh)
{
    const QPoint oldEditor(460, 179);
    const auto run = [](const QStringList &arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    };
    return run({ QStringLiteral("mousemove"), QString::number(oldEditor.x()), QString::number(oldEditor.y()),
                 QStringLiteral("click"), QStringLiteral("1") })
        && run({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), old })
        && run({ QStringLiteral("key"), QStringLiteral("Tab") })
        && run({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), fresh })
        && run({ QStringLiteral("key"), QStringLiteral("Tab") })
        && run({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), fresh })
        && run({ QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("space") });
}

#endif
