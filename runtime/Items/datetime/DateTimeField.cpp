/*
 * Shows a date-time as text, fed from one of two sources, and lets the user change it. With
 * m_systemTime set, needUpdate moves the clock on and slot_timeout puts it on show; otherwise
 * slot_tagIdChanged takes tag values and makes the pop-up. A moment picked there goes through
 * slot_textChanged to commitText, which parses it and writes it to the tag. m_dateTime holds the
 * moment and m_shownText the last text built from one, to which a refused entry falls back. A
 * change of displayed parts must pass through updateFormat, which keeps validator, length and
 * pop-up in step.
 */
#include "DateTimeField.h"

#include "Calendar.h"
#include "CalendarDialog.h"
#include "EntryValidators.h"
#include "HMIMetaInfo.h"
#include "HMIService.h"
#include "ItemSupport.h"
#include "UtilsHelper.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLocale>
#include <QToolTip>

namespace {

// Tags are written in this full form even when the field shows just one half, and momentOf tries
// it first on text.
const QString kWrittenFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Exactly three non-empty whole numbers separated by `separator`.
bool threeNumbers(const QString &text, QChar separator, int numbers[3])
{
    // split keeps empty parts, so "2024--5" yields three with an empty middle and is refused,
    // while "2024-3-5" passes without leading zeros.
    const QStringList parts = text.split(separator);
    if (parts.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (parts[i].isEmpty() || !ok)
            return false;
    }
    return true;
}

bool parseDate(const QString &text, QDate *date)
{
    int n[3];
    if (!threeNumbers(text, QLatin1Char('-'), n))
        return false;
    *date = QDate(n[0], n[1], n[2]);
    // Three numbers need not make a date: 2024-02-30 gets this far and is refused here.
    return date->isValid();
}

bool parseTime(const QString &text, QTime *time)
{
    int n[3];
    if (!threeNumbers(text, QLatin1Char(':'), n))
        return false;
    *time = QTime(n[0], n[1], n[2]);
    return time->isValid();
}

// Text in another form is left to QVariant's own conversion. Text that neither way can read, such
// as "#####", gives an invalid moment, which callers must test for.
QDateTime momentOf(const QVariant &value)
{
    if (value.type() == QVariant::DateTime)
        return value.toDateTime();
    const QString text = value.toString();
    const QDateTime written = QDateTime::fromString(text, kWrittenFormat);
    return written.isValid() ? written : value.toDateTime();
}

} // namespace

DateTimeField::DateTimeField(QGraphicsItem *parent)
    : LineEditItem(parent)
    , m_dateTime(UtilsHelper::getCurrentDateTime())
{
    setMaxLength(19);
    setInputMethodHints(Qt::ImhPreferNumbers);
    applyEditMode();
    updateFormat();
    connect(this, &LineEditItem::textEdited, this, &DateTimeField::slot_textEdited);
}

DateTimeField::~DateTimeField()
{
    // The pop-up's parent is the main widget, not this item, so it would outlive the field if it
    // were not deleted here.
    delete m_popup.data();
}

CalendarDialog *DateTimeField::popup() const
{
    return m_popup.data();
}

void DateTimeField::setLocaleName(const QString &name)
{
    // The name is kept in EntryValidators rather than in the field, so it is shared. Weekday names
    // follow it when dateTimeText next builds a text.
    EntryValidators::setLocaleName(name);
}

QString DateTimeField::localeName()
{
    return EntryValidators::localeName();
}

// ---- properties -----------------------------------------------------------------------------

void DateTimeField::applyEditMode()
{
    // A field that is output or runs as a clock accepts no mouse button, so it gets no press and
    // mouseReleaseEvent cannot open the pop-up.
    const bool typed = m_editMode == InOutput && !m_systemTime;
    setFlag(QGraphicsItem::ItemIsFocusable, typed);
    setAcceptedMouseButtons(typed ? Qt::LeftButton : Qt::NoButton);
    setCursor(typed ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void DateTimeField::setEditMode(EditMode mode)
{
    m_editMode = mode;
    applyEditMode();
    updateFormat();
}

void DateTimeField::setSystemTimeAvailable(bool on)
{
    m_systemTime = on;
    applyEditMode();
}

void DateTimeField::setDisplayDate(bool on)
{
    m_displayDate = on;
    updateFormat();
}

void DateTimeField::setDisplayTime(bool on)
{
    m_displayTime = on;
    updateFormat();
}

void DateTimeField::setDisplayDay(bool on)
{
    m_displayDay = on;
    updateFormat();
}

// Must run after a change of edit mode or displayed parts. With neither date nor time displayed,
// the format, validator and length stay as they were. The length is set before dateTimeText runs,
// because that may raise it.
void DateTimeField::updateFormat()
{
    const bool output = m_editMode == Output;
    if (m_displayDate && m_displayTime) {
        m_format = kWrittenFormat;
        setValidator(output ? nullptr : EntryValidators::dateTime());
        setMaxLength(19);
    } else if (m_displayDate) {
        m_format = QStringLiteral("yyyy-MM-dd");
        setValidator(output ? nullptr : EntryValidators::date());
        setMaxLength(10);
    } else if (m_displayTime) {
        m_format = QStringLiteral("hh:mm:ss");
        setValidator(output ? nullptr : EntryValidators::time());
        setMaxLength(8);
    }
    // The next tag value makes a pop-up with the new columns.
    delete m_popup.data();
    if (m_systemTime)
        applyEditMode();
    m_shownText = dateTimeText();
    setText(m_shownText);
}

QString DateTimeField::dateTimeText()
{
    const QLocale locale(localeName());
    QString text;
    if (m_displayDate)
        text = m_dateTime.toString(QStringLiteral("yyyy-MM-dd"));
    if (m_displayDay) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += locale.toString(m_dateTime.date(), QStringLiteral("ddd"));
    }
    if (m_displayTime) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += m_dateTime.toString(QStringLiteral("hh:mm:ss"));
    }
    // The weekday is not counted in updateFormat's lengths: "2024-03-05 Tue 10:20:30" has 23
    // characters against a limit of 19. The limit is raised before the caller sets the text.
    if (text.length() > maxLength())
        setMaxLength(text.length());
    return text;
}

// ---- clock ----------------------------------------------------------------------------------

bool DateTimeField::needUpdate(const QDateTime &now)
{
    if (ItemSupport::sceneIsHidden(this) || !m_systemTime)
        return false;
    // Compared as plain milliseconds: each comparison of two local times goes
    // through the C library's time-zone code (a file check each), a hundred
    // clocks ten times a second. Only a shown second is turned into local time.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // m_clockMs is a cached conversion of m_dateTime, renewed when something other than setClock
    // has changed the moment. An invalid moment is given a time just ahead of now, which makes the
    // next test restart the clock from now.
    if (m_clockDateTime != m_dateTime || !m_dateTime.isValid()) {
        m_clockMs = m_dateTime.isValid() ? m_dateTime.toMSecsSinceEpoch() : nowMs + 1;
        m_clockDateTime = m_dateTime;
    }
    // The clock is ahead, for instance after the system time was set back. It takes over the
    // present but reports no update until a full second has passed.
    if (nowMs < m_clockMs) {
        setClock(now.toLocalTime(), nowMs);
        return false;
    }
    const qint64 behind = nowMs - m_clockMs;
    if (behind < 1000)
        return false;
    // A lag of up to 5000 ms is made up one second per call, so that no second is skipped: calls
    // in quick succession take 3200 ms to 2200, 1200 and 200. Adding exactly 1000 also keeps the
    // remainder, so the next second comes on time. A longer lag jumps to the present.
    if (behind > 5000)
        setClock(now.toLocalTime(), nowMs);
    else
        setClock(m_dateTime.addMSecs(1000), m_clockMs + 1000);
    return true;
}

// Sets all three together, so that needUpdate finds its cached milliseconds still valid.
void DateTimeField::setClock(const QDateTime &shown, qint64 ms)
{
    m_dateTime = shown;
    m_clockDateTime = shown;
    m_clockMs = ms;
}

void DateTimeField::slot_timeout()
{
    if (isEditing())
        return;
    m_shownText = dateTimeText();
    setText(m_shownText);
    if (hasFocus())
        slot_selectAll();
}

// ---- tag values -----------------------------------------------------------------------------

void DateTimeField::slot_tagIdChanged(const QVariant &value, int, int)
{
    if (ItemSupport::sceneIsHidden(this))
        return;
    if (m_systemTime) {
        // A clock has no use for tag values, so the sender is cut off at its first one. Leaving
        // clock mode later takes a new connection before its values arrive again. sender() is null
        // on a direct call.
        if (QObject *relay = sender())
            disconnect(relay, nullptr, this, SLOT(slot_tagIdChanged(QVariant, int, int)));
        return;
    }
    if (!m_popup) {
        m_popup = new CalendarDialog(m_displayDate, m_displayTime, HMIMetaInfo::mainWidget());
        m_popup->hide();
        connect(m_popup.data(), &CalendarDialog::dateTimeChanged, this, &DateTimeField::slot_textEdited);
        connect(m_popup.data(), &CalendarDialog::dateTimeChanged, this, &DateTimeField::slot_textChanged);
    }
    // Taken even during editing, when the text is left alone: commitText then fills a half that is
    // not shown from the newest tag value.
    m_dateTime = momentOf(value);
    if (!isEditing() && m_dateTime.isValid()) {
        m_shownText = dateTimeText();
        setText(m_shownText);
        if (hasFocus())
            slot_selectAll();
    }
    updateIfVisible();
}

// ---- entry ----------------------------------------------------------------------------------

void DateTimeField::slot_textEdited()
{
    const QGraphicsScene *itemScene = scene();
    if (tagId() == -1 || !itemScene || ItemSupport::sceneIsHidden(this) || itemScene->views().isEmpty())
        return;
    // The tip shows the present moment as a sample of the form to enter.
    setToolTip(UtilsHelper::getCurrentDateTime().toString(m_format));
}

void DateTimeField::slot_textChanged(const QDateTime &dateTime)
{
    // A picked moment takes the same path as text, so it meets the same checks. Editing ends last,
    // after which tag values may replace the text again.
    commitText(dateTime.toString(m_format));
    emit returnPressed();
    setEditing(false);
}

void DateTimeField::restoreShownText()
{
    setText(m_shownText);
    slot_selectAll();
}

// On entry *moment supplies the half that is not shown; it is changed only on success. With
// 2024-03-05 10:20:30 and a time-only field, "08:15:00" gives 2024-03-05 08:15:00. The caller must
// rule out a field with neither half.
bool DateTimeField::parseEntry(const QString &text, QDateTime *moment) const
{
    QDate date = moment->date();
    QTime time = moment->time();
    if (m_displayDate && m_displayTime) {
        const int blank = text.indexOf(QLatin1Char(' '));
        if (blank < 0 || !parseDate(text.left(blank), &date) || !parseTime(text.mid(blank + 1), &time))
            return false;
    } else if (m_displayDate) {
        if (!parseDate(text, &date))
            return false;
    } else if (!parseTime(text, &time)) {
        return false;
    }
    *moment = QDateTime(date, time);
    return true;
}

void DateTimeField::commitText(const QString &entry)
{
    if (entry.isEmpty()) {
        restoreShownText();
        return;
    }
    if (!m_displayDate && !m_displayTime)
        return;
    // Kept for the operation record before the write, since an arriving tag value replaces
    // m_shownText.
    const QString oldText = m_shownText;
    // After a value that is no date-time ("#####" of a lost connection), the
    // half the entry leaves out comes from the clock: a time alone is today's.
    QDateTime moment = m_dateTime.isValid() ? m_dateTime : UtilsHelper::getCurrentDateTime();
    // A half that is no real date or time is refused whole: writing the
    // other half with the old one would store a moment nobody entered.
    if (!parseEntry(entry, &moment)) {
        restoreShownText();
        return;
    }
    HMIService *tags = HMIService::getHMIService();
    if (m_systemTime || tagId() == -1 || !tags)
        return;
    if (!tags->setTagValue(tagId(), moment.toString(kWrittenFormat), false, false, true, true, false, false)) {
        restoreShownText();
        return;
    }
    // Reached only when the write was accepted. m_shownText is not renewed here; that is left to
    // the next tag value or format change.
    m_dateTime = moment;
    recordOperation(oldText, entry, tags->tagNodeName(tagId()));
}

void DateTimeField::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    LineEditItem::keyPressEvent(event);
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
        QToolTip::hideText();
}

QPoint DateTimeField::popupPosition() const
{
    const QGraphicsScene *itemScene = scene();
    if (!itemScene || itemScene->views().isEmpty())
        return QPoint(0, int(geometry().height()) + 1);
    // showAt wants global coordinates, so the point goes from scene to viewport to screen, through
    // the scene's first view.
    const QGraphicsView *view = itemScene->views().first();
    const QPoint corner = view->viewport()->mapToGlobal(view->mapFromScene(mapToScene(geometry().topLeft())));
    return QPoint(corner.x(), corner.y() + int(geometry().height()) + 1);
}

void DateTimeField::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    // There is no pop-up before the first tag value, nor after a format change until the next one.
    if (!m_popup || !checkRight())
        return;
    QString format;
    if (m_displayDate && m_displayTime)
        format = kWrittenFormat;
    else if (m_displayDate)
        format = QStringLiteral("yyyy-MM-dd");
    else if (m_displayTime)
        format = QStringLiteral("hh:mm:ss");
    if (!format.isEmpty()) {
        // The pop-up opens at the text on show, not at m_dateTime. A time-only field puts its time
        // on a fixed day, as its pop-up has no date columns.
        QDateTime shown = QDateTime::fromString(m_shownText, format);
        if (!m_displayDate)
            shown = QDateTime(QDate(2010, 1, 1), QTime::fromString(m_shownText, format));
        m_popup->calendar()->setDateTime(shown);
    }
    m_popup->adjustSize();
    m_popup->showAt(popupPosition());
}
