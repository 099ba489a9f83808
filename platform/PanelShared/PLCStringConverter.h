#ifndef PLCSTRINGCONVERTER_H
#define PLCSTRINGCONVERTER_H

#include "PanelSharedGlobal.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>

// Texts <-> the bytes of text tags. Byte texts (type 10) use the controller's
// 8-bit encoding (GBK, ASCII-compatible); 16-bit texts (type 14) are UTF-16
// little-endian. A result is exactly byteLength bytes: the text cut at a
// whole character and zero-filled behind. With byteLength -1 the result is the
// whole text plus one terminating zero byte (two for 16-bit texts).
class PANELSHARED_EXPORT PLCStringConverter
{
public:
    PLCStringConverter() = delete;

    static QByteArray fromString(const QString &text, int byteLength, bool *ok = nullptr);
    static QByteArray fromWString(const QString &text, int byteLength, bool *ok = nullptr);
    // The text of tag bytes, up to the first terminating zero.
    static QString toString(const char *raw, int byteLength);
    static QString toWString(const char *raw, int byteLength);
};

#endif
