#ifndef SCREENVIEW_H
#define SCREENVIEW_H

#include <QElapsedTimer>
#include <QGraphicsView>

// The view that shows one screen: no scroll bars, no frame, no antialiasing.
// A press on an empty place released after more than 2 s is a long click.
class ScreenView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit ScreenView(QWidget *parent = nullptr);
    ~ScreenView() override;

signals:
    void longClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QElapsedTimer m_pressTimer;
    bool m_pressArmed = false;
};

#endif
