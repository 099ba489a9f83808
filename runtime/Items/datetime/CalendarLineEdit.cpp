#include "CalendarLineEdit.h"

#include "Calendar.h"
#include "CalendarDialog.h"
#include "HMIMetaInfo.h"
#include "RuntimePictures.h"

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

namespace {

QPointer<CalendarDialog> &sharedPopup()
{
    static QPointer<CalendarDialog> dialog;
    return dialog;
}

int lineEditFrameWidth(const QWidget *widget)
{
    return widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

} // namespace

CalendarLineEdit::CalendarLineEdit(QWidget *parent)
    : QSSLineEdit(parent)
    , m_button(new QToolButton(this))
{
    initRuntimePictures();
    m_button->setIcon(runtimeIcon(QStringLiteral(":/images/item_timer.png")));
    m_button->setCursor(Qt::ArrowCursor);
    setReadOnly(true);
    const int frame = lineEditFrameWidth(this);
    const QSize button = m_button->sizeHint();
    const QSize least(2 * frame + button.width() + 2, 2 * frame + button.height() + 2);
    setMinimumSize(minimumSize().expandedTo(least));
    QPointer<CalendarDialog> &dialog = sharedPopup();
    if (!dialog) {
        dialog = new CalendarDialog(true, true, HMIMetaInfo::mainWidget());
        dialog->hide();
    }
    connect(dialog.data(), &CalendarDialog::dateTimeChanged, this, &CalendarLineEdit::slot_dateTimeChanged);
    connect(m_button, &QToolButton::clicked, this, &CalendarLineEdit::slot_btnClicked);
}

CalendarDialog *CalendarLineEdit::sharedDialog()
{
    return sharedPopup().data();
}

void CalendarLineEdit::releaseSharedObjects()
{
    delete sharedPopup().data();
}

void CalendarLineEdit::retranslateCalendar()
{
    if (CalendarDialog *dialog = sharedPopup().data()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(dialog, &change);
        QCoreApplication::sendEvent(dialog->calendar(), &change);
    }
}

void CalendarLineEdit::setDateTime(const QDateTime &dateTime)
{
    m_dateTime = dateTime;
    setText(dateTime.toString(QLatin1String(kFormat)));
    emit alarmFilterTimeChanged();
}

int CalendarLineEdit::wholeTextWidth() const
{
    // Digits of most fonts are equally wide: any date-time stands for all.
    const QString sample = QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)).toString(QLatin1String(kFormat));
    const int frame = lineEditFrameWidth(this);
    // The line edit's 2 px margin on each side and its cursor, the frame,
    // and the room the style sheet keeps for the button.
    const int room = frame + m_button->sizeHint().width() + 1;
    return fontMetrics().horizontalAdvance(sample) + 2 * 2 + 1 + 2 * frame + room;
}

void CalendarLineEdit::slot_dateTimeChanged(const QDateTime &dateTime)
{
    CalendarDialog *dialog = sharedPopup().data();
    if (dialog && dialog->owner() == this)
        setDateTime(dateTime);
}

// The box's top-left corner on the screen. A box in a screen lives in a
// window of a graphics proxy that is never shown itself: its corner goes
// through the proxy and the view that shows the scene.
QPoint CalendarLineEdit::screenAnchor() const
{
    const QWidget *top = window();
    QGraphicsProxyWidget *proxy = top ? top->graphicsProxyWidget() : nullptr;
    if (proxy && proxy->scene() && !proxy->scene()->views().isEmpty()) {
        const QGraphicsView *view = proxy->scene()->views().first();
        const QPointF inScene = proxy->mapToScene(QPointF(mapTo(top, QPoint(0, 0))));
        return view->viewport()->mapToGlobal(view->mapFromScene(inScene));
    }
    return mapToGlobal(QPoint(0, 0));
}

void CalendarLineEdit::slot_btnClicked()
{
    CalendarDialog *dialog = sharedPopup().data();
    if (!dialog)
        return;
    QPoint anchor = screenAnchor();
    anchor.setY(anchor.y() + height() + 1);
    dialog->adjustSize();
    dialog->resize(dialog->width() + 50, dialog->height());
    dialog->calendar()->setDateTime(m_dateTime);
    dialog->setOwner(this);
    dialog->showAt(anchor);
}

void CalendarLineEdit::mousePressEvent(QMouseEvent *event)
{
    QSSLineEdit::mousePressEvent(event);
    slot_btnClicked();
}

// The room for the button is a style sheet of the box (and the button's own). It is set when the
// box is first shown: a sheet set while an owner is still being built would
// have the style engine read the owner's properties before they exist.
void CalendarLineEdit::showEvent(QShowEvent *event)
{
    if (!m_sheetSet) {
        m_sheetSet = true;
        m_button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
        const int room = lineEditFrameWidth(this) + m_button->sizeHint().width() + 1;
        setStyleSheet(QStringLiteral("QLineEdit { padding-right: %1px; } ").arg(room));
    }
    QSSLineEdit::showEvent(event);
}

void CalendarLineEdit::resizeEvent(QResizeEvent *event)
{
    QSSLineEdit::resizeEvent(event);
    const QSize size = m_button->sizeHint();
    m_button->resize(size);
    m_button->move(rect().right() - lineEditFrameWidth(this) - size.width(), (rect().bottom() + 1 - size.height()) / 2);
}
