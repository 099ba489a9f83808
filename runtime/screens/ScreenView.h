#ifndef SCREENVIEW_H
#define SCREENVIEW_H

#include <QGraphicsView>

// The view that shows one screen: no scroll bars, no frame, no antialiasing.
class ScreenView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit ScreenView(QWidget *parent = nullptr);

signals:
    void longClicked();
};

#endif
