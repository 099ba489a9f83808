#ifndef ALARMVIEW_H
#define ALARMVIEW_H

#include "GraphicsWidget.h"

// Not built yet: the alarm view. It stands on its base with its type id and draws
// nothing, so that screens holding it load whole.
class AlarmView : public GraphicsWidget
{
    Q_OBJECT

public:
    explicit AlarmView(QGraphicsItem *parent = nullptr)
        : GraphicsWidget(parent)
    {
    }

    void setScreenId(int screenId) { m_screenId = screenId; }
    int screenId() const { return m_screenId; }
    static void releaseStyleWidgets() {}
    // Whether the view lists any alarm; the stand-in lists none.
    virtual bool hasAlarms() const { return false; }

signals:
    void autoShow(int screenId);
    void autoHide(int screenId);

private:
    int m_screenId = -1;
};

#endif
