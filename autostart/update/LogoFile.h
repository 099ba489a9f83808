#ifndef LOGOFILE_H
#define LOGOFILE_H

#include <QtCore/QString>

// The board's logo format: "VLOG", the width and height (16-bit little
// endian), then the pixels row by row as RGB565, little endian.
class LogoFile
{
public:
    LogoFile() = delete;

    enum Type { BootLogo = 1, TipLogo = 2 };
    enum Result { Made = 0, PictureUnreadable = 1, NotWritten = 2 };

    // Converts a picture (PNG and the like) to `target`; a boot logo is
    // scaled to the panel's screen, a tip logo keeps its size. False when
    // the picture cannot be read or the file written.
    static bool make(const QString &picture, const QString &target, int type);
    // The same, telling which of the two failed.
    static Result convert(const QString &picture, const QString &target, int type);
};

#endif
