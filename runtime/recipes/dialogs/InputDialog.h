#ifndef INPUTDIALOG_H
#define INPUTDIALOG_H

#include "QSSDialog.h"

class QLineEdit;

// Asks for a data record's name (1 to 40 characters, none of & < > ' ").
class InputDialog : public QSSDialog
{
    Q_OBJECT

public:
    explicit InputDialog(const QString &title, QWidget *parent = nullptr);

    // The name as entered (not trimmed).
    QString text() const;

public slots:
    void slot_buttonOk();

private:
    QLineEdit *m_name;
};

#endif
