#ifndef CONFIRMDIALOG_H
#define CONFIRMDIALOG_H

#include "QSSDialog.h"

// A yes/no question of the recipe functions: exec() gives 1 on OK, 0 on Cancel.
class ConfirmDialog : public QSSDialog
{
    Q_OBJECT

public:
    explicit ConfirmDialog(const QString &question, QWidget *parent = nullptr);
};

#endif
