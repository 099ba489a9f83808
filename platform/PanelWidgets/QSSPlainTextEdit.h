#ifndef QSSPLAINTEXTEDIT_H
#define QSSPLAINTEXTEDIT_H

#include "PanelWidgetsGlobal.h"
#include <QPlainTextEdit>

// A plain-text editor in the panel's style (the G-code editor's base).
// A hidden instance set with a style sheet and polished gives the sheet's
// palette and style, as every styled widget does.
class PANELWIDGETS_EXPORT QSSPlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit QSSPlainTextEdit(QWidget *parent = nullptr);
};

#endif
