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

constexpr uint kMethodFlag = 0x80000000u;
constexpr int kMostArguments = 10;

ScriptItemRef scriptItemRefOf(const QScriptValue &object)
{
    return object.data().toVariant().value<ScriptItemRef>();
}

// A value the GUI thread hands back; a late answer (the wait gave up) is
// dropped instead of written under the reader.
class ScriptItemAnswer
{
public:
    // Made in the script thread and handed to the GUI thread inside Qt's
    // event queue, which the race checker cannot see: the lock taken here
    // publishes the new cell through a lock of our own.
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
    const ScriptItemRef ref{ item, item->metaObject() };
    return engine()->newObject(this, engine()->newVariant(QVariant::fromValue(ref)));
}

QObject *ScriptItemClass::itemOf(const QScriptValue &wrapper)
{
    return scriptItemRefOf(wrapper).item.data();
}

QString ScriptItemClass::name() const
{
    return QStringLiteral("ScreenItem");
}

QScriptClass::QueryFlags ScriptItemClass::queryProperty(const QScriptValue &object, const QScriptString &name,
                                                        QueryFlags flags, uint *id)
{
    const ScriptItemRef ref = scriptItemRefOf(object);
    if (!ref.meta)
        return {};
    const QByteArray key = name.toString().toLatin1();
    int index = -1;
    if (ownItemProperty(ref.meta, key, &index)) {
        *id = uint(index);
        return flags & (HandlesReadAccess | HandlesWriteAccess);
    }
    if (ownItemMethod(ref.meta, key)) {
        *id = kMethodFlag;
        return flags & HandlesReadAccess;
    }
    return {};
}

QScriptValue ScriptItemClass::property(const QScriptValue &object, const QScriptString &name, uint id)
{
    const ScriptItemRef ref = scriptItemRefOf(object);
    if (id & kMethodFlag) {
        QScriptValue function = engine()->newFunction(callSlot);
        const ScriptSlotRef slot{ ref, name.toString().toLatin1(), this };
        function.setData(engine()->newVariant(QVariant::fromValue(slot)));
        return function;
    }
    auto answer = std::make_shared<ScriptItemAnswer>();
    const QMetaProperty property = ref.meta->property(int(id));
    const QPointer<QObject> item = ref.item;
    m_guiCall([item, property, answer] {
        if (item)
            answer->set(property.read(item));
    });
    return toScript(answer->take());
}

void ScriptItemClass::setProperty(QScriptValue &object, const QScriptString &, uint id, const QScriptValue &value)
{
    const ScriptItemRef ref = scriptItemRefOf(object);
    if (id & kMethodFlag)
        return;
    const QMetaProperty property = ref.meta->property(int(id));
    const QPointer<QObject> item = ref.item;
    const QVariant written = value.toVariant();
    m_guiCall([item, property, written] {
        if (item)
            property.write(item, written);
    });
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
    if (!value.isValid())
        return engine()->undefinedValue();
    return engine()->toScriptValue(value);
}
