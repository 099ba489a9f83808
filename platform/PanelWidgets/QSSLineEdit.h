#ifndef QSSLINEEDIT_H
#define QSSLINEEDIT_H

#include "PanelWidgetsGlobal.h"
#include <QLineEdit>

// A line edit in the panel's style. The input fields of the screens keep one
// hidden as the source of their frame, masking character and sheet colours.
class PANELWIDGETS_EXPORT QSSLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit QSSLineEdit(QWidget *parent = nullptr);
};

#endif
