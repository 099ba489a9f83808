#ifndef SCRIPTITEMCLASS_H
#define SCRIPTITEMCLASS_H

#include "GuiCallCell.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QScriptClass>
#include <QScriptString>
#include <QScriptValue>

#include <functional>
#include <memory>
#include <vector>

class QObject;
class QScriptContext;

// How scripts see a screen item (ScreenItem(id)). Scripts run in their own
// threads while items belong to the GUI thread: every property read and
// write and every slot call is carried into the GUI thread by the host's
// call (the main window's GUI call road, as its runOnGuiThread) and waited
// for there. Only the
// item's own class's properties and slots are seen, as with the wrap
// options of a plain QObject wrapper that exclude the base classes. An
// item deleted since the look-up reads undefined and ignores writes and
// calls.
//
// One per script engine, owned by it and used only in its thread; values
// cross threads as QVariant copies, never as script values. Every access
// goes through one call cell the class keeps, so a script touching an item
// allocates nothing on the way to the GUI thread and back.
class ScriptItemClass : public QScriptClass
{
public:
    // Runs the cell's call in the GUI thread and waits for it; does not run
    // it when the host is going (the script then sees undefined).
    using GuiCall = std::function<GuiCallCell::Outcome(const std::shared_ptr<GuiCallCell> &)>;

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
    // What a wrapper stands for: the item, watched, and its class (static
    // data, safe to read while the item itself may be going). A wrapper's
    // data is its index here, so an access reads it without a conversion.
    struct Wrapped
    {
        QPointer<QObject> item;
        const QMetaObject *meta = nullptr;
    };
    // A name's meaning for one class, worked out once: scripts touch the
    // same few properties over and over.
    struct Query
    {
        const QMetaObject *meta = nullptr;
        QScriptString name;
        QueryFlags flags;
        uint id = 0;
    };

    class Call;

    static QScriptValue callSlot(QScriptContext *context, QScriptEngine *engine);
    // Runs m_call in the GUI thread; its answer (a read's value, a slot's
    // result), invalid when it did not run.
    QVariant callOnGui();
    QScriptValue toScript(const QVariant &value);
    // The wrapper's entry: from a query's id when it carries one.
    const Wrapped *wrappedOf(const QScriptValue &object, uint id = 0) const;
    const Query &query(const QMetaObject *meta, const QScriptString &name);

    GuiCall m_guiCall;
    std::shared_ptr<Call> m_call;
    std::vector<Wrapped> m_wrapped;
    QHash<QObject *, uint> m_wrappedIndex;
    QMultiHash<uint, Query> m_queries;
};

#endif
