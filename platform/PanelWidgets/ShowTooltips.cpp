#include "ShowTooltips.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

void showTipNow(QWidget *widget, const QString &text)
{
    const QPoint below(0, widget->height());
    QToolTip::showText(widget->mapToGlobal(below), text, widget, widget->rect());
}

// A tip is mostly shown from the press of a button (OK of a dialog, by a
// finger or by Return): the release of that press, a moment later, hides
// every tip at once, and the operator would never see the answer. The tip
// comes back once that release has been handled; the watch ends with it,
// or after a second without one.
class TipAfterRelease : public QObject
{
public:
    TipAfterRelease(QWidget *widget, const QString &text)
        : QObject(widget)
        , m_widget(widget)
        , m_text(text)
    {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!m_done && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease
                        || event->type() == QEvent::TouchEnd)) {
            m_done = true;
            QTimer::singleShot(0, this, [this] {
                if (m_widget && m_widget->isVisible())
                    showTipNow(m_widget, m_text);
                deleteLater();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    const QString m_text;
    bool m_done = false;
};

} // namespace

void showTooltips(QWidget *widget, const QString &text)
{
    if (!widget || text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    showTipNow(widget, text);
    new TipAfterRelease(widget, text);
}
