/*
 * Shows a modal window for a limited time and tells from the length of a press whether the
 * operator wants the settings panel. run() resets the state, filters the watched object's events
 * and blocks in exec(). A release or the end of the total time closes the dialog through accept(),
 * and the state reached by then is the result. The check timer marks a long press while it is
 * still held; the event stamps catch one that was delivered late.
 */
#include "DlgClickChecker.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QInputEvent>
#include <QtGui/QPainter>

DlgClickChecker::DlgClickChecker(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::BypassGraphicsProxyWidget)
{
    if (parent)
        resize(parent->size());
}

DlgClickChecker::~DlgClickChecker()
{
    // Neither timer has a parent, so both are deleted here. The total timer outlives a run, while
    // the check timer is normally gone already and deleting null does nothing.
    if (m_totalTimer)
        m_totalTimer->stop();
    delete m_totalTimer;
    delete m_checkTimer;
}

QString DlgClickChecker::hint() const
{
    switch (m_state) {
    case Calibration:
        return tr("release to enter calibration");
    case SettingsPanel:
        return tr("release to enter settings panel");
    default:
        return tr("long press to enter calibration or settings panel");
    }
}

int DlgClickChecker::run(QObject *watched, int longPressMs, int totalMs)
{
    m_totalMs = totalMs;
    m_longPressMs = longPressMs;
    // The same dialog can run again, so nothing of the previous press may remain.
    m_state = Waiting;
    m_extended = false;
    m_pressed = false;
    m_pressStamp = 0;
    if (!m_checkTimer) {
        m_checkTimer = new QTimer;
        m_checkTimer->setSingleShot(true);
        connect(m_checkTimer, &QTimer::timeout, this, &DlgClickChecker::slot_checkTimeout);
    }
    if (!m_totalTimer) {
        m_totalTimer = new QTimer;
        m_totalTimer->setSingleShot(true);
        connect(m_totalTimer, &QTimer::timeout, this, &DlgClickChecker::slot_totalTimeTimeout);
    }
    m_watched = watched;
    if (m_watched)
        m_watched->installEventFilter(this);
    if (parentWidget())
        resize(parentWidget()->size());
    // Shown already (before the run): the window starts now.
    if (isVisible())
        m_totalTimer->start(m_totalMs);
    const int result = exec();
    // Must come before the check timer is deleted, because the filter uses that timer without
    // testing it.
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = nullptr;
    m_checkTimer->stop();
    m_totalTimer->stop();
    delete m_checkTimer;
    m_checkTimer = nullptr;
    // A rejected dialog counts as no choice, even when a long press had already been recognised.
    return result == QDialog::Rejected ? Waiting : m_state;
}

bool DlgClickChecker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        if (m_state == Waiting) {
            // A further press event before the release restarts the timer but keeps the first
            // stamp, so the hold is measured from its real beginning.
            if (!m_pressed)
                m_pressStamp = static_cast<const QInputEvent *>(event)->timestamp();
            m_pressed = true;
            m_checkTimer->start(m_longPressMs);
            update();
        }
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
        // A busy start-up may take the press late, up to just before the
        // release: the operator's own hold, by the events' stamps, counts.
        if (m_state == Waiting && m_pressed && heldLongEnough(static_cast<const QInputEvent *>(event)->timestamp()))
            m_state = SettingsPanel;
        // Any release ends the dialog; after a short press the state is still Waiting, which is
        // then the result.
        m_checkTimer->stop();
        m_totalTimer->stop();
        m_pressed = false;
        accept();
        break;
    case QEvent::Show:
        // The dialog's own Show event passes here only when the watched object is the dialog
        // itself or the application object.
        if (watched == this)
            m_totalTimer->start(m_totalMs);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// With a long press of 3000 ms, stamps 1000 and 4000 are just enough. The order test comes before
// the subtraction because the stamps are unsigned: a release stamped earlier than its press would
// wrap to a huge hold.
bool DlgClickChecker::heldLongEnough(ulong releaseStamp) const
{
    // Events without a stamp (made up by the program itself) prove nothing.
    return m_pressStamp != 0 && releaseStamp >= m_pressStamp && releaseStamp - m_pressStamp >= ulong(m_longPressMs);
}

void DlgClickChecker::slot_checkTimeout()
{
    // The dialog stays open here; the repaint shows the new hint, and the release closes it.
    if (m_state == Waiting)
        m_state = SettingsPanel;
    update();
}

void DlgClickChecker::slot_totalTimeTimeout()
{
    // Without a press the time is simply over. A press still held gets one extension, and when
    // that runs out the dialog closes with the state reached, held or not.
    if (m_extended || !m_pressed) {
        m_checkTimer->stop();
        m_totalTimer->stop();
        accept();
        return;
    }
    m_extended = true;
    m_totalTimer->start(m_extensionMs);
}

void DlgClickChecker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignCenter, hint());
}
