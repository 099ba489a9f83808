#ifndef QSSBUTTON_H
#define QSSBUTTON_H

#include "PanelWidgetsGlobal.h"
#include <QPushButton>

// A push button in the panel's style. The bit and word buttons of the screens
// draw their faces through the style of one hidden instance.
class PANELWIDGETS_EXPORT QSSButton : public QPushButton
{
    Q_OBJECT

public:
    explicit QSSButton(QWidget *parent = nullptr);
    explicit QSSButton(const QString &text, QWidget *parent = nullptr);
};

#endif
