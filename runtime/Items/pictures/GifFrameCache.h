#ifndef GIFFRAMECACHE_H
#define GIFFRAMECACHE_H

#include <QHash>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>

#include <memory>

class QMovie;

// The frames of the GIF files on screen, one entry per file shared by all
// items showing it: decoded lazily, at most MaxFrames per file (longer files
// are sampled) and kept at the target size. Items register as users of a
// file while they show it; the frames go when the last user hides or dies,
// and items fetch their frame by index at paint, so none draws a released
// frame.
class GifFrameCache
{
public:
    static constexpr int MaxFrames = 120;

    static GifFrameCache &instance();
    ~GifFrameCache();

    // Enters the file (reading frame 0); false when it does not exist.
    bool load(const QString &path);
    bool contains(const QString &path) const { return m_entries.contains(path); }
    bool hasDecoder(const QString &path) const;
    // Shown frames of the file (0 when not cached).
    int frameCount(const QString &path) const;
    // Produces frame `n` for an item of `size`; null when it cannot be read.
    QPixmap frame(const QString &path, int n, const QSize &size, bool originSize);
    // A frame produced before, without decoding; null when there is none.
    QPixmap storedFrame(const QString &path, int n) const;
    QPixmap firstFrame(const QString &path) const;
    int storedFrames(const QString &path) const;

    void addUser(const QString &path, const void *user);
    // The last user gone: the file's frames and decoder are released.
    void removeUser(const QString &path, const void *user);
    int users(const QString &path) const;

private:
    struct Entry
    {
        bool loaded = false;
        bool sizeFixed = false;
        QMap<int, QPixmap> frames;
        std::unique_ptr<QMovie> decoder;
        float scale = 1.0f;
        int framesDecoded = 0;
        int frameCount = 0;
        int height = 0;
        int width = 0;
        QPixmap firstFrame;
        QSet<const void *> users;
    };

    GifFrameCache() = default;
    bool openDecoder(const QString &path, Entry &entry);
    QPixmap readFrame(Entry &entry, int index);
    void release(Entry &entry);

    QHash<QString, std::shared_ptr<Entry>> m_entries;
};

#endif
