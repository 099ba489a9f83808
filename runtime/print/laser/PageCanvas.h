#ifndef PAGECANVAS_H
#define PAGECANVAS_H

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

// One A4 page at 600 dpi as a 1-bit image (4961 x 7016, about 4.4 MB), made
// once per print and cleared after each page, with the painter that stays on
// it and the fonts of the printed tables. Font sizes follow the printing
// view's resolution: s = 600 div dpi, title 16 s, subtitle 14 s, body 10 s
// points on a canvas of 96 dpi, so a view's 10 points come out as 10 points
// on paper.
class PageCanvas
{
public:
    static constexpr int kWidth = 4961;
    static constexpr int kHeight = 7016;
    static constexpr int kLeft = 236;                  // L
    static constexpr int kRight = kWidth - 237;        // R = 4724
    static constexpr int kTop = 472;                   // T
    static constexpr int kBottom = kHeight - 473;      // B = 6543
    static constexpr int kTableWidth = kWidth - 473;   // 4488

    explicit PageCanvas(int dpi);
    ~PageCanvas();
    PageCanvas(const PageCanvas &) = delete;
    PageCanvas &operator=(const PageCanvas &) = delete;

    // The family the font system gives for "Droid Sans Fallback".
    static QString fontFamily();
    // The point sizes for a view's resolution (a resolution of 0 or less is
    // taken as 96 dpi, one above 600 as 600).
    static int scaleOf(int dpi);

    QImage &image() { return m_image; }
    bool isNull() const { return m_image.isNull(); }
    int pitch() const { return m_bodyHeight + 2; }   // p
    int titleHeight() const { return m_titleHeight; }
    int bodyHeight() const { return m_bodyHeight; }
    const QFont &bodyFont() const { return m_body; }

    void clear();
    void end();
    void rule(int y);
    // The title and its rule.
    void title(const QString &text);
    // Bold subtitle font, left edge L, as wide as the text.
    void subtitle(const QString &text, int top, int bottom, Qt::Alignment align);
    int subtitleHeight() const;
    // Body font with the given weight and slant.
    void setBody(bool bold, bool italic);
    int textWidth(const QString &text) const;
    void cell(int x, int y, int width, int height, const QString &text, int flags = Qt::AlignLeft | Qt::AlignBottom);
    // Footer date and page number under the bottom rule, and the rule.
    void footer(int page, bool bold);

private:
    QImage m_image;
    QPainter m_painter;
    QFont m_title;
    QFont m_subtitle;
    QFont m_body;
    int m_titleHeight = 0;
    int m_bodyHeight = 0;
};

#endif
