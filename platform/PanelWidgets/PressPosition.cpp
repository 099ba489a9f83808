#include "PressPosition.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTouchEvent>

namespace {

QPoint g_lastPress;

class PressWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        PressPosition::record(event);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace PressPosition {

QPoint lastGlobal()
{
    return g_lastPress;
}

void record(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        g_lastPress = static_cast<const QMouseEvent *>(event)->globalPos();
        break;
    case QEvent::TouchBegin: {
        const auto *touch = static_cast<const QTouchEvent *>(event);
        if (!touch->touchPoints().isEmpty())
            g_lastPress = touch->touchPoints().first().screenPos().toPoint();
        break;
    }
    default:
        break;
    }
}

void track()
{
    static QPointer<QObject> watcher;
    QCoreApplication *app = QCoreApplication::instance();
    if (watcher || !app)
        return;
    watcher = new PressWatcher(app);
    app->installEventFilter(watcher);
}

} // namespace PressPosition
