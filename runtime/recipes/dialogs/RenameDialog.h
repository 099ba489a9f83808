#ifndef RENAMEDIALOG_H
#define RENAMEDIALOG_H

#include "QSSDialog.h"

class QLineEdit;

// Asks for a data record's new display name (1 to 40 characters, none of
// & < > ' "), showing the record's number.
class RenameDialog : public QSSDialog
{
    Q_OBJECT

public:
    RenameDialog(const QString &title, int dataRecordId, QWidget *parent = nullptr);

    // The name as entered (not trimmed).
    QString text() const;

public slots:
    void slot_buttonOk();

private:
    int m_dataRecordId;
    QLineEdit *m_name;
};

#endif
