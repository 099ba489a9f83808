#ifndef PAGESCROLLER_H
#define PAGESCROLLER_H

#include <QScrollArea>

// Holds a settings page that may be taller or wider than the screen (a
// turned display, a long form): the page scrolls inside the panel instead of
// growing the panel past the screen. It shows and hides with its page, so
// that the panel goes on showing and hiding the page itself.
class PageScroller : public QScrollArea
{
    Q_OBJECT

public:
    explicit PageScroller(QWidget *page, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif
