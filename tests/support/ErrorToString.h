#ifndef ERRORTOSTRING_H
#define ERRORTOSTRING_H

#include "Error.h"

#include <QtTest>

// How QCOMPARE shows a device error: its kind and its code in hex.
namespace UDRuntime {
inline char *toString(const Error &e)
{
    return QTest::toString(QStringLiteral("{%1, 0x%2}").arg(e.kind).arg(e.code, 0, 16));
}
} // namespace UDRuntime

// Declared once here: a test program holds several tests' sources, and a
// second declaration in one translation unit does not compile.
Q_DECLARE_METATYPE(UDRuntime::Error)

#endif
