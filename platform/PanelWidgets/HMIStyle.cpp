#include "HMIStyle.h"

#include <QStyleFactory>

HMIStyle::HMIStyle(bool drawFocus)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , m_drawFocus(drawFocus)
{
}

void HMIStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element == PE_FrameFocusRect && !m_drawFocus)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int HMIStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    if (hint == SH_RequestSoftwareInputPanel)
        return RSIP_OnMouseClick;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
