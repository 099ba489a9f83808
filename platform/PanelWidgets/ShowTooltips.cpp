#include "ShowTooltips.h"

#include "PressPosition.h"

#include <QFontMetrics>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

// Below the widget, or above it where the tip would lie under the finger
// that just pressed (OK under a dialog's field): the finger hides it, and a
// display server moving the pointer into the tip's window makes the window
// under it hide every tip.
void showTipNow(QWidget *widget, const QString &text)
{
    const QPoint offset(2, 16);   // where Qt puts a tip from the point it is given
    const QFontMetrics metrics(QToolTip::font());
    const QSize tip = metrics.size(0, text) + QSize(12, 12);   // with the label's frame and margins
    QPoint at = widget->mapToGlobal(QPoint(0, widget->height()));
    if (QRect(at + offset, tip).adjusted(-4, -4, 4, 4).contains(PressPosition::lastGlobal()))
        at = widget->mapToGlobal(QPoint(0, 0)) - QPoint(0, offset.y() + tip.height() + 2);
    // Not bound to the pointer's staying over the widget: on a touch panel
    // the pointer is wherever the last finger was (OK, beside the field).
    QToolTip::showText(at, text, widget);
}

// A tip is mostly given from the press of a button (OK of a dialog, by a
// finger or by Return): the release of that press a moment later, or a
// focus change the display server makes as the tip's window maps, hides
// every tip at once, and the operator would never see the answer. For its
// first second a tip that vanished without another one taking its place is
// shown again; the next tip of the same widget ends the keeping.
class TipKeeper : public QObject
{
public:
    TipKeeper(QWidget *widget, const QString &text)
        : QObject(widget)
        , m_widget(widget)
        , m_text(text)
    {
        setObjectName(QStringLiteral("showTooltipsKeeper"));
        auto *timer = new QTimer(this);
        timer->setInterval(KeepStepMs);
        connect(timer, &QTimer::timeout, this, &TipKeeper::keep);
        timer->start();
    }

private:
    static constexpr int KeepStepMs = 50;
    static constexpr int KeepSteps = 20;

    void keep()
    {
        if (!m_widget || !m_widget->isVisible() || ++m_steps > KeepSteps) {
            deleteLater();
            return;
        }
        if (!QToolTip::isVisible())
            showTipNow(m_widget, m_text);
    }

    QPointer<QWidget> m_widget;
    const QString m_text;
    int m_steps = 0;
};

} // namespace

void showTooltips(QWidget *widget, const QString &text)
{
    if (widget) {
        const auto keepers = widget->findChildren<QObject *>(QStringLiteral("showTooltipsKeeper"), Qt::FindDirectChildrenOnly);
        for (QObject *keeper : keepers)
            delete keeper;
    }
    if (!widget || text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    showTipNow(widget, text);
    new TipKeeper(widget, text);
}
