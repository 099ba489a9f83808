/*
 * Keeps an object's short name and full key; registryKey returns the key as UTF-8 text up to its
 * first zero byte, or whole without one.
 */
#include "AbstractObject.h"

#include <QString>

namespace UD {

AbstractObject::AbstractObject(const QByteArray &shortName, const QByteArray &fullKey)
    : m_shortName(shortName), m_fullKey(fullKey)
{
}

AbstractObject::~AbstractObject() = default;

QString AbstractObject::registryKey() const
{
    const int zero = m_fullKey.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? m_fullKey : m_fullKey.left(zero));
}

} // namespace UD
