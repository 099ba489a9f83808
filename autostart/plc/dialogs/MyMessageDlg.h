#ifndef MYMESSAGEDLG_H
#define MYMESSAGEDLG_H

#include <QtWidgets/QWidget>

class QFrame;
class QLabel;
class QPushButton;

// The message box of the BX300 upload dialog: a text and the buttons of its
// mode (0 Yes and No, 1 OK, 2 none), application-modal. Yes on the
// overwrite question (confirmPending 0) asks for the upload.
class MyMessageDlg : public QWidget
{
    Q_OBJECT

public:
    enum Answer { NoAnswer = 0, Yes = 1, No = 2, Ok = 3 };

    explicit MyMessageDlg(QWidget *parent = nullptr);

    void setMessage(const QString &text, int mode);
    QString text() const;
    // Shows the box and waits (the event loop running) until a button hid it.
    int run();
    void setConfirmPending(int pending) { m_confirmPending = pending; }
    int confirmPending() const { return m_confirmPending; }
    QPushButton *yesButton() const { return m_yes; }
    QPushButton *noButton() const { return m_no; }
    QPushButton *okButton() const { return m_ok; }

signals:
    void upFileFromPLC();

public slots:
    void slot_clickOk();
    void slot_clickNo();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QFrame *m_background;
    QLabel *m_text;
    QPushButton *m_yes;
    QPushButton *m_no;
    QPushButton *m_ok;
    int m_confirmPending = -1;
    int m_answer = NoAnswer;
    class QEventLoop *m_loop = nullptr;
};

#endif
