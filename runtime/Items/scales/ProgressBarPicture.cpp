/*
 * Draws a progress bar by copying a stored picture when the option and style sheet match those of
 * the last bar drawn, and has the style paint a new picture when they do not. draw() first decides
 * whether a picture can be used at all, then asks sameLook(), then copies the image to the bar's
 * place. The picture is painted at the origin, so bars in different places can share it.
 */
#include "ProgressBarPicture.h"

#include <QPainter>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace {

// Only a painter that moves by whole pixels puts the picture exactly where
// the style would have drawn; a scaled or turned one draws directly.
bool wholePixelShift(const QTransform &transform)
{
    return transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx())
           && transform.dy() == std::floor(transform.dy());
}

} // namespace

bool ProgressBarPicture::sameLook(const QStyleOptionProgressBar &option, const QString &styleSheet) const
{
    // The rectangle counts by size, not by position. m_valid is tested first, so the empty option
    // of a new object is not taken for a drawn bar.
    return m_valid && option.rect.size() == m_option.rect.size() && option.minimum == m_option.minimum
           && option.maximum == m_option.maximum && option.progress == m_option.progress
           && option.orientation == m_option.orientation && option.invertedAppearance == m_option.invertedAppearance
           && option.bottomToTop == m_option.bottomToTop && option.state == m_option.state
           && option.direction == m_option.direction && option.textVisible == m_option.textVisible
           && option.text == m_option.text && option.palette == m_option.palette && styleSheet == m_styleSheet;
}

void ProgressBarPicture::draw(QPainter *painter, const QStyleOptionProgressBar &option, const QString &styleSheet,
                              const QWidget *widget)
{
    QStyle *style = widget->style();
    if (option.rect.isEmpty() || !wholePixelShift(painter->worldTransform())) {
        style->drawControl(QStyle::CE_ProgressBar, &option, painter, widget);
        return;
    }
    if (!sameLook(option, styleSheet)) {
        if (m_picture.size() != option.rect.size())
            m_picture = QImage(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        // The buffer holds the previous bar, or undefined pixels when just allocated, and the
        // style may leave parts unpainted.
        m_picture.fill(Qt::transparent);
        QStyleOptionProgressBar atOrigin = option;
        atOrigin.rect.moveTo(0, 0);
        QPainter picture(&m_picture);
        picture.setPen(painter->pen());
        picture.setFont(painter->font());
        style->drawControl(QStyle::CE_ProgressBar, &atOrigin, &picture, widget);
        picture.end();
        m_option = option;
        m_styleSheet = styleSheet;
        m_valid = true;
    }
    painter->drawImage(option.rect.topLeft(), m_picture);
}
