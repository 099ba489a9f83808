/*
 * Puts the panel to sleep after a time without input and wakes it at the next one. A single idle
 * timer runs for the shorter of the two waits; save then starts the first stage, saver or dark
 * backlight, and leaves the second to the job timer. The application-wide event filter restarts
 * the idle timer on input while the panel is awake. While it sleeps, the filter wakes it and holds
 * back the waking tap, so that a button under the finger does not react. m_asleep and m_swallowing
 * carry this state from event to event.
 */
#include "BacklightAndSaver.h"

#include "HMIMetaInfo.h"
#include "RuntimeSettings.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMouseEvent>

#include <atomic>

namespace {

std::atomic<int> s_minuteMs { 60000 };

const QString kGpioBacklight = QStringLiteral("/sys/class/gpio/gpio52/value");
const QString kBoardBacklight = QStringLiteral("/sys/vel_sys/backlight_on");
const QString kPinBacklight = QStringLiteral("/sys/class/gpio_sw/PH3/data");

bool isGpioType(int type)
{
    static const QList<int> types{ 4, 16, 1, 2, 3, 10, 11, 12, 15, 17, 18 };
    return types.contains(type);
}

// A board file takes the value; a file the board lacks is left alone.
bool writeBoardFile(const QString &path, const char *value)
{
    QFile file(UtilsHelper::boardPath(path));
    if (!file.exists() || !file.open(QIODevice::WriteOnly))
        return false;
    return file.write(value) == qint64(qstrlen(value));
}

void switchA40iBacklight(const char *value)
{
    if (UtilsHelper::isNewRamFileSystem() || QFile::exists(UtilsHelper::boardPath(kBoardBacklight)))
        writeBoardFile(kBoardBacklight, value);
    else
        writeBoardFile(kPinBacklight, value);
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

bool beginsPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::TouchBegin || type == QEvent::KeyPress;
}

bool endsPress(QEvent::Type type)
{
    return type == QEvent::MouseButtonRelease || type == QEvent::TouchEnd || type == QEvent::TouchCancel
           || type == QEvent::KeyRelease;
}

} // namespace

BacklightAndSaver::BacklightAndSaver(QObject *parent) : QObject(parent), m_jobTimer(this)
{
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &BacklightAndSaver::save);
    QCoreApplication::instance()->installEventFilter(this);
    // A test of the whole supervisor shortens its minute from outside.
    bool ok = false;
    const int minute = qEnvironmentVariableIntValue("PANEL_SAVER_MINUTE_MS", &ok);
    if (ok && minute > 0)
        setMinuteMs(minute);
}

BacklightAndSaver::~BacklightAndSaver()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void BacklightAndSaver::setMinuteMs(int ms)
{
    s_minuteMs = qMax(1, ms);
}

int BacklightAndSaver::minuteMs()
{
    return s_minuteMs;
}

// The smaller wait that is not 0 comes first: 3 and 5 give 3, 0 and 5 give 5. Two zeros give 0,
// which keeps the idle timer off.
int BacklightAndSaver::idleMinutes() const
{
    const int smaller = qMin(m_saverMinutes, m_backlightMinutes);
    return smaller > 0 ? smaller : qMax(m_saverMinutes, m_backlightMinutes);
}

void BacklightAndSaver::setSaverTimes(int saverMinutes, int backlightMinutes)
{
    m_saverMinutes = qMax(0, saverMinutes);
    m_backlightMinutes = qMax(0, backlightMinutes);
    // A sleep under way was planned with the old waits, so it is ended and the countdown starts
    // with the new ones.
    if (m_asleep)
        restore();
    else
        restartIdle();
}

void BacklightAndSaver::restartIdle()
{
    const int minutes = idleMinutes();
    if (minutes > 0)
        m_idle.start(minutes * minuteMs());
    else
        m_idle.stop();
}

// Starts the first stage and times the second by the difference. With saver 3 and backlight 5 the
// saver comes now and the job that darkens the backlight gets the remaining 2; with 5 and 3 the
// backlight goes off now and the saver job gets the 2. Equal waits take the last branch with 0
// left. A wait of 0 leaves its stage out.
bool BacklightAndSaver::save()
{
    const int s = m_saverMinutes;
    const int b = m_backlightMinutes;
    if (s == 0 && b == 0)
        return false;
    m_asleep = true;
    if (s == 0) {
        setBacklightOn(false);
    } else if (b == 0) {
        m_jobTimer.switchSaverView(false);
    } else if (s < b) {
        m_jobTimer.switchSaverView(false);
        m_jobTimer.startJob(JobTimer::BacklightOff, b - s);
    } else {
        setBacklightOn(false);
        m_jobTimer.startJob(JobTimer::ShowSaver, s - b);
    }
    return true;
}

void BacklightAndSaver::restore()
{
    // Stopped first, or a second stage still pending could darken the awake panel or bring the
    // saver up.
    m_jobTimer.stopJob();
    m_asleep = false;
    m_jobTimer.switchSaverView(true);
    restartIdle();
}

void BacklightAndSaver::wakeUp()
{
    if (m_asleep)
        restore();
    else
        restartIdle();
}

void BacklightAndSaver::deleteSaverView()
{
    m_jobTimer.deleteSaverView();
}

void BacklightAndSaver::setBacklightOn(bool on)
{
    const int type = HMIMetaInfo::deviceType();
    const char *value = on ? "1" : "0";
    if (on) {
        if (isGpioType(type))
            writeBoardFile(kGpioBacklight, value);
        else if (HMIMetaInfo::isA40iDeviceType(type))
            switchA40iBacklight(value);
        // The level is set again as well, because the last branch below turns panels without a
        // backlight switch off by setting level 0.
        UtilsHelper::SetBacklight(RuntimeSettings::getValue("BlackLight").toInt());
        return;
    }
    if (type == 4 || type == 16)
        writeBoardFile(kGpioBacklight, value);
    else if (HMIMetaInfo::isA40iDeviceType(type))
        switchA40iBacklight(value);
    else if (isGpioType(type))
        writeBoardFile(kGpioBacklight, value);
    else
        UtilsHelper::SetBacklight(0);
}

bool BacklightAndSaver::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Events the program sends itself are not spontaneous: they neither wake the panel nor count
    // as activity.
    if (!isInput(type) || !event->spontaneous())
        return QObject::eventFilter(watched, event);
    if (m_asleep) {
        restore();
        // A waking press is held back until its release. A waking release or wheel turn ends with
        // the event itself, so the next press gets through.
        m_swallowing = beginsPress(type) ? Swallow::Press : Swallow::None;
        // A tap where the pointer was not comes as a move first and then the
        // press on the same spot: that press is part of the waking tap.
        if (type == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton) {
            m_swallowing = Swallow::PressAtWake;
            m_wakePosition = static_cast<QMouseEvent *>(event)->globalPos();
        }
        return true;
    }
    if (m_swallowing == Swallow::PressAtWake) {
        const bool sameTap = type == QEvent::MouseButtonPress
                             && static_cast<QMouseEvent *>(event)->globalPos() == m_wakePosition;
        // The same move delivered to the next receiver up is still the waking one.
        const bool sameMove = type == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->globalPos() == m_wakePosition;
        if (sameMove)
            return true;
        // For example, a waking move at (100, 200) followed by a press there is held back up to
        // the release; a press at (300, 50) resets the state and goes on to its widget.
        m_swallowing = sameTap ? Swallow::Press : Swallow::None;
        if (sameTap)
            return true;
    }
    if (m_swallowing == Swallow::Press) {
        if (endsPress(type))
            m_swallowing = Swallow::None;
        return true;
    }
    restartIdle();
    return QObject::eventFilter(watched, event);
}
