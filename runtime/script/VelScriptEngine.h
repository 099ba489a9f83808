#ifndef VELSCRIPTENGINE_H
#define VELSCRIPTENGINE_H

#include "ScriptItemClass.h"
#include "ScriptTimer.h"

#include <QHash>
#include <QScriptEngine>
#include <QString>

#include <memory>

// One of the main window's four script engines; it knows the main window as
// its global object "Panelruntime" and lives in its script thread, which
// also drives its timers (slot_timeout once per pass). Script errors leave
// it as handleErrorMessage().
class VelScriptEngine : public QScriptEngine
{
    Q_OBJECT

public:
    explicit VelScriptEngine(QObject *parent = nullptr);
    ~VelScriptEngine() override;

    // The process-wide main engine (the main window's engine 0): canvas items
    // draw with it. Null before the main window made it and after it went.
    static VelScriptEngine *mainEngine();
    static void setMainEngine(VelScriptEngine *engine);

    // The common body of the three set slots; the timer id or -1.
    int addTimer(const QScriptValue &expression, int delay, bool singleShot, bool reuse);
    bool hasTimer(int timerId) const { return m_timers.contains(timerId); }
    bool isTimerActive(int timerId) const;
    // The last id given out; tests move it to the end of the id range.
    int lastTimerId() const { return m_lastTimerId; }
    void setLastTimerId(int id) { m_lastTimerId = id; }

    static constexpr int kMinimumInterval = 10;

    // The class of this engine's screen-item wrappers, made on first need
    // with `guiCall` (later calls keep the first); used in this engine's
    // thread only.
    ScriptItemClass *itemClass(const ScriptItemClass::GuiCall &guiCall);

signals:
    void handleErrorMessage(const QString &message);

public slots:
    void slot_evaluate(const QScriptValue &expression);
    void slot_evaluate(const QString &program, const QString &script);
    int slot_setInterval(const QScriptValue &expression, int delay);
    void slot_clearInterval(int timerId);
    int slot_setTimeout(const QScriptValue &expression, int delay);
    void slot_clearTimeout(int timerId);
    int slot_setSingleTimer(const QScriptValue &expression, int delay);
    void slot_timeout();

private:
    QString timerOrigin() const;

    // Shared so that a walk over a snapshot keeps entries that a fired
    // expression removes meanwhile.
    QHash<int, std::shared_ptr<ScriptTimer>> m_timers;
    int m_lastTimerId = 0;
    std::unique_ptr<ScriptItemClass> m_itemClass;
};

#endif
