/*
 * Shows a tool tip each time a connected event fires and writes the log entry only the first time.
 * targetHas and wire build signatures from text and look them up in Qt's meta-object, so a wrong
 * name shows at run time and not when compiling. The parent is the sender; show and anchor depend
 * on it for the log entry and the position.
 */
#include "NotAvailableNotice.h"

#include "PanelDebug.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsItem>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMetaMethod>
#include <QToolTip>
#include <QWidget>

NotAvailableNotice::NotAvailableNotice(const QString &function, QObject *sender)
    : QObject(sender), m_function(function)
{
}

bool NotAvailableNotice::targetHas(const QObject *target, const QString &function, bool withArgument)
{
    // The name "Logoff" becomes "Logoff(QString)" or "Logoff()". A slot taking const QString &
    // matches the first form, since Qt registers signatures normalized; inherited slots are found
    // too.
    const QByteArray signature = function.toUtf8() + (withArgument ? "(QString)" : "()");
    return target->metaObject()->indexOfSlot(signature.constData()) >= 0;
}

bool NotAvailableNotice::wire(QObject *sender, const QByteArray &signal, const QString &function)
{
    // SIGNAL() form: the code digit, then the signature.
    const QByteArray signature = QMetaObject::normalizedSignature(signal.constData() + 1);
    // Checked before the notice is created, so a refusal leaves no object behind. The lookup needs
    // "clicked()", while connect below needs the original "2clicked()" with its code digit.
    if (sender->metaObject()->indexOfSignal(signature.constData()) < 0)
        return false;
    auto *notice = new NotAvailableNotice(function, sender);
    return QObject::connect(sender, signal.constData(), notice, SLOT(show()));
}

QString NotAvailableNotice::text(const QString &function)
{
    return QCoreApplication::translate("NotAvailableNotice", "%1 is not available on this panel").arg(function);
}

void NotAvailableNotice::show()
{
    const QString message = text(m_function);
    if (!m_logged) {
        m_logged = true;
        PANEL_WARNING << message << "(event of" << parent()->metaObject()->className() << parent()->objectName()
                      << ")";
    }
    QToolTip::showText(anchor(), message);
}

// The middle of the item on its screen; where the pointer is for senders
// without a place of their own (tags, jobs, the screen itself).
QPoint NotAvailableNotice::anchor() const
{
    if (auto *widget = qobject_cast<QWidget *>(parent()))
        return widget->mapToGlobal(widget->rect().center());
    auto *item = qobject_cast<QGraphicsObject *>(parent());
    const QGraphicsScene *scene = item ? item->scene() : nullptr;
    if (scene && !scene->views().isEmpty()) {
        const QGraphicsView *view = scene->views().first();
        // mapFromScene gives viewport coordinates, so the viewport and not the view maps them to
        // the screen. If the scene has several views, the first one decides.
        return view->viewport()->mapToGlobal(view->mapFromScene(item->sceneBoundingRect().center()));
    }
    return QCursor::pos();
}
