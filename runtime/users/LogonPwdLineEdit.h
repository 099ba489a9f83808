#ifndef LOGONPWDLINEEDIT_H
#define LOGONPWDLINEEDIT_H

#include "QSSLineEdit.h"

// The password field of the logon dialogs: it reports a touch before it
// handles it, so that the dialog can choose the soft keyboard (number pad or
// full keyboard) before the keyboard opens.
class LogonPwdLineEdit : public QSSLineEdit
{
    Q_OBJECT

public:
    explicit LogonPwdLineEdit(QWidget *parent = nullptr);

signals:
    void sig_lineEditClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

#endif
