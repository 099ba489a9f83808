#ifndef QSSCOMBOBOX_H
#define QSSCOMBOBOX_H

#include "PanelWidgetsGlobal.h"
#include <QComboBox>

// A combo box in the panel's style (the logon and user dialogs' choices).
class PANELWIDGETS_EXPORT QSSComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QSSComboBox(QWidget *parent = nullptr);
};

#endif
