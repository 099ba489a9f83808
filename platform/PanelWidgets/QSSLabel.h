#ifndef QSSLABEL_H
#define QSSLABEL_H

#include "PanelWidgetsGlobal.h"
#include <QLabel>

// A label in the panel's style (word wrap on, text centred).
class PANELWIDGETS_EXPORT QSSLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QSSLabel(QWidget *parent = nullptr);
    explicit QSSLabel(const QString &text, QWidget *parent = nullptr);
};

#endif
