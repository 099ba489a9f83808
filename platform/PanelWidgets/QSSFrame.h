#ifndef QSSFRAME_H
#define QSSFRAME_H

#include "PanelWidgetsGlobal.h"
#include <QFrame>

// A frame in the panel's style; items that draw their own frame take its
// style (and style sheet) from one hidden instance.
class PANELWIDGETS_EXPORT QSSFrame : public QFrame
{
    Q_OBJECT

public:
    explicit QSSFrame(QWidget *parent = nullptr);
};

#endif
