#ifndef USERSELECTPOPUP_H
#define USERSELECTPOPUP_H

#include <QtWidgets/QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The yes/no/OK pop-up of the network PLC transfers: a centred text and the
// buttons its mode shows (0 Yes and No, 1 none, 2 OK). Each button hides it
// and tells which one it was; Escape does not close it.
class UserSelectPopup : public QDialog
{
    Q_OBJECT

public:
    enum eClickedType { None = 0, Yes = 1, No = 2, Ok = 3 };

    explicit UserSelectPopup(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    void setButtonMode(int mode);
    QPushButton *yesButton() const { return m_yes; }
    QPushButton *noButton() const { return m_no; }
    QPushButton *okButton() const { return m_ok; }

signals:
    void sig_Clicked(int type);

public slots:
    void slot_clicked();
    // Closed by other means than a button (a log-off, a test's accept()):
    // accepted counts as the positive button shown, anything else as No.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QFrame *m_background;
    QLabel *m_text;
    QPushButton *m_yes;
    QPushButton *m_no;
    QPushButton *m_ok;
    bool m_answered = false;
};

#endif
