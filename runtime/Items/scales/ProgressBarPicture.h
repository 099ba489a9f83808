#ifndef PROGRESSBARPICTURE_H
#define PROGRESSBARPICTURE_H

#include <QImage>
#include <QString>
#include <QStyleOptionProgressBar>

class QPainter;
class QWidget;

// The last bar the style drew, kept as a picture: bars of one size showing
// one value (a screen of bars on one tag, or a bar repainted for another
// item's sake) are copied instead of drawn by the style again. One picture
// buffer is reused; a new look draws into it, nothing is allocated while the
// size stays.
class ProgressBarPicture
{
public:
    // Draws the bar of `option` (its rectangle in item coordinates) through
    // `widget`'s style with the style sheet it has now.
    void draw(QPainter *painter, const QStyleOptionProgressBar &option, const QString &styleSheet, const QWidget *widget);

private:
    bool sameLook(const QStyleOptionProgressBar &option, const QString &styleSheet) const;

    QStyleOptionProgressBar m_option;
    QString m_styleSheet;
    QImage m_picture;
    bool m_valid = false;
};

#endif
