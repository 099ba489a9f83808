/*
 * Implements a table of named values in which addProperty alone creates entries and the other
 * methods work on what it declared. Methods taking a name refuse null before locking, then search
 * with a key that borrows the caller's text. The mutex is not recursive, so code holding it must
 * not call another of these methods.
 */
#include "UDObject.h"

namespace UD {

namespace {

// A lookup key over the caller's text: the engine reads properties before every exchange,
// so a look-up must not allocate.
QByteArray lookupKey(const char *name)
{
    return QByteArray::fromRawData(name, int(qstrlen(name)));
}

} // namespace

UDObject::~UDObject() = default;

bool UDObject::addProperty(const char *name, const QVariant &initial)
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> lock(m_propertyLock);
    if (m_properties.contains(lookupKey(name)))
        return false;
    // Stores a deep copy of the name, since a lookupKey would dangle once the caller's text is
    // gone.
    m_properties.insert(QByteArray(name), initial);
    return true;
}

bool UDObject::setProperty(const char *name, const QVariant &value)
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> lock(m_propertyLock);
    const auto it = m_properties.find(lookupKey(name));
    if (it == m_properties.end())
        return false;
    it.value() = value;
    return true;
}

bool UDObject::getProperty(const char *name, QVariant &out)
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> lock(m_propertyLock);
    const auto it = m_properties.constFind(lookupKey(name));
    if (it == m_properties.constEnd())
        return false;
    // Written only on success, so out keeps its old value when the name is null or undeclared.
    out = it.value();
    return true;
}

bool UDObject::hasProperty(const char *name) const
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> lock(m_propertyLock);
    return m_properties.contains(lookupKey(name));
}

QVariant UDObject::propertyValue(const char *name) const
{
    if (!name)
        return QVariant();
    std::lock_guard<std::mutex> lock(m_propertyLock);
    return m_properties.value(lookupKey(name));
}

QList<QByteArray> UDObject::propertyNames() const
{
    std::lock_guard<std::mutex> lock(m_propertyLock);
    // The map yields names in sorted key order, not in order of declaration.
    return m_properties.keys();
}

} // namespace UD
