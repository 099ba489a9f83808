#ifndef PICTURELOADER_H
#define PICTURELOADER_H

#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;

// Reads a Windows metafile (WMF or EMF) and plays it into a painter. A file
// the reader cannot read leaves the picture transparent (with a diagnostic).
class MetafileReader
{
public:
    virtual ~MetafileReader() = default;
    virtual bool load(const QString &path) = 0;
    virtual void play(QPainter *painter, const QSize &size) = 0;

    // The reader for a file ending in ".wmf" or ".emf" (any case); null for others.
    static MetafileReader *create(const QString &suffix);
};

// The pictures of a project's "images" folder, for the picture items.
namespace PictureLoader {

// `name` is relative to the project's images folder ("images/thumbnai/"
// first). Raster files load at their own size; SVG and metafiles are drawn
// into a transparent pixmap of `size`. A name with ".." or an absolute name
// is refused; every failure gives a null pixmap and one diagnostic line.
QPixmap load(const QString &name, const QSize &size);

} // namespace PictureLoader

#endif
