#include "AlarmTranslate.h"

#include <QCoreApplication>

QString alarmTranslateText(const QString &text)
{
    if (text.isEmpty())
        return text;
    const char *context = text.startsWith(QLatin1String("T_")) ? "ScreenScene" : "AlarmView";
    const QByteArray key = text.toUtf8();
    const QString translated = QCoreApplication::translate(context, key.constData());
    return translated == text ? QString() : translated;
}
