#ifndef SCREENSCENE_H
#define SCREENSCENE_H

#include <QGraphicsScene>

// The scene of one screen. Until the screen loader is built a screen is an
// empty scene of the screen size.
class ScreenScene : public QGraphicsScene
{
    Q_OBJECT

public:
    ScreenScene(int screenId, const QRectF &rect, QObject *parent = nullptr);

    int screenId() const { return m_screenId; }

    // Frees the text keys all scenes share (the main window's destructor).
    static void clearItemTextKeys() {}

private:
    int m_screenId;
};

#endif
