#ifndef OPERATIONRECORDTEXT_H
#define OPERATIONRECORDTEXT_H

#include <QString>

class QGraphicsObject;

// The texts of the operation records that input fields and buttons write
// after an operator's write, and the hand-over of the record.
namespace OperationRecordText {

// "<screen>/<item>" (the scene's and the item's object names), or the
// translation of "<item id>_controlName" in `context` when the project has
// one (a translation still holding "_controlName" counts as none).
QString component(const QGraphicsObject *item, const char *context);
// The project's translation of "<item id>_write" (context "ScreenScene"),
// empty when it has none.
QString translatedWriteAction(const QGraphicsObject *item);
// Tag'<name>'From '<old>' to '<new>' (translated in the context "QObject").
QString tagChange(const QString &tagName, const QString &oldText, const QString &newText);
// A record of the current user, now, `component` and `action`, handed to
// the operation-record writer.
void send(const QString &component, const QString &action);

} // namespace OperationRecordText

#endif
