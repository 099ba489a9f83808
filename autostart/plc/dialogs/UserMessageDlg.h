#ifndef USERMESSAGEDLG_H
#define USERMESSAGEDLG_H

#include <QtWidgets/QWidget>

class UserSelectPopup;

// The questions and the result of a network PLC transfer, asked on its
// pop-up (run modally): kind 0 stop the running controller?, 1 "Download
// finished!", 2 start the stopped controller?, 3 the text of the result
// code, 4 the firmware upgrade's success.
class UserMessageDlg : public QWidget
{
    Q_OBJECT

public:
    enum Kind { AskStop = 0, Finished = 1, AskStart = 2, Result = 3, UpgradeDone = 4 };

    explicit UserMessageDlg(QWidget *parent = nullptr);
    ~UserMessageDlg() override;

    // Runs the pop-up for `kind`; the button pressed (1 Yes, 2 No, 3 OK).
    int showMessage(int kind);
    void setResultCode(int code) { m_resultCode = code; }
    int resultCode() const { return m_resultCode; }
    int userAnswer() const { return m_userAnswer; }
    UserSelectPopup *popup() const { return m_popup; }

    // The operator's text of a transfer result code.
    static QString resultText(int code);

public slots:
    void slot_userPopupBtnClicked(int type);

private:
    int m_userAnswer = 0;
    int m_resultCode = 0;
    UserSelectPopup *m_popup;
};

#endif
