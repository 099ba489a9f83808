#include "AlarmTranslate.h"

#include "HMIMetaInfo.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QWidget>

namespace {

// Whether the project's catalogue (the main window's translator) holds the
// text: a translation equal to its text is a translation all the same, the
// usual case in the language the texts were written in.
bool catalogueKnows(const char *context, const char *key)
{
    const QWidget *main = HMIMetaInfo::mainWidget();
    if (!main)
        return false;
    for (const QTranslator *catalogue : main->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!catalogue->isEmpty() && !catalogue->translate(context, key).isNull())
            return true;
    }
    return false;
}

} // namespace

QString alarmTranslateText(const QString &text)
{
    if (text.isEmpty())
        return text;
    const char *context = text.startsWith(QLatin1String("T_")) ? "ScreenScene" : "AlarmView";
    const QByteArray key = text.toUtf8();
    const QString translated = QCoreApplication::translate(context, key.constData());
    if (translated != text)
        return translated;
    return catalogueKnows(context, key.constData()) ? translated : QString();
}
