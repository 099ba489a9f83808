/*
 * Turns a numeric communication error code into a message for the user. A constant table pairs
 * each known code with its English source text, and text() searches it from the top and translates
 * the match at the moment of the call. A code that isn't in the table still gives a usable string,
 * its own hexadecimal digits.
 */
#include "ServiceErrorTexts.h"

#include <QCoreApplication>

namespace {

// One table row. Both members are constant-initialised, so the table needs no set-up at run time.
struct ErrorText
{
    unsigned code;
    // The untranslated source text, which is also the lookup key for the translation. After a
    // change of wording, existing translations no longer match.
    const char *text;
};

// "%d" in 0x20000002 is part of the text: nothing fills it in.
constexpr ErrorText kTexts[] = {
    { 0x10000100, QT_TRANSLATE_NOOP("HMIService", "Failed to initialize client communication") },
    { 0x10000101, QT_TRANSLATE_NOOP("HMIService", "Uninitialized communication") },
    { 0x10000102, QT_TRANSLATE_NOOP("HMIService", "The number of connections exceeds the limit") },
    { 0x10000103, QT_TRANSLATE_NOOP("HMIService", "The communication connection fails,the network may be blocked") },
    { 0x10000104, QT_TRANSLATE_NOOP("HMIService",
                                    "The communication connection has been disconnected and needs to be reconnected") },
    { 0x10000105,
      QT_TRANSLATE_NOOP("HMIService",
                        "The gateway is not connected or has been disconnected and needs to be reconnected") },
    { 0x10000200, QT_TRANSLATE_NOOP("HMIService", "Waiting for timeout,the connection may have been disconnected") },
    { 0x10000302, QT_TRANSLATE_NOOP("HMIService", "The connected PLC manufacturer does not match") },
    { 0x10000501, QT_TRANSLATE_NOOP("HMIService", "The registered variable does not match the symbol in the PLC") },
    { 0x10000502, QT_TRANSLATE_NOOP("HMIService", "Invalid communication client") },
    { 0x10000503, QT_TRANSLATE_NOOP("HMIService", "Invalid variable definition") },
    { 0x10000504, QT_TRANSLATE_NOOP("HMIService", "Cannot write reference type variable") },
    { 0x10000505, QT_TRANSLATE_NOOP("HMIService", "There is no access to the variable") },
    { 0x10000506, QT_TRANSLATE_NOOP("HMIService", "Too many symbolic variables defined") },
    { 0x10000507,
      QT_TRANSLATE_NOOP("HMIService", "The definition of symbol variables has changed and needs to be redefined") },
    { 0x20000001, QT_TRANSLATE_NOOP("HMIService", "Connection with instance failed. Target is offline.") },
    { 0x20000002,
      QT_TRANSLATE_NOOP("HMIService",
                        "Connection with instance %d failed. Target is online but did not respond to the connection "
                        "request") },
    { 0x20000003, QT_TRANSLATE_NOOP("HMIService", "Connection with instance timed out") },
    { 0x20000004, QT_TRANSLATE_NOOP("HMIService", "Connection with instance closed") },
    { 0x20000010, QT_TRANSLATE_NOOP("HMIService", "The controller link has no log-on: a verified connection is refused") },
    { 0x20000011, QT_TRANSLATE_NOOP("HMIService", "Invalid argument of the tag access") },
};

} // namespace

QString ServiceErrorTexts::text(unsigned code)
{
    // A linear search is enough for a table this short, and the rows need no sorting; with a
    // duplicate code the first row would win.
    for (const ErrorText &entry : kTexts) {
        // Translation happens here and not in the table, where QT_TRANSLATE_NOOP only marks the
        // strings, so a translator installed later still takes effect. The context "HMIService"
        // must be the same in both places.
        if (entry.code == code)
            return QCoreApplication::translate("HMIService", entry.text);
    }
    // For example, 0x10000301 has no row and comes back as "10000301".
    return QString::number(code, 16);
}
