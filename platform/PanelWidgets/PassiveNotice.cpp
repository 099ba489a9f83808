#include "PassiveNotice.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QTimer>

namespace {

constexpr int kMargin = 8;

} // namespace

PassiveNotice::PassiveNotice(QWidget *parent)
    : QLabel(parent)
    , m_hideTimer(new QTimer(this))
{
    Q_ASSERT(parent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    parent->installEventFilter(this);
}

void PassiveNotice::showNotice(const QString &text, int showMs)
{
    // Its own sheet, given once its parent is whole (a sheet reads the
    // parents' properties): a project's label rules meant for screen texts
    // stay off it.
    if (styleSheet().isEmpty())
        setStyleSheet(QStringLiteral("PassiveNotice { background: #ffffdc; color: #000000; border: 1px solid #767676;"
                                     " padding: 3px 6px; }"));
    setText(text);
    adjustSize();
    place();
    raise();
    show();
    m_hideTimer->start(showMs);
}

bool PassiveNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

// Inside the visible part of a scrolling parent, clear of its scroll bars.
void PassiveNotice::place()
{
    const QWidget *host = parentWidget();
    QRect area = host->rect();
    if (const auto *scrolling = qobject_cast<const QAbstractScrollArea *>(host))
        area = scrolling->viewport()->geometry();
    const int width = qMin(this->width(), area.width() - 2 * kMargin);
    resize(qMax(width, 0), height());
    move(area.left() + kMargin, area.bottom() + 1 - kMargin - height());
}
