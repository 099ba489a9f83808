#ifndef RUNTIMEICONENGINE_H
#define RUNTIMEICONENGINE_H

#include <QIconEngine>
#include <QPixmap>
#include <QVector>

// The engine of the runtime's shared picture icons (runtimeIcon). Qt's own
// engine for a file looks every drawn size up in the global pixmap cache
// under a key string it builds for each call; a screen of keys draws each
// picture at one or two sizes, so this one keeps those few pixmaps itself
// and hands them out by size, mode and state. Pictures are only ever scaled
// down, as Qt's engine does; modes other than Normal come from the style.
// The picture is decoded again for a size not drawn before instead of being
// kept whole: keys draw pictures far smaller than they are stored. Nothing is
// read before the icon is first asked about, so that making the keys of a
// screen being loaded costs no file reads: only the header then, for the size.
class RuntimeIconEngine : public QIconEngine
{
public:
    explicit RuntimeIconEngine(const QString &path);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    void virtual_hook(int id, void *data) override;

private:
    QSize pictureSize();

    struct Drawn
    {
        QSize size;
        QIcon::Mode mode;
        QIcon::State state;
        QPixmap pixmap;
    };

    // More sizes than a screen uses: the oldest goes first.
    static constexpr int kMostDrawn = 8;

    QString m_path;
    bool m_sized = false;
    QSize m_size;   // invalid: the picture cannot be read
    QVector<Drawn> m_drawn;
};

#endif
