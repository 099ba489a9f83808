#include "ScriptItemClass.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QMutex>
#include <QPointer>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptString>
#include <QVariant>

#include <array>
#include <memory>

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

// One property access handed to the GUI thread: what it touches and, for a
// read, the value it hands back. A late run (the wait gave up) neither reads
// nor writes.
class ScriptItemAccess
{
public:
    // Made in the script thread and handed to the GUI thread inside Qt's
    // event queue, which the race checker cannot see: the lock taken here
    // publishes the new cell through a lock of our own.
    ScriptItemAccess(const QPointer<QObject> &item, const QMetaProperty &property, QVariant value = QVariant())
        : m_item(item)
        , m_property(property)
        , m_value(std::move(value))
    {
        QMutexLocker guard(&m_lock);
    }

    // GUI thread.
    void read()
    {
        QMutexLocker guard(&m_lock);
        if (!m_closed && m_item)
            m_value = m_property.read(m_item);
    }
    void write()
    {
        QMutexLocker guard(&m_lock);
        if (!m_closed && m_item)
            m_property.write(m_item, m_value);
    }
    // Script thread, after the wait.
    QVariant take()
    {
        QMutexLocker guard(&m_lock);
        m_closed = true;
        return std::move(m_value);
    }

private:
    QMutex m_lock;
    const QPointer<QObject> m_item;
    const QMetaProperty m_property;
    QVariant m_value;
    bool m_closed = false;
};

// A slot's answer the GUI thread hands back; a late answer (the wait gave
// up) is dropped instead of written under the reader.
class ScriptItemAnswer
{
public:
    ScriptItemAnswer() { QMutexLocker guard(&m_lock); }

    void set(const QVariant &value)
    {
        QMutexLocker guard(&m_lock);
        if (!m_closed)
            m_value = value;
    }
    QVariant take()
    {
        QMutexLocker guard(&m_lock);
        m_closed = true;
        return m_value;
    }

private:
    QMutex m_lock;
    QVariant m_value;
    bool m_closed = false;
};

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

ScriptItemClass::ScriptItemClass(QScriptEngine *engine, GuiCall guiCall)
    : QScriptClass(engine)
    , m_guiCall(std::move(guiCall))
{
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
    const auto access = std::make_shared<ScriptItemAccess>(wrapped->item, wrapped->meta->property(int(id & kIndexMask)));
    m_guiCall([access] { access->read(); });
    return toScript(access->take());
}

void ScriptItemClass::setProperty(QScriptValue &object, const QScriptString &, uint id, const QScriptValue &value)
{
    const Wrapped *wrapped = wrappedOf(object, id);
    if (!wrapped || (id & kMethodFlag))
        return;
    const auto access = std::make_shared<ScriptItemAccess>(wrapped->item, wrapped->meta->property(int(id & kIndexMask)),
                                                           value.toVariant());
    m_guiCall([access] { access->write(); });
    access->take();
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
    QVariantList arguments;
    for (int i = 0; i < context->argumentCount(); ++i)
        arguments.append(context->argument(i).toVariant());
    auto answer = std::make_shared<ScriptItemAnswer>();
    const QPointer<QObject> item = slot.item.item;
    const QMetaObject *meta = slot.item.meta;
    const QByteArray name = slot.name;
    slot.owner->m_guiCall([item, meta, name, arguments, answer] {
        if (item)
            answer->set(invokeOwnMethod(item, meta, name, arguments));
    });
    return slot.owner->toScript(answer->take());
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
