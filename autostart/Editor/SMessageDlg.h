#ifndef SMESSAGEDLG_H
#define SMESSAGEDLG_H

#include "MessageFrame.h"

#include <QtWidgets/QWidget>

// The message box on a plain widget, laid over another box (the download
// prompt's "wrong password" notice): every button only hides it; Escape
// cannot close it.
class SMessageDlg : public QWidget
{
    Q_OBJECT

public:
    explicit SMessageDlg(QWidget *parent = nullptr);

    void setMessage(const QString &text, int mode);
    QString text() const;
    QPushButton *okButton() const { return m_frame.ok; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    MessageFrame m_frame;
};

#endif
