/*
 * Evaluates script text on a QScriptEngine and keeps the timers that scripts set. A queued request
 * comes in through the two-argument slot_evaluate(), which reports errors by handleErrorMessage;
 * slot_timeout() runs due timers through the one-argument form, whose errors go to the debug
 * output. No system timer is behind this: a timer fires only when slot_timeout() is called, which
 * ScriptThread does after each pass, so that call rate limits its precision.
 */
#include "VelScriptEngine.h"

#include "Draw2D.h"
#include "PanelDebug.h"
#include "UtilsHelper.h"

#include <QCoreApplication>
#include <QScriptContext>

#include <atomic>
#include <climits>

namespace {

std::atomic<VelScriptEngine *> g_mainEngine { nullptr };

// The part of an error text between its first two "'", without the global
// object's name: what the author wrote.
QString quotedPart(const QString &errorText)
{
    // 'Panelruntime.foo' in the text gives foo; with fewer than two quotes the answer is empty.
    const int first = errorText.indexOf(QLatin1Char('\''));
    const int second = first < 0 ? -1 : errorText.indexOf(QLatin1Char('\''), first + 1);
    if (second < 0)
        return QString();
    QString part = errorText.mid(first + 1, second - first - 1);
    part.remove(QStringLiteral("Panelruntime."));
    return part;
}

} // namespace

VelScriptEngine::VelScriptEngine(QObject *parent)
    : QScriptEngine(parent)
{
}

VelScriptEngine::~VelScriptEngine()
{
    // Clears the main engine only if it is still this one, so destroying another engine leaves it
    // set. The exchange needs a variable because it writes the found value back on failure.
    VelScriptEngine *self = this;
    g_mainEngine.compare_exchange_strong(self, nullptr);
}

VelScriptEngine *VelScriptEngine::mainEngine()
{
    return g_mainEngine.load();
}

void VelScriptEngine::setMainEngine(VelScriptEngine *engine)
{
    g_mainEngine.store(engine);
}

ScriptItemClass *VelScriptEngine::itemClass(const ScriptItemClass::GuiCall &guiCall)
{
    // Made at the first call; a guiCall passed later is not used.
    if (!m_itemClass) {
        m_itemClass = std::make_unique<ScriptItemClass>(this, guiCall);
        // A canvas item's draw2d() answers with a handle this engine turns
        // into a context living in its own thread.
        Draw2D::registerWith(this);
    }
    return m_itemClass.get();
}

bool VelScriptEngine::isTimerActive(int timerId) const
{
    const auto timer = m_timers.value(timerId);
    return timer && timer->active;
}

void VelScriptEngine::slot_evaluate(const QScriptValue &expression)
{
    if (expression.isString()) {
        const QScriptValue result = evaluate(expression.toString(), QString(), 1);
        if (hasUncaughtException()) {
            PANEL_DEBUG << "script timer error:" << result.toString() << uncaughtExceptionBacktrace().join("\n");
            clearExceptions();
        }
    } else if (expression.isFunction()) {
        QScriptValue function = expression;
        // Called without a this object, so the function sees the global object as this.
        const QScriptValue result = function.call(QScriptValue());
        if (hasUncaughtException()) {
            PANEL_DEBUG << "script timer error:" << result.toString() << uncaughtExceptionBacktrace().join("\n");
            clearExceptions();
        }
    }
    collectGarbage();
}

void VelScriptEngine::slot_evaluate(const QString &program, const QString &script)
{
    const QScriptValue result = evaluate(program, QString(), 1);
    QString message;
    if (hasUncaughtException()) {
        int line = uncaughtExceptionLineNumber();
        // The configuration tool shows a library section's lines counted
        // from four lines below its marker.
        if (program.contains(QStringLiteral("//##%1##:").arg(script)))
            line -= 4;
        message = QCoreApplication::translate("VelScriptEngine", "script %1 error:Ln%2 ").arg(script).arg(line);
    }
    // Also true for a script that merely ends in an Error value: the message then has no line
    // part. A thrown value that is no Error gives the line part alone.
    if (result.isError())
        message += quotedPart(result.toString());
    // Cleared before the next evaluation, which would otherwise start with this exception pending.
    clearExceptions();
    collectGarbage();
    if (!message.isEmpty())
        emit handleErrorMessage(message);
}

QString VelScriptEngine::timerOrigin() const
{
    // The trace runs from the innermost call outwards and ends with the global code, so the last
    // entry but one is the outermost function. Of three entries that is index 1, cut at its "(" to
    // leave the name.
    const QStringList trace = currentContext()->backtrace();
    const QString line = trace.size() >= 2 ? trace.at(trace.size() - 2) : trace.value(0);
    return line.section(QLatin1Char('('), 0, 0);
}

int VelScriptEngine::addTimer(const QScriptValue &expression, int delay, bool singleShot, bool reuse)
{
    if (!expression.isString() && !expression.isFunction())
        return -1;
    const int interval = qMax(delay, kMinimumInterval);
    if (!currentContext())
        return -1;
    const QString origin = timerOrigin();
    const auto snapshot = m_timers;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        ScriptTimer &timer = *it.value();
        // Stopped and fired timers match too, so a timeout set repeatedly from one function keeps
        // its id instead of filling the table.
        if (timer.reuse && timer.singleShot == singleShot && timer.interval == interval && timer.origin == origin) {
            timer.active = true;
            // Unarmed again, so the full interval counts from the next slot_timeout().
            timer.lastTime = QDateTime();
            return it.key();
        }
    }
    // Ids are never given twice: past the last int no timer is made.
    if (m_lastTimerId < 0 || m_lastTimerId == INT_MAX)
        return -1;
    auto timer = std::make_shared<ScriptTimer>();
    timer->interval = interval;
    timer->singleShot = singleShot;
    timer->reuse = reuse;
    timer->origin = origin;
    timer->expression = expression;
    m_timers.insert(++m_lastTimerId, timer);
    return m_lastTimerId;
}

int VelScriptEngine::slot_setInterval(const QScriptValue &expression, int delay)
{
    return addTimer(expression, delay, false, true);
}

void VelScriptEngine::slot_clearInterval(int timerId)
{
    // The entry stays in the table for a like request to revive; an unknown id does nothing.
    if (const auto timer = m_timers.value(timerId))
        timer->active = false;
}

int VelScriptEngine::slot_setTimeout(const QScriptValue &expression, int delay)
{
    return addTimer(expression, delay, true, true);
}

void VelScriptEngine::slot_clearTimeout(int timerId)
{
    slot_clearInterval(timerId);
}

int VelScriptEngine::slot_setSingleTimer(const QScriptValue &expression, int delay)
{
    // Without reuse each call makes its own timer, and slot_timeout() removes it once it has
    // fired.
    return addTimer(expression, delay, true, false);
}

void VelScriptEngine::slot_timeout()
{
    const QDateTime now = UtilsHelper::getCurrentDateTime();
    // Scripts run below may add timers to m_timers. The copy keeps the iteration valid and its
    // timers alive; a timer added meanwhile is first seen in the next pass.
    const auto snapshot = m_timers;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        ScriptTimer &timer = *it.value();
        if (!timer.active)
            continue;
        if (!timer.lastTime.isValid() || timer.lastTime > now) {
            // Not armed yet, or the clock went back: count from now.
            timer.lastTime = now;
            continue;
        }
        if (timer.lastTime.msecsTo(now) < timer.interval)
            continue;
        // Counts on from this pass, not from the due time: with interval 100, armed at 0 and
        // looked at by 115, the next firing is due at 215, and missed intervals are not made up.
        timer.lastTime = now;
        // Switched off before the script runs, because the script may set the same timeout again
        // and a later switch-off would undo that.
        if (timer.singleShot)
            timer.active = false;
        slot_evaluate(timer.expression);
        if (!timer.reuse)
            m_timers.remove(it.key());
    }
}
