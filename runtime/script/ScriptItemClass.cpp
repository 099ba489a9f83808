#include "ScriptItemClass.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptString>
#include <QVariant>

#include <array>
#include <memory>
#include <utility>

namespace {

// What a wrapper holds: the item, watched, and its class (static data, safe
// to read in any thread while the item itself may be going).
struct ScriptItemRef
{
    QPointer<QObject> item;
    const QMetaObject *meta = nullptr;
};

struct ScriptSlotRef
{
    ScriptItemRef item;
    QByteArray name;
    ScriptItemClass *owner = nullptr;
};

} // namespace

Q_DECLARE_METATYPE(ScriptItemRef)
Q_DECLARE_METATYPE(ScriptSlotRef)

namespace {

// A query's id carries, beside the property index, the wrapper's entry
// (plus one; 0 when it does not fit), so that the access right after reads
// it without going back to the wrapper's data.
constexpr uint kMethodFlag = 0x80000000u;
constexpr uint kEntryShift = 16;
constexpr uint kEntryLimit = 0x7fffu;
constexpr uint kIndexMask = 0xffffu;
constexpr int kMostArguments = 10;

// Points a call at `item`; copied only when it changed (a script mostly
// touches one item over and over).
void setItem(QPointer<QObject> &target, const QPointer<QObject> &item)
{
    if (target != item)
        target = item;
}

bool ownItemProperty(const QMetaObject *meta, const QByteArray &name, int *index)
{
    *index = meta->indexOfProperty(name.constData());
    return *index >= meta->propertyOffset();
}

bool ownItemMethod(const QMetaObject *meta, const QByteArray &name)
{
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.access() == QMetaMethod::Public && method.methodType() != QMetaMethod::Signal
            && method.name() == name)
            return true;
    }
    return false;
}

// GUI thread: the item's own public slot `name` taking `arguments`
// (converted to its parameter types); an invalid QVariant when there is none
// or it returns nothing.
QVariant invokeOwnMethod(QObject *item, const QMetaObject *meta, const QByteArray &name, QVariantList arguments)
{
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.access() != QMetaMethod::Public || method.methodType() == QMetaMethod::Signal
            || method.name() != name || method.parameterCount() != arguments.size())
            continue;
        std::array<QGenericArgument, kMostArguments> generic;
        bool converted = true;
        for (int p = 0; p < arguments.size() && converted; ++p) {
            const int type = method.parameterType(p);
            QVariant &argument = arguments[p];
            if (type == QMetaType::QVariant) {
                generic[p] = QGenericArgument("QVariant", &argument);
                continue;
            }
            converted = argument.userType() == type || argument.convert(type);
            generic[p] = QGenericArgument(method.parameterTypes().at(p).constData(), argument.constData());
        }
        if (!converted)
            continue;
        const int returnType = method.returnType();
        QVariant result;
        if (returnType != QMetaType::Void && returnType != QMetaType::QVariant && returnType != QMetaType::UnknownType)
            result = QVariant(returnType, nullptr);
        void *resultData = returnType == QMetaType::QVariant ? static_cast<void *>(&result) : result.data();
        const QGenericReturnArgument back(method.typeName(), returnType == QMetaType::Void ? nullptr : resultData);
        method.invoke(item, Qt::DirectConnection, back, generic[0], generic[1], generic[2], generic[3], generic[4],
                      generic[5], generic[6], generic[7], generic[8], generic[9]);
        return result;
    }
    return QVariant();
}

} // namespace

// One access of a script to an item, run in the GUI thread: a property read
// or write, or a slot call. The class keeps one and fills it anew for each
// access; the item is looked at only in the GUI thread, where it is deleted.
class ScriptItemClass::Call : public GuiCallCell
{
public:
    enum Kind { Read, Write, Invoke };

    Kind kind = Read;
    QPointer<QObject> item;
    const QMetaObject *meta = nullptr;
    int property = -1;
    // Written, read, or a slot's answer; invalid (undefined) for a gone item.
    QVariant value;
    QByteArray slot;
    QVariantList arguments;

protected:
    void run() override
    {
        QObject *const object = item.data();
        if (!object) {
            value = QVariant();
            return;
        }
        switch (kind) {
        case Read:
            value = meta->property(property).read(object);
            break;
        case Write:
            meta->property(property).write(object, value);
            break;
        case Invoke:
            value = invokeOwnMethod(object, meta, slot, arguments);
            break;
        }
    }
};

ScriptItemClass::ScriptItemClass(QScriptEngine *engine, GuiCall guiCall)
    : QScriptClass(engine)
    , m_guiCall(std::move(guiCall))
    , m_call(std::make_shared<Call>())
{
}

QVariant ScriptItemClass::callOnGui()
{
    const GuiCallCell::Outcome outcome = m_guiCall(m_call);
    if (outcome == GuiCallCell::Outcome::LeftRunning) {
        // The GUI thread still works in the cell: the next access takes another.
        m_call = std::make_shared<Call>();
        return QVariant();
    }
    // What the call was given and gave back leaves the cell: it holds no
    // value of an item's (a canvas's frame handle) past the access.
    Call &call = *m_call;
    call.arguments.clear();
    QVariant answer = std::move(call.value);
    return outcome == GuiCallCell::Outcome::Ran ? answer : QVariant();
}

QScriptValue ScriptItemClass::wrap(QObject *item)
{
    // An item wrapped before shares its entry; one gone whose address came
    // back gets a new one, so that its old wrappers still read undefined.
    auto known = m_wrappedIndex.constFind(item);
    uint index = 0;
    if (known != m_wrappedIndex.constEnd() && m_wrapped[known.value()].item == item) {
        index = known.value();
    } else {
        index = uint(m_wrapped.size());
        m_wrapped.push_back(Wrapped{ item, item->metaObject() });
        m_wrappedIndex.insert(item, index);
    }
    return engine()->newObject(this, QScriptValue(index));
}

const ScriptItemClass::Wrapped *ScriptItemClass::wrappedOf(const QScriptValue &object, uint id) const
{
    const uint entry = (id & ~kMethodFlag) >> kEntryShift;
    if (entry != 0)
        return entry <= m_wrapped.size() ? &m_wrapped[entry - 1] : nullptr;
    const QScriptValue data = object.data();
    if (!data.isNumber())
        return nullptr;
    const uint index = data.toUInt32();
    return index < m_wrapped.size() ? &m_wrapped[index] : nullptr;
}

QObject *ScriptItemClass::itemOf(const QScriptValue &wrapper)
{
    const auto *owner = dynamic_cast<const ScriptItemClass *>(wrapper.scriptClass());
    const Wrapped *wrapped = owner ? owner->wrappedOf(wrapper) : nullptr;
    return wrapped ? wrapped->item.data() : nullptr;
}

QString ScriptItemClass::name() const
{
    return QStringLiteral("ScreenItem");
}

const ScriptItemClass::Query &ScriptItemClass::query(const QMetaObject *meta, const QScriptString &name)
{
    // Keyed without copying `name`: the engine hands a stack-held string
    // whose copy would be registered with the engine on every access.
    const uint key = qHash(name) ^ uint(qHash(meta));
    for (auto it = m_queries.constFind(key); it != m_queries.constEnd() && it.key() == key; ++it) {
        if (it->meta == meta && it->name == name)
            return *it;
    }
    Query answer{ meta, name, {}, 0 };
    const QByteArray text = name.toString().toLatin1();
    int index = -1;
    if (ownItemProperty(meta, text, &index)) {
        answer.flags = HandlesReadAccess | HandlesWriteAccess;
        answer.id = uint(index);
    } else if (ownItemMethod(meta, text)) {
        answer.flags = HandlesReadAccess;
        answer.id = kMethodFlag;
    }
    return *m_queries.insert(key, answer);
}

QScriptClass::QueryFlags ScriptItemClass::queryProperty(const QScriptValue &object, const QScriptString &name,
                                                        QueryFlags flags, uint *id)
{
    const Wrapped *wrapped = wrappedOf(object);
    if (!wrapped)
        return {};
    const Query &known = query(wrapped->meta, name);
    const auto entry = uint(wrapped - m_wrapped.data()) + 1;
    *id = known.id | (entry <= kEntryLimit && known.id <= kIndexMask ? entry << kEntryShift : 0);
    return flags & known.flags;
}

QScriptValue ScriptItemClass::property(const QScriptValue &object, const QScriptString &name, uint id)
{
    const Wrapped *wrapped = wrappedOf(object, id);
    if (!wrapped)
        return engine()->undefinedValue();
    if (id & kMethodFlag) {
        QScriptValue function = engine()->newFunction(callSlot);
        const ScriptSlotRef slot{ ScriptItemRef{ wrapped->item, wrapped->meta }, name.toString().toLatin1(), this };
        function.setData(engine()->newVariant(QVariant::fromValue(slot)));
        return function;
    }
    Call &call = *m_call;
    call.kind = Call::Read;
    setItem(call.item, wrapped->item);
    call.meta = wrapped->meta;
    call.property = int(id & kIndexMask);
    return toScript(callOnGui());
}

void ScriptItemClass::setProperty(QScriptValue &object, const QScriptString &, uint id, const QScriptValue &value)
{
    const Wrapped *wrapped = wrappedOf(object, id);
    if (!wrapped || (id & kMethodFlag))
        return;
    Call &call = *m_call;
    call.kind = Call::Write;
    setItem(call.item, wrapped->item);
    call.meta = wrapped->meta;
    call.property = int(id & kIndexMask);
    call.value = value.toVariant();
    callOnGui();
}

QScriptValue::PropertyFlags ScriptItemClass::propertyFlags(const QScriptValue &, const QScriptString &, uint id)
{
    if (id & kMethodFlag)
        return QScriptValue::ReadOnly | QScriptValue::Undeletable | QScriptValue::SkipInEnumeration;
    return QScriptValue::Undeletable;
}

QScriptValue ScriptItemClass::callSlot(QScriptContext *context, QScriptEngine *engine)
{
    const ScriptSlotRef slot = context->callee().data().toVariant().value<ScriptSlotRef>();
    if (!slot.owner || !slot.item.meta || context->argumentCount() > kMostArguments)
        return engine->undefinedValue();
    ScriptItemClass *const owner = slot.owner;
    Call &call = *owner->m_call;
    call.kind = Call::Invoke;
    setItem(call.item, slot.item.item);
    call.meta = slot.item.meta;
    call.slot = slot.name;
    call.arguments.clear();
    for (int i = 0; i < context->argumentCount(); ++i)
        call.arguments.append(context->argument(i).toVariant());
    return owner->toScript(owner->callOnGui());
}

QScriptValue ScriptItemClass::toScript(const QVariant &value)
{
    // Numbers, flags and texts, most of what items hold, directly: the
    // engine's general conversion builds a temporary on the way.
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return engine()->undefinedValue();
    case QMetaType::Double:
        return QScriptValue(engine(), value.toDouble());
    case QMetaType::Int:
        return QScriptValue(engine(), value.toInt());
    case QMetaType::UInt:
        return QScriptValue(engine(), value.toUInt());
    case QMetaType::Bool:
        return QScriptValue(engine(), value.toBool());
    case QMetaType::QString:
        return QScriptValue(engine(), value.toString());
    default:
        return engine()->toScriptValue(value);
    }
}
