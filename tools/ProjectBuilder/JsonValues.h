#ifndef JSONVALUES_H
#define JSONVALUES_H

#include "DeviceProperty.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

// Conversions from the description's JSON values to the values the project
// files store.
namespace JsonValues {

// Whole numbers become int, other numbers double, texts QString, booleans bool.
QVariant toVariant(const QJsonValue &value);
// [["name", value], ...] in stream order; false for a malformed list.
bool toProperties(const QJsonValue &value, DevicePropertyList &out, QString *error);
// A key of an object: a whole number (fallback when absent or not a number), a text.
int intOf(const QJsonObject &o, const char *key, int fallback = 0);
qint64 int64Of(const QJsonObject &o, const char *key, qint64 fallback);
QString textOf(const QJsonObject &o, const char *key);
// A port code of an older record: "COM1".."COM3", a dotted IPv4 address, or a number.
bool toOldPort(const QJsonValue &value, quint32 &port, QString *error);

} // namespace JsonValues

#endif
