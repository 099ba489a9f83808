#ifndef EMBEDSCREENVIEW_H
#define EMBEDSCREENVIEW_H

#include <QGraphicsView>

class QGraphicsScene;

// Not built yet: the view that shows another screen inside a screen. For now
// it only knows the screen it embeds and the scene of the screen that holds it.
class EmbedScreenView : public QGraphicsView
{
    Q_OBJECT
    Q_PROPERTY(int screenId READ screenId WRITE setScreenId)
    Q_PROPERTY(int tagId READ tagId WRITE setTagId)

public:
    explicit EmbedScreenView(QWidget *parent = nullptr)
        : QGraphicsView(parent)
    {
    }

    int screenId() const { return m_screenId; }
    void setScreenId(int id) { m_screenId = id; }
    // The tag whose value 1 shows the view; -1: always shown.
    int tagId() const { return m_tagId; }
    void setTagId(int id) { m_tagId = id; }
    QGraphicsScene *currentScene() const { return m_currentScene; }
    void setCurrentScene(QGraphicsScene *scene) { m_currentScene = scene; }
    // Scrolls to the screen's start position (none yet: the top-left corner).
    void applyStartPosition() {}

private:
    int m_screenId = -1;
    int m_tagId = -1;
    QGraphicsScene *m_currentScene = nullptr;
};

#endif
