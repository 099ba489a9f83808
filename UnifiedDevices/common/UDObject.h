#ifndef UD_UDOBJECT_H
#define UD_UDOBJECT_H

#include "AbstractObject.h"

#include <QList>
#include <QMap>
#include <QVariant>

#include <mutex>

namespace UD {

// An object with declared, named properties: a property can be set or read only once
// addProperty has declared it, so a misspelt name is refused instead of silently added.
//
// Threads: any thread may read and set properties. A device's properties are
// changed on its polling thread (address, station number) while others read
// them (the multi-screen exchange matching slaves, planning on the service's
// threads), so every access to the table takes the object's lock.
class UDObject : public AbstractObject
{
public:
    UDObject() = default;
    ~UDObject() override;

    virtual bool setProperty(const char *name, const QVariant &value);
    virtual bool getProperty(const char *name, QVariant &out);

    bool addProperty(const char *name, const QVariant &initial);
    bool hasProperty(const char *name) const;
    // The value of a declared property, or an invalid QVariant.
    QVariant propertyValue(const char *name) const;
    QList<QByteArray> propertyNames() const;

private:
    // A standard mutex: the sanitizers see its ordering (Qt's futex-based one they do not).
    mutable std::mutex m_propertyLock;
    QMap<QByteArray, QVariant> m_properties;   // guarded by m_propertyLock
};

} // namespace UD

#endif // UD_UDOBJECT_H
