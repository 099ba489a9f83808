/*
 * Builds the translated texts of an operation record and queues the finished record. component and
 * translatedWriteAction look up project wording by the item's numeric id, relying on Qt returning
 * the key itself when it has no translation. send adds the user and the time to the two texts it
 * is given.
 */
#include "OperationRecordText.h"

#include "OperationRecordThread.h"
#include "UserModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGraphicsObject>
#include <QGraphicsScene>

namespace {

QString translate(const char *context, const QString &key)
{
    return QCoreApplication::translate(context, key.toUtf8().constData());
}

// The id is kept in the item's data slot 0; an item without one gives 0, and so keys such as
// "0_write".
int itemId(const QGraphicsObject *item)
{
    return item->data(0).toInt();
}

} // namespace

namespace OperationRecordText {

QString component(const QGraphicsObject *item, const char *context)
{
    const QGraphicsScene *scene = item->scene();
    const QString control = translate(context, QStringLiteral("%1_controlName").arg(itemId(item)));
    // For id 12 without a translation the lookup returns "12_controlName", which this test rejects
    // in favour of the object names.
    if (!control.isEmpty() && !control.contains(QLatin1String("_controlName")))
        return control;
    // Outside a scene the part before the slash is empty.
    return QStringLiteral("%1/%2").arg(scene ? scene->objectName() : QString(), item->objectName());
}

QString translatedWriteAction(const QGraphicsObject *item)
{
    const QString key = QStringLiteral("%1_write").arg(itemId(item));
    const QString action = translate("ScreenScene", key);
    return action == key ? QString() : action;
}

QString tagChange(const QString &tagName, const QString &oldText, const QString &newText)
{
    // The spaces sit in the literals, not in the translated words, and the text ends with one.
    return QCoreApplication::translate("QObject", "Tag") + QLatin1Char('\'') + tagName + QLatin1Char('\'')
        + QCoreApplication::translate("QObject", "From") + QStringLiteral(" '") + oldText + QStringLiteral("' ")
        + QCoreApplication::translate("QObject", "to") + QStringLiteral(" '") + newText + QStringLiteral("' ");
}

void send(const QString &component, const QString &action)
{
    // Date and time come from a single reading, so a record written at midnight cannot mix two
    // days.
    const QDateTime now = QDateTime::currentDateTime();
    addOperationRecord(OperationRecordItem{ userModel()->currentUserName(), component,
                                            now.date().toString(QStringLiteral("yyyy-MM-dd")),
                                            now.time().toString(QStringLiteral("hh:mm:ss")), action });
}

} // namespace OperationRecordText
