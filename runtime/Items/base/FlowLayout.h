#ifndef FLOWLAYOUT_H
#define FLOWLAYOUT_H

#include <QLayout>
#include <QList>
#include <QStyle>

// Places its widgets left to right in rows and starts a new row when the
// next widget would pass the right edge, as words in a paragraph; hidden
// widgets take no place. Toolbars that must wrap on narrow screens use it.
// A spacing of -1 is taken from the surroundings: the parent widget's style,
// the parent layout's spacing, or (with neither) the style's spacing between
// two push buttons.
class FlowLayout : public QLayout
{
public:
    // Contents margins all `margin` (-1: the style's).
    explicit FlowLayout(int margin = -1, int hSpacing = -1, int vSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int horizontalSpacing() const;
    int verticalSpacing() const;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QLayoutItem *takeAt(int index) override;

private:
    // The height the rows need in `rect`; places the items unless testOnly.
    int arrange(const QRect &rect, bool testOnly) const;
    int smartSpacing(QStyle::PixelMetric metric) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};

#endif
