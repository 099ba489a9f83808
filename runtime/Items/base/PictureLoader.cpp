/*
 * Finds a project picture by name and returns it as a pixmap, going through Qt's pixmap cache.
 * PictureLoader::load checks the name, looks in the cache, resolves the path and then picks a
 * drawing routine by suffix. Metafiles go through a reader from MetafileReader::create, SVG
 * through Qt's renderer, and other files straight into QPixmap. Any non-null result is cached.
 */
#include "PictureLoader.h"

#include "HMIMetaInfo.h"
#include "MetafileReaders.h"
#include "PanelDebug.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>

namespace {

bool isSafeName(const QString &name)
{
    // The leading backslash is tested separately because isAbsolutePath follows the rules of the
    // platform it runs on.
    if (QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\')))
        return false;
    // Both separators are split on, so "a\..\b.png" is refused, while "a..b.png" passes because
    // only a whole part equal to ".." counts.
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

QPixmap transparentPixmap(const QSize &size)
{
    QPixmap pixmap(size);
    // An empty size gives a null pixmap, which cannot be painted on. Otherwise the fill is needed
    // because a new pixmap's content is undefined.
    if (!pixmap.isNull())
        pixmap.fill(Qt::transparent);
    return pixmap;
}

// A file the reader refuses still gives the transparent picture, with the
// one diagnostic line of a failed load.
QPixmap drawMetafile(const QString &path, const QString &suffix, const QSize &size)
{
    QPixmap pixmap = transparentPixmap(size);
    if (pixmap.isNull())
        return pixmap;
    const std::unique_ptr<MetafileReader> reader(MetafileReader::create(suffix));
    if (!reader || !reader->load(path)) {
        // The pixmap returned after this is not null, so load caches it, and later calls for the
        // same key return it without trying the file again.
        PANEL_DEBUG << QStringLiteral("fn=\"%1\"").arg(path) << "tSize=" << size;
    } else {
        QPainter painter(&pixmap);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform
                               | QPainter::HighQualityAntialiasing);
        reader->play(&painter, size);
    }
    return pixmap;
}

QPixmap drawSvg(const QString &path, const QSize &size)
{
    QPixmap pixmap = transparentPixmap(size);
    if (pixmap.isNull())
        return pixmap;
    QSvgRenderer renderer(path);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

// The caller owns the returned reader; drawMetafile holds it in a unique_ptr.
MetafileReader *MetafileReader::create(const QString &suffix)
{
    const QString lower = suffix.toLower();
    if (lower == QLatin1String("wmf"))
        return new WmfReader;
    if (lower == QLatin1String("emf"))
        return new EmfReader;
    return nullptr;
}

namespace PictureLoader {

QPixmap load(const QString &name, const QSize &size)
{
    if (name.isEmpty())
        return QPixmap();
    if (!isSafeName(name)) {
        PANEL_DEBUG << "refused picture name outside the images folder:" << name;
        return QPixmap();
    }
    // The project path is part of the key, so equal names in two projects stay apart. The size is
    // part of it for raster files too, which are thus stored once per requested size. A file
    // changed on disk is not noticed while its entry lasts.
    const QString project = HMIMetaInfo::projectPath();
    // Lamps load their state's picture at each change of state: each file is
    // read and drawn once per size.
    const QString key = QStringLiteral("%1|%2|%3x%4").arg(project, name).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    QString path = project + QStringLiteral("/images/thumbnai/") + name;
    // The second path is not tested; a raster file missing there shows up as a null pixmap below.
    if (!QFileInfo::exists(path))
        path = project + QStringLiteral("/images/") + name;
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("wmf") || suffix == QLatin1String("emf"))
        pixmap = drawMetafile(path, suffix, size);
    else if (suffix == QLatin1String("svg"))
        pixmap = drawSvg(path, size);
    else
        pixmap = QPixmap(path);
    // Null results are not cached, so a picture that failed this way is looked for again at the
    // next call.
    if (pixmap.isNull())
        PANEL_DEBUG << QStringLiteral("fn=\"%1\"").arg(path) << "tSize=" << size;
    else
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace PictureLoader
