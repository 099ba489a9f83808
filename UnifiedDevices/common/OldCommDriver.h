#ifndef UD_OLDCOMMDRIVER_H
#define UD_OLDCOMMDRIVER_H

#include <QByteArray>
#include <QString>

// Projects of the older format name a connection's protocol by a number instead of the
// driver name a protocol plug-in registers. These functions map between the two.
namespace UD {

// True for the drivers of the older family (exact, case-sensitive).
bool isOldCommDriver(const char *name);
// Builds the number table; the conversions call it themselves.
void initialMap();
// The driver name of a number; an empty name for a number without driver.
const QByteArray &oldCommType2DriverName(int number);
// The smallest number whose driver name equals the UTF-8 form of name; 0 when none does.
int DriverName2oldCommType(const QString &name);

} // namespace UD

#endif // UD_OLDCOMMDRIVER_H
