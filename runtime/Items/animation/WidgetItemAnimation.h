#ifndef WIDGETITEMANIMATION_H
#define WIDGETITEMANIMATION_H

#include "ShapeItemAnimation.h"

// The animation object of a widget-like item: adds enabling by a tag.
class WidgetItemAnimation : public ShapeItemAnimation
{
    Q_OBJECT
    Q_PROPERTY(bool widEnabled MEMBER m_widEnabled)
    Q_PROPERTY(bool widStatus MEMBER m_widStatus)
    Q_PROPERTY(int widTagId MEMBER m_widTagId)
    Q_PROPERTY(bool widTagType MEMBER m_widTagType)
    Q_PROPERTY(int widBottom MEMBER m_widBottom)
    Q_PROPERTY(int widTop MEMBER m_widTop)
    Q_PROPERTY(int widBitPos MEMBER m_widBitPos)

public:
    explicit WidgetItemAnimation(QObject *item);

public slots:
    void slot_widTagIdChanged(const QVariant &value, int state, int tagId);

private:
    bool m_widEnabled = false;
    bool m_widStatus = false;
    int m_widTagId = -1;
    bool m_widTagType = false;
    int m_widBottom = 0;
    int m_widTop = 0;
    int m_widBitPos = 0;
};

#endif
