/*
 * Keeps one entry per GIF path, with its decoder, the frames made so far and the items using it.
 * load enters a file and reads frame 0, addUser registers an item, and frame decodes forward on
 * demand and stores each result by index. Paint code uses storedFrame and firstFrame, which never
 * decode. When the last user leaves, an entry that got past frame 0 drops its frames and decoder
 * but keeps firstFrame, and the next addUser opens the file again.
 */
#include "GifFrameCache.h"

#include <QFileInfo>
#include <QMovie>

#include <cmath>

GifFrameCache &GifFrameCache::instance()
{
    static GifFrameCache cache;
    return cache;
}

// Defined here because the entries own a QMovie, which the header only declares and so could not
// destroy.
GifFrameCache::~GifFrameCache() = default;

QPixmap GifFrameCache::readFrame(Entry &entry, int index)
{
    if (!entry.decoder || !entry.decoder->jumpToFrame(index))
        return QPixmap();
    return entry.decoder->currentPixmap();
}

bool GifFrameCache::openDecoder(const QString &path, Entry &entry)
{
    if (!entry.decoder) {
        entry.decoder = std::make_unique<QMovie>(path);
        // The frames are stored in the entry, so the movie need not keep a second copy.
        entry.decoder->setCacheMode(QMovie::CacheNone);
    }
    entry.frameCount = entry.decoder->frameCount();
    if (entry.frameCount <= 0)
        return false;
    // Decoding starts over with a new decoder; this counts the file's frames read so far and is
    // where frame() resumes.
    entry.framesDecoded = 0;
    const QPixmap first = readFrame(entry, 0);
    if (!first.isNull()) {
        if (!entry.frames.contains(0))
            entry.frames.insert(0, first);
        entry.framesDecoded = 1;
        entry.width = first.width();
        entry.height = first.height();
        if (entry.firstFrame.isNull())
            entry.firstFrame = first;
    }
    // Longer files are sampled evenly: 300 frames give a scale of 2.5 and 120 shown frames. Shown
    // frame 3 is then file frame 8, as 7.5 is rounded up.
    entry.scale = entry.frameCount > MaxFrames ? float(entry.frameCount) / MaxFrames : 1.0f;
    entry.frameCount = qMin(entry.frameCount, MaxFrames);
    return true;
}

bool GifFrameCache::load(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (m_entries.contains(path))
        return true;
    if (!QFileInfo::exists(path))
        return false;
    auto entry = std::make_shared<Entry>();
    // The result is not passed on: true from load means the file exists, not that it has frames.
    // Without any, frameCount stays at zero or below.
    openDecoder(path, *entry);
    m_entries.insert(path, entry);
    return true;
}

bool GifFrameCache::hasDecoder(const QString &path) const
{
    const auto entry = m_entries.value(path);
    return entry && entry->decoder;
}

int GifFrameCache::frameCount(const QString &path) const
{
    const auto entry = m_entries.value(path);
    return entry ? entry->frameCount : 0;
}

QPixmap GifFrameCache::frame(const QString &path, int n, const QSize &size, bool originSize)
{
    const auto found = m_entries.value(path);
    if (!found)
        return QPixmap();
    Entry &entry = *found;
    if (n == 0) {
        if (!entry.decoder)
            openDecoder(path, entry);
        const QPixmap first = entry.frames.value(0);
        // Until a later frame is asked for, the target size grows to the largest item. For a GIF
        // 64 wide, an item of 100 replaces the file's own width, and a second one of 80 leaves it
        // at 100.
        if (!entry.sizeFixed && !first.isNull()) {
            entry.width = entry.width == first.width() ? size.width() : qMax(entry.width, size.width());
            entry.height = entry.height == first.height() ? size.height() : qMax(entry.height, size.height());
        }
        return first;
    }
    // A stored frame is returned as it was made, so size and originSize have no effect on it.
    if (entry.frames.contains(n))
        return entry.frames.value(n);
    // From here on all frames must share one size, and release() has something to drop.
    entry.sizeFixed = true;
    entry.loaded = true;
    if (!entry.decoder || n >= entry.frameCount)
        return QPixmap();
    const int fileFrames = entry.decoder->frameCount();
    const int wanted = int(std::floor(n * entry.scale + 0.5f));
    // Reads forward only, so missing frames have to be asked for in rising order. With scale 2,
    // frame 1 reads file frames 1 and 2 and stores the second; frame 2 goes on at file frame 3.
    for (int i = entry.framesDecoded; i < fileFrames; ++i) {
        const QPixmap read = readFrame(entry, i);
        // The count is not advanced, so the next call tries the same file frame again.
        if (read.isNull())
            return QPixmap();
        ++entry.framesDecoded;
        if (wanted > i)
            continue;
        QPixmap shown;
        if (originSize) {
            // Cuts the target size out of the middle: a frame 200 wide with a target of 100 is cut
            // from x = 50.
            const QRect cut(read.width() / 2 - entry.width / 2, read.height() / 2 - entry.height / 2, entry.width,
                            entry.height);
            shown = read.copy(cut);
        } else {
            shown = read.scaled(entry.width, entry.height, Qt::KeepAspectRatio, Qt::FastTransformation);
        }
        entry.frames.insert(n, shown);
        return shown;
    }
    return QPixmap();
}

QPixmap GifFrameCache::storedFrame(const QString &path, int n) const
{
    const auto entry = m_entries.value(path);
    return entry ? entry->frames.value(n) : QPixmap();
}

QPixmap GifFrameCache::firstFrame(const QString &path) const
{
    const auto entry = m_entries.value(path);
    return entry ? entry->firstFrame : QPixmap();
}

int GifFrameCache::storedFrames(const QString &path) const
{
    const auto entry = m_entries.value(path);
    return entry ? entry->frames.size() : 0;
}

void GifFrameCache::release(Entry &entry)
{
    // Only frame 0 was read so far, so the entry keeps it and its decoder.
    if (!entry.loaded)
        return;
    entry.frames.clear();
    entry.sizeFixed = false;
    entry.loaded = false;
    entry.framesDecoded = 0;
    entry.decoder.reset();
}

void GifFrameCache::addUser(const QString &path, const void *user)
{
    const auto entry = m_entries.value(path);
    if (!entry)
        return;
    // A set, so an item registering twice counts once and a single removal is enough.
    entry->users.insert(user);
    // Shown again after a release: the first frame is there at once.
    if (!entry->decoder)
        openDecoder(path, *entry);
}

void GifFrameCache::removeUser(const QString &path, const void *user)
{
    const auto entry = m_entries.value(path);
    // An item that is not registered changes nothing, so leaving twice cannot release frames still
    // used by others.
    if (!entry || !entry->users.remove(user))
        return;
    if (entry->users.isEmpty())
        release(*entry);
}

int GifFrameCache::users(const QString &path) const
{
    const auto entry = m_entries.value(path);
    return entry ? entry->users.size() : 0;
}
