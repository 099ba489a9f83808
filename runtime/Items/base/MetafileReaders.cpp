/*
 * Converts Windows metafiles to SVG text and renders that text with Qt. SvgMetafileReader::load
 * drives the work: it checks size and header, calls the format's toSvg and keeps the text in
 * m_svg, which play then draws. load must therefore succeed before play has a picture to show. The
 * conversions depend on libraries chosen at build time; without its library a format yields empty
 * text and load returns false.
 */
#include "MetafileReaders.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdlib>
#include <memory>

#ifdef PANEL_HAS_LIBWMF
#include <libwmf/api.h>
#include <libwmf/svg.h>
#endif
#ifdef PANEL_HAS_EMF2SVG
#include <emf2svg.h>
#endif

namespace {

// Metafile fields are little-endian whatever the host. Neither this nor dword checks bounds, so
// callers must have checked the length first.
quint16 word(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

quint32 dword(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData()) + at);
}

#ifdef PANEL_HAS_LIBWMF
// Owns a libwmf API object; its allocations (the SVG buffer included) go with it.
struct WmfApiDeleter {
    void operator()(wmfAPI *api) const { wmf_api_destroy(api); }
};
#endif

} // namespace

bool SvgMetafileReader::load(const QString &path)
{
    // Clearing first keeps an earlier file's picture from being drawn after a failed load.
    m_svg.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() >= MaxFileBytes)
        return false;
    const QByteArray bytes = file.readAll();
    if (!hasValidHeader(bytes))
        return false;
    m_svg = toSvg(bytes);
    // This renderer only tests that the text parses; play builds its own from m_svg.
    return !m_svg.isEmpty() && QSvgRenderer(m_svg).isValid();
}

void SvgMetafileReader::play(QPainter *painter, const QSize &size)
{
    if (m_svg.isEmpty())
        return;
    QSvgRenderer renderer(m_svg);
    // The picture is stretched to fill the given size.
    renderer.render(painter, QRectF(QPointF(0, 0), QSizeF(size)));
}

bool WmfReader::isWmfHeader(const QByteArray &bytes)
{
    int at = 0;
    // A placeable file puts 22 bytes before the standard header, so the checks below start after
    // them.
    if (bytes.size() >= 22 && dword(bytes, 0) == 0x9AC6CDD7u)
        at = 22;
    if (bytes.size() < at + 18)
        return false;
    const quint16 type = word(bytes, at);
    // The second field is the header's length in 16-bit words: 9 words are the 18 bytes required
    // above.
    return (type == 1 || type == 2) && word(bytes, at + 2) == 9;
}

QByteArray WmfReader::toSvg(const QByteArray &bytes) const
{
#ifdef PANEL_HAS_LIBWMF
    wmfAPI_Options options = {};
    options.function = wmf_svg_function;
    wmfAPI *raw = nullptr;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    const wmf_error_t created = wmf_api_create(&raw, flags, &options);
    // Ownership is taken before the result is checked, so each return from here on releases the
    // API object.
    std::unique_ptr<wmfAPI, WmfApiDeleter> api(raw);
    if (created != wmf_E_None || !api)
        return QByteArray();
    // libwmf reads the buffer only; it keeps no pointer past the API's life.
    QByteArray copy = bytes;
    if (wmf_mem_open(api.get(), reinterpret_cast<unsigned char *>(copy.data()), long(copy.size())) != wmf_E_None)
        return QByteArray();
    wmfD_Rect bbox;
    // The scan measures the drawing, and the display size below is worked out from it, so it has
    // to come first.
    if (wmf_scan(api.get(), 0, &bbox) != wmf_E_None)
        return QByteArray();
    unsigned int width = 0;
    unsigned int height = 0;
    if (wmf_display_size(api.get(), &width, &height, 72, 72) != wmf_E_None || width == 0 || height == 0
        || width > 10000 || height > 10000)
        return QByteArray();
    // A placeable file frames its picture with its own box; the scanned box
    // covers only what is drawn, which would stretch the drawing to the edges.
    if (dword(bytes, 0) == 0x9AC6CDD7u && word(bytes, 14) != 0) {
        // The field at byte 14 gives units per inch, and the output uses 72 per inch. With 1440
        // units the scale is 0.05, so a left edge of 720 becomes 36. Edges are read as signed
        // because a frame may start left of or above the origin.
        const double scale = 72.0 / word(bytes, 14);
        bbox.TL.x = float(qint16(word(bytes, 6)) * scale);
        bbox.TL.y = float(qint16(word(bytes, 8)) * scale);
        bbox.BR.x = bbox.TL.x + float(width);
        bbox.BR.y = bbox.TL.y + float(height);
    }
    // The device data must be filled in before wmf_play, which writes the SVG to the stream set
    // here.
    wmf_svg_t *device = WMF_SVG_GetData(api.get());
    device->bbox = bbox;
    device->width = width;
    device->height = height;
    device->out = wmf_stream_create(api.get(), nullptr);
    if (!device->out)
        return QByteArray();
    const wmf_error_t played = wmf_play(api.get(), 0, &bbox);
    char *buffer = nullptr;
    unsigned long length = 0;
    // Destroying the stream is what hands over the written buffer, so it happens before the
    // playing result is looked at.
    wmf_stream_destroy(api.get(), device->out, &buffer, &length);
    device->out = nullptr;
    if (played != wmf_E_None || !buffer)
        return QByteArray();
    // The text is copied because the buffer goes away with the API object on return.
    return QByteArray(buffer, int(length));
#else
    Q_UNUSED(bytes)
    return QByteArray();
#endif
}

bool EmfReader::isEmfHeader(const QByteArray &bytes)
{
    // The header record: type 1, a size of at least the base header that
    // fits the file, and the signature " EMF" at byte 40.
    if (bytes.size() < 88 || dword(bytes, 0) != 1)
        return false;
    const quint32 size = dword(bytes, 4);
    return size >= 88 && size <= quint32(bytes.size()) && dword(bytes, 40) == 0x464D4520u;
}

QByteArray EmfReader::toSvg(const QByteArray &bytes) const
{
#ifdef PANEL_HAS_EMF2SVG
    generatorOptions options = {};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    // The converter takes a writable pointer, so it gets a copy and the caller's bytes stay
    // untouched.
    QByteArray copy = bytes;
    char *out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(copy.data(), size_t(copy.size()), &out, &length, &options);
    QByteArray svg;
    if (ok && out)
        svg = QByteArray(out, int(length));
    // The converter's buffer is released on failure as well; svg holds its own copy, and freeing
    // null does nothing.
    std::free(out);
    return svg;
#else
    Q_UNUSED(bytes)
    return QByteArray();
#endif
}
