#ifndef QSSMESSAGEBOX_H
#define QSSMESSAGEBOX_H

#include "QSSDialog.h"

class QDialogButtonBox;
class QSSLabel;

// The panel's message box. Icons as QMessageBox numbers them (1 information,
// 2 warning, 3 critical, 4 question); a question offers OK and Cancel, the
// others OK only. exec() returns 1 when confirmed, 0 otherwise.
class PANELWIDGETS_EXPORT QSSMessageBox : public QSSDialog
{
    Q_OBJECT

public:
    enum Icon { NoIcon = 0, Information = 1, Warning = 2, Critical = 3, Question = 4 };

    QSSMessageBox(int icon, const QString &title, const QString &text, QWidget *parent = nullptr);

    int icon() const { return m_icon; }
    QString text() const;
    // The box's buttons, for a question with answers of its own.
    QDialogButtonBox *buttonBox() const { return m_buttons; }

private:
    int m_icon;
    QSSLabel *m_text;
    QDialogButtonBox *m_buttons;
};

#endif
