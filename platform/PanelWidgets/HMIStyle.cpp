/*
 * Puts a proxy over Fusion and changes three things: focus frames, scroll bars and the moment the
 * soft keyboard is asked for. Whatever an override does not handle goes on to QProxyStyle.
 * drawComplexControl hands scroll bars to drawScrollBar, which paints groove, arrows and handle in
 * that order, so the handle lies on top.
 */
#include "HMIStyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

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

void HMIStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    // The cast gives null for a null option or one of another type; such a call falls through to
    // the base style.
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control == CC_ScrollBar && bar)
        drawScrollBar(bar, painter, widget);
    else
        QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// A light groove with a dark handle; Fusion's own arrows.
void HMIStyle::drawScrollBar(const QStyleOptionSlider *bar, QPainter *painter, const QWidget *widget) const
{
    // Only two groups are used, so a bar in an inactive window looks the same as in the active
    // one.
    const QPalette::ColorGroup group = bar->state & State_Enabled ? QPalette::Active : QPalette::Disabled;
    const QRect groove = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarGroove, widget);
    painter->save();
    painter->fillRect(groove, bar->palette.color(group, QPalette::Base));
    painter->setPen(bar->palette.color(group, QPalette::Midlight));
    // A one-pixel outline reaches one pixel beyond its rectangle at the right and bottom; the
    // shrink keeps it inside the groove.
    painter->drawRect(groove.adjusted(0, 0, -1, -1));
    painter->restore();
    QStyleOptionSlider arrows(*bar);
    // The mask leaves just the arrow bits, so the base is not asked for a groove or handle of its
    // own over this one. The copy is needed because the caller's option is const.
    arrows.subControls &= SC_ScrollBarAddLine | SC_ScrollBarSubLine;
    QProxyStyle::drawComplexControl(CC_ScrollBar, &arrows, painter, widget);
    // With an empty range there is nothing to scroll: groove and arrows stay, without a handle.
    if (!(bar->subControls & SC_ScrollBarSlider) || bar->minimum == bar->maximum)
        return;
    QRect handle = proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    // Inset by 3 across the bar and 1 along it: a vertical handle of 16 by 40 is drawn as 10 by
    // 38.
    handle = bar->orientation == Qt::Horizontal ? handle.adjusted(1, 3, -1, -3) : handle.adjusted(3, 1, -3, -1);
    QColor colour = bar->palette.color(group, QPalette::Dark);
    // State_Sunken alone can also mean a pressed arrow, so the slider must be the active part too.
    if ((bar->state & State_Sunken) && (bar->activeSubControls & SC_ScrollBarSlider))
        colour = colour.darker(125);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawRoundedRect(handle, 3, 3);
    painter->restore();
}

int HMIStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    if (hint == SH_RequestSoftwareInputPanel)
        return RSIP_OnMouseClick;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
