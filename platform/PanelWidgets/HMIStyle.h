#ifndef HMISTYLE_H
#define HMISTYLE_H

#include "PanelWidgetsGlobal.h"
#include <QProxyStyle>

class QStyleOptionSlider;

// The application style of the panel programs: Qt's Fusion style, with the
// focus frame drawn only when the project asks for it ("DrawFocus"), and
// scroll bars whose handle is the dark part: Fusion draws a light handle in
// a darker groove, and on a panel the groove reads as the handle, which
// then seems to run the wrong way (at the bottom at a page's top).
class PANELWIDGETS_EXPORT HMIStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit HMIStyle(bool drawFocus);

    bool drawFocus() const { return m_drawFocus; }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    // The first tap on an editor already asks for the soft keyboard (Qt's
    // default waits for a second tap on a focused editor).
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

private:
    void drawScrollBar(const QStyleOptionSlider *bar, QPainter *painter, const QWidget *widget) const;

    const bool m_drawFocus;
};

#endif
