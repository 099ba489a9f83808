#ifndef EMBEDSCREENVIEW_H
#define EMBEDSCREENVIEW_H

#include <QGraphicsView>
#include <QPointer>

class QGraphicsScene;

// Shows another screen of the project inside a rectangle of the screen that
// holds it. Four tags scroll it a step on their rise from 0 to 1, a fifth
// shows it (value 1) or hides it. The host scene is where the view lives;
// the current scene is the embedded screen while its host is in view.
class EmbedScreenView : public QGraphicsView
{
    Q_OBJECT
    Q_PROPERTY(int screenId READ screenId WRITE setScreenId)
    Q_PROPERTY(int tagId READ tagId WRITE setTagId)
    Q_PROPERTY(int startPosType READ startPosType WRITE setStartPosType)
    Q_PROPERTY(int upTagId READ upTagId WRITE setUpTagId)
    Q_PROPERTY(int downTagId READ downTagId WRITE setDownTagId)
    Q_PROPERTY(int leftTagId READ leftTagId WRITE setLeftTagId)
    Q_PROPERTY(int rightTagId READ rightTagId WRITE setRightTagId)

public:
    explicit EmbedScreenView(QWidget *parent = nullptr);

    int screenId() const { return m_screenId; }
    void setScreenId(int id) { m_screenId = id; }
    // The tag whose value 1 shows the view; -1: always shown.
    int tagId() const { return m_tagId; }
    void setTagId(int id) { m_tagId = id; }
    int startPosType() const { return m_startPosType; }
    void setStartPosType(int type) { m_startPosType = type; }
    int upTagId() const { return m_upTagId; }
    void setUpTagId(int id) { m_upTagId = id; }
    int downTagId() const { return m_downTagId; }
    void setDownTagId(int id) { m_downTagId = id; }
    int leftTagId() const { return m_leftTagId; }
    void setLeftTagId(int id) { m_leftTagId = id; }
    int rightTagId() const { return m_rightTagId; }
    void setRightTagId(int id) { m_rightTagId = id; }
    int scrollStep() const { return m_scrollStep; }

    // The scene of the screen that holds the view (kept by the loader).
    QGraphicsScene *hostScene() const { return m_hostScene; }
    void setHostScene(QGraphicsScene *scene) { m_hostScene = scene; }
    // The embedded scene while the host is shown; none once it is left.
    QGraphicsScene *currentScene() const { return m_currentScene; }
    void setCurrentScene(QGraphicsScene *scene) { m_currentScene = scene; }
    // Scrolls to the start position; only the first call counts.
    void applyStartPosition();

public slots:
    void slot_tagIdChanged(const QVariant &value, int type = 0, int index = 0);
    void slot_upTagIdChanged(const QVariant &value, int type = 0, int index = 0);
    void slot_downTagIdChanged(const QVariant &value, int type = 0, int index = 0);
    void slot_leftTagIdChanged(const QVariant &value, int type = 0, int index = 0);
    void slot_rightTagIdChanged(const QVariant &value, int type = 0, int index = 0);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool takeValue(const QVariant &value, int *taken) const;
    bool rises(const QVariant &value, int *last) const;

    int m_screenId = -1;
    int m_tagId = -1;
    int m_startPosType = 4;
    int m_upTagId = -1;
    int m_downTagId = -1;
    int m_leftTagId = -1;
    int m_rightTagId = -1;
    int m_visibleValue = 1;
    int m_scrollStep = 50;
    int m_lastUp = 0;
    int m_lastDown = 0;
    int m_lastLeft = 0;
    int m_lastRight = 0;
    bool m_startApplied = false;
    QPointer<QGraphicsScene> m_hostScene;
    QPointer<QGraphicsScene> m_currentScene;
};

#endif
