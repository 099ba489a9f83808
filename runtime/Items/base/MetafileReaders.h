#ifndef METAFILEREADERS_H
#define METAFILEREADERS_H

#include "PictureLoader.h"

#include <QByteArray>

// Metafile readers that turn the file into SVG through a conversion library
// and draw that SVG over the target. A file reaches a library only when it
// is under the size limit and starts with a header of its format, so that
// damaged files fail here, not inside the library.
class SvgMetafileReader : public MetafileReader
{
public:
    // Larger files are refused before any parsing.
    static constexpr qint64 MaxFileBytes = 32 * 1024 * 1024;

    bool load(const QString &path) override;
    void play(QPainter *painter, const QSize &size) override;

protected:
    virtual bool hasValidHeader(const QByteArray &bytes) const = 0;
    // The SVG text of the file's picture; empty on failure.
    virtual QByteArray toSvg(const QByteArray &bytes) const = 0;

private:
    QByteArray m_svg;
};

// Windows metafiles (placeable or standard header) through libwmf's SVG device.
class WmfReader : public SvgMetafileReader
{
public:
    static bool isWmfHeader(const QByteArray &bytes);

protected:
    bool hasValidHeader(const QByteArray &bytes) const override { return isWmfHeader(bytes); }
    QByteArray toSvg(const QByteArray &bytes) const override;
};

// Enhanced metafiles (first record the header, with its " EMF" signature)
// through libemf2svg.
class EmfReader : public SvgMetafileReader
{
public:
    static bool isEmfHeader(const QByteArray &bytes);

protected:
    bool hasValidHeader(const QByteArray &bytes) const override { return isEmfHeader(bytes); }
    QByteArray toSvg(const QByteArray &bytes) const override;
};

#endif
