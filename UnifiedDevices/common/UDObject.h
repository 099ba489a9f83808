#ifndef UD_UDOBJECT_H
#define UD_UDOBJECT_H

#include "AbstractObject.h"

#include <QList>
#include <QMap>
#include <QVariant>

namespace UD {

// An object with declared, named properties: a property can be set or read only once
// addProperty has declared it, so a misspelt name is refused instead of silently added.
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
    QMap<QByteArray, QVariant> m_properties;
};

} // namespace UD

#endif // UD_UDOBJECT_H
