/*
 * Helpers with which the writers turn JSON values into the types of the records. Those that can
 * fail return false, and `error` may be null.
 */
#include "JsonValues.h"

#include <QHostAddress>
#include <QJsonArray>

#include <cmath>

namespace JsonValues {

QVariant toVariant(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // JSON has only one number type, so whole values within the int range become int and the
        // others stay double: 5.0 gives int 5, while 5.5 and 3000000000 stay double.
        if (std::floor(number) == number && std::fabs(number) <= 2147483647.0)
            return int(number);
        return number;
    }
    return QVariant();
}

// A missing or null value is an empty list, not an error. After a failure `out` holds the pairs
// before the bad one.
bool toProperties(const QJsonValue &value, DevicePropertyList &out, QString *error)
{
    out.clear();
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray()) {
        if (error)
            *error = QStringLiteral("\"properties\" must be a list of [name, value] pairs");
        return false;
    }
    for (const QJsonValue &pair : value.toArray()) {
        const QJsonArray items = pair.toArray();
        if (items.size() != 2 || !items.at(0).isString()) {
            if (error)
                *error = QStringLiteral("a property must be a [name, value] pair");
            return false;
        }
        out.append({ items.at(0).toString().toUtf8(), toVariant(items.at(1)) });
    }
    return true;
}

bool toOldPort(const QJsonValue &value, quint32 &port, QString *error)
{
    if (value.isDouble()) {
        port = quint32(value.toDouble());
        return true;
    }
    const QString text = value.toString();
    if (text.startsWith(QLatin1String("COM"))) {
        bool ok = false;
        port = text.mid(3).toUInt(&ok);
        if (ok && port <= 3)
            return true;
    } else {
        QHostAddress address;
        if (address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol) {
            port = address.toIPv4Address();
            return port > 3;
        }
    }
    if (error)
        *error = QStringLiteral("bad port \"%1\" (COM0..COM3, an IPv4 address or a number)").arg(text);
    return false;
}

int intOf(const QJsonObject &o, const char *key, int fallback)
{
    return o.value(QLatin1String(key)).toInt(fallback);
}

// The value passes through a double, so whole numbers are exact only up to 2^53.
qint64 int64Of(const QJsonObject &o, const char *key, qint64 fallback)
{
    const QJsonValue value = o.value(QLatin1String(key));
    return value.isDouble() ? qint64(value.toDouble()) : fallback;
}

QString textOf(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

} // namespace JsonValues
