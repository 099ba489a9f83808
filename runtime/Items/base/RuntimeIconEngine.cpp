/*
 * Shrinks a picture file to the sizes it is asked for and keeps the results. Size questions go
 * through pictureSize, which fills m_size once; pixmap searches m_drawn first, then loads the
 * file, scales it to actualSize and stores the result. An invalid m_size marks an unreadable
 * picture, and both pixmap and the two hooks test for it.
 */
#include "RuntimeIconEngine.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

RuntimeIconEngine::RuntimeIconEngine(const QString &path)
    : m_path(path)
{
}

QSize RuntimeIconEngine::pictureSize()
{
    // Set before the read, so a file that fails is not opened again at each question; its size
    // stays invalid.
    if (!m_sized) {
        m_sized = true;
        QImageReader reader(m_path);
        m_size = reader.size();
        // A format that gives no size in its header is decoded for it.
        if (!m_size.isValid() && reader.canRead())
            m_size = reader.read().size();
    }
    return m_size;
}

void RuntimeIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
}

QSize RuntimeIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    // A 200x100 picture asked for at 50x50 gives 50x25, while a 20x10 one keeps its size.
    QSize actual = pictureSize();
    if (actual.width() > size.width() || actual.height() > size.height())
        actual.scale(size, Qt::KeepAspectRatio);
    return actual;
}

QPixmap RuntimeIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    for (const Drawn &drawn : qAsConst(m_drawn)) {
        if (drawn.size == size && drawn.mode == mode && drawn.state == state)
            return drawn.pixmap;
    }
    QImage image;
    if (!pictureSize().isValid() || !image.load(m_path))
        return QPixmap();
    const QSize actual = actualSize(size, mode, state);
    if (actual != image.size())
        image = image.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap made = QPixmap::fromImage(std::move(image));
    if (mode != QIcon::Normal) {
        // As Qt's own engine derives the disabled, active and selected forms.
        QStyleOption option(0);
        option.palette = QGuiApplication::palette();
        made = QApplication::style()->generatedIconPixmap(mode, made, &option);
    }
    if (m_drawn.size() >= kMostDrawn)
        m_drawn.removeFirst();
    // Stored under the requested size, because the search above compares that and not the possibly
    // smaller size made.
    m_drawn.append(Drawn{ size, mode, state, made });
    return made;
}

QIconEngine *RuntimeIconEngine::clone() const
{
    // The copy takes along the size and pixmaps known so far, so it need not read the file again
    // for them.
    return new RuntimeIconEngine(*this);
}

QString RuntimeIconEngine::key() const
{
    return QStringLiteral("RuntimeIconEngine");
}

void RuntimeIconEngine::virtual_hook(int id, void *data)
{
    switch (id) {
    case QIconEngine::IsNullHook:
        *static_cast<bool *>(data) = !pictureSize().isValid();
        break;
    case QIconEngine::AvailableSizesHook: {
        auto *sizes = static_cast<QIconEngine::AvailableSizesArgument *>(data);
        sizes->sizes.clear();
        if (pictureSize().isValid())
            sizes->sizes.append(pictureSize());
        break;
    }
    default:
        QIconEngine::virtual_hook(id, data);
        break;
    }
}
