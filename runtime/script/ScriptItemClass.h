#ifndef SCRIPTITEMCLASS_H
#define SCRIPTITEMCLASS_H

#include <QScriptClass>
#include <QScriptValue>

#include <functional>

class QObject;
class QScriptContext;

// How scripts see a screen item (ScreenItem(id)). Scripts run in their own
// threads while items belong to the GUI thread: every property read and
// write and every slot call is carried into the GUI thread by the host's
// call (the main window's runOnGuiThread) and waited for there. Only the
// item's own class's properties and slots are seen, as with the wrap
// options of a plain QObject wrapper that exclude the base classes. An
// item deleted since the look-up reads undefined and ignores writes and
// calls.
//
// One per script engine, owned by it and used only in its thread; values
// cross threads as QVariant copies, never as script values.
class ScriptItemClass : public QScriptClass
{
public:
    // Runs the function in the GUI thread and waits for it; does nothing
    // when the host is going (the script then sees undefined).
    using GuiCall = std::function<void(const std::function<void()> &)>;

    ScriptItemClass(QScriptEngine *engine, GuiCall guiCall);

    // A new script object for `item` (alive: the caller holds the tables).
    QScriptValue wrap(QObject *item);
    // The item behind a wrapper; null when it is gone or `wrapper` is none.
    // Only for the GUI thread (tests).
    static QObject *itemOf(const QScriptValue &wrapper);

    QueryFlags queryProperty(const QScriptValue &object, const QScriptString &name, QueryFlags flags,
                             uint *id) override;
    QScriptValue property(const QScriptValue &object, const QScriptString &name, uint id) override;
    void setProperty(QScriptValue &object, const QScriptString &name, uint id, const QScriptValue &value) override;
    QScriptValue::PropertyFlags propertyFlags(const QScriptValue &object, const QScriptString &name,
                                              uint id) override;
    QString name() const override;

private:
    static QScriptValue callSlot(QScriptContext *context, QScriptEngine *engine);
    QScriptValue toScript(const QVariant &value);

    GuiCall m_guiCall;
};

#endif
