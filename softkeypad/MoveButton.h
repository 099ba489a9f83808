#ifndef MOVEBUTTON_H
#define MOVEBUTTON_H

#include <QLabel>

// The drag handle of a panel: reports how far the finger moved.
class MoveButton : public QLabel
{
    Q_OBJECT

public:
    explicit MoveButton(QWidget *parent = nullptr);

signals:
    void moveDistance(const QPoint &distance);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint m_lastGlobalPos;
};

#endif
