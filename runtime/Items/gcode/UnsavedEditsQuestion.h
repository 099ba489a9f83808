#ifndef UNSAVEDEDITSQUESTION_H
#define UNSAVEDEDITSQUESTION_H

#include "QSSMessageBox.h"

class QPushButton;

// The question put before a program's unsaved edits would be left behind
// (the screen left, another program opened): save them, discard them, or
// stay with them. The panel's message box with three answers; exec() and
// finished() give an Answer, closing the box staying.
class UnsavedEditsQuestion : public QSSMessageBox
{
    Q_OBJECT

public:
    enum Answer { Stay = 0, Save = 1, Discard = 2 };

    // `program` names the program; `stayText` the answer that keeps the edits
    // ("Stay" on leaving the screen, "Cancel" before another program).
    UnsavedEditsQuestion(const QString &program, const QString &stayText, QWidget *parent = nullptr);

    QPushButton *button(Answer answer) const;

private:
    QPushButton *m_save;
    QPushButton *m_discard;
    QPushButton *m_stay;
};

#endif
