#ifndef DOWNLOADPASSWORDPAGE_H
#define DOWNLOADPASSWORDPAGE_H

#include <QtWidgets/QDialog>

class QFrame;
class QLabel;
class QPushButton;
class SMessageDlg;
class SPasswordLineEdit;

// The prompt for the download password that guards the factory restore. A
// wrong entry shows "input password is wrong" over it and leaves it open;
// the right one hides it (ending exec()) and emits next(). Every hide clears
// the entry.
class DownloadPasswordPage : public QDialog
{
    Q_OBJECT

public:
    explicit DownloadPasswordPage(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    bool isPasswordRight() const { return m_passwordRight; }
    void reset();

    SPasswordLineEdit *passwordEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    SMessageDlg *errorBox() const { return m_errorBox; }

signals:
    void next();

protected:
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void slot_applyBtnClicked();
    void slot_cancelBtnClicked();

private:
    void retranslate();

    bool m_passwordRight = false;
    SMessageDlg *m_errorBox;
    QLabel *m_prompt;
    QLabel *m_label;
    SPasswordLineEdit *m_edit;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QFrame *m_background;
};

#endif
