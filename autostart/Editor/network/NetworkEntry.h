#ifndef NETWORKENTRY_H
#define NETWORKENTRY_H

#include <QStringList>

// What the Ethernet pages share: the network file's keys, the project's
// stored addresses and the checks of a static entry.
namespace NetworkEntry {

// What an address field shows while there is no address.
inline QString noAddress() { return QStringLiteral("0.0.0.0"); }

// A value of the network file's text ("BOOTPROTO=static\n..."); empty when absent.
QString configValue(const QByteArray &text, const char *key);
// At most the first 255 bytes of a board's network file; false when it does not open.
bool readConfig(const QString &boardPath, QByteArray *text);
// "a.b.c.d" of four address bytes.
QString dotted(const unsigned char *bytes);
// The stored address, mask and gateway under `keys`; each one that is no
// address is replaced by its default, and then all three are written back.
QStringList storedAddresses(const char *const keys[3]);
// The page's text refusing a static entry; empty when it may be applied.
QString entryFault(const QString &address, const QString &mask, const QString &gateway);

} // namespace NetworkEntry

#endif
