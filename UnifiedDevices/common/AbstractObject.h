#ifndef UD_ABSTRACTOBJECT_H
#define UD_ABSTRACTOBJECT_H

#include <QByteArray>

namespace UD {

// Anything the registry can hold: a short name (for a factory, its driver name) and
// the full key it is registered under ("CommunicationDeviceFactory.<driver>").
class AbstractObject
{
public:
    AbstractObject() = default;
    AbstractObject(const QByteArray &shortName, const QByteArray &fullKey);
    virtual ~AbstractObject();

    AbstractObject(const AbstractObject &) = delete;
    AbstractObject &operator=(const AbstractObject &) = delete;

    const QByteArray &shortName() const { return m_shortName; }
    void setShortName(const QByteArray &name) { m_shortName = name; }
    const QByteArray &fullKey() const { return m_fullKey; }
    void setFullKey(const QByteArray &key) { m_fullKey = key; }

    // The registry key: the full key up to its first zero byte.
    QString registryKey() const;

private:
    QByteArray m_shortName;
    QByteArray m_fullKey;
};

} // namespace UD

#endif // UD_ABSTRACTOBJECT_H
