#ifndef QSSPUSHBUTTON_H
#define QSSPUSHBUTTON_H

#include "PanelWidgetsGlobal.h"
#include <QPushButton>

// A push button in the panel's style for dialogs, tool rows and the small
// buttons of composite items (which draw through the style of one hidden
// instance).
class PANELWIDGETS_EXPORT QSSPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit QSSPushButton(QWidget *parent = nullptr);
    explicit QSSPushButton(const QString &text, QWidget *parent = nullptr);
    QSSPushButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
};

#endif
