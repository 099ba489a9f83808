#ifndef LINEEDITMESSAGE_H
#define LINEEDITMESSAGE_H

#include "MessageDlg.h"

class QLineEdit;

// A question box with a hidden-echo line editor beside its text: asks the
// operator for a short secret (a file password, say) and hands it back only
// when Yes was pressed.
class LineEditMessage : public MessageDlg
{
    Q_OBJECT

public:
    explicit LineEditMessage(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Runs the box; on Yes copies the entry into `text` and returns true, on
    // No returns false and leaves `text` as it was.
    bool getText(const QString &message, QString &text, int maxLength);
    QLineEdit *inputEdit() const { return m_input; }

private:
    QLineEdit *m_input;
};

#endif
