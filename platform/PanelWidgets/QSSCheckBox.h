#ifndef QSSCHECKBOX_H
#define QSSCHECKBOX_H

#include "PanelWidgetsGlobal.h"
#include <QCheckBox>

// A check box in the panel's style (the find dialogs' options).
// A hidden instance set with a style sheet and polished gives the sheet's
// palette and style, as every styled widget does.
class PANELWIDGETS_EXPORT QSSCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit QSSCheckBox(QWidget *parent = nullptr);
    explicit QSSCheckBox(const QString &text, QWidget *parent = nullptr);
};

#endif
