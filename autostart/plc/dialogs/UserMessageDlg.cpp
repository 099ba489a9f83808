/*
 * Turns a transfer's question or result code into a modal pop-up and hands back the button
 * pressed. The pop-up reports its button through sig_Clicked, which is stored in m_userAnswer
 * while exec() is still running, and showMessage() returns that value. The widget shows nothing of
 * its own here; it owns the pop-up and holds the answer and the result code.
 */
#include "UserMessageDlg.h"

#include "TransferLook.h"
#include "UserSelectPopup.h"

UserMessageDlg::UserMessageDlg(QWidget *parent)
    : QWidget(parent), m_popup(new UserSelectPopup)
{
    // The pop-up has no parent, so the destructor deletes it.
    m_popup->hide();
    TransferLook::placeOnPanel(m_popup);
    connect(m_popup, &UserSelectPopup::sig_Clicked, this, &UserMessageDlg::slot_userPopupBtnClicked);
}

UserMessageDlg::~UserMessageDlg()
{
    delete m_popup;
}

void UserMessageDlg::slot_userPopupBtnClicked(int type)
{
    m_userAnswer = type;
}

int UserMessageDlg::showMessage(int kind)
{
    switch (kind) {
    // Button mode 0 offers Yes and No, so the questions return 1 or 2; the notices below use mode
    // 2, which has OK alone and returns 3.
    case AskStop:
        m_popup->setText(tr("PLC is runing, do you want to stop it and contiune?"));
        m_popup->setButtonMode(0);
        break;
    case Finished:
        m_popup->setText(tr("Download finished!"));
        m_popup->setButtonMode(2);
        break;
    case AskStart:
        m_popup->setText(tr("PLC is stop, do you want to start it and contiune?"));
        m_popup->setButtonMode(0);
        break;
    case Result:
        // The text depends on the stored code, so setResultCode() must come before
        // showMessage(Result).
        m_popup->setText(resultText(m_resultCode));
        m_popup->setButtonMode(2);
        break;
    case UpgradeDone:
        m_popup->setText(tr("PLC fireware upgrade succeeded!"));
        m_popup->setButtonMode(2);
        break;
    // Setting the same text again still refreshes the button captions, because the pop-up's
    // setText() writes those too.
    default:
        // Another kind keeps the text and buttons shown last.
        m_popup->setText(m_popup->text());
        break;
    }
    // Cleared before the pop-up runs, so an answer from an earlier question cannot be returned
    // again.
    m_userAnswer = 0;
    // Resized before the show, since the pop-up centres itself by its current size in showEvent.
    m_popup->resize(TransferLook::scaled(300, 150));
    m_popup->show();
    m_popup->exec();
    return m_userAnswer;
}

QString UserMessageDlg::resultText(int code)
{
    switch (code) {
    // Both 0 and 515 count as success.
    case 0:
    case 515:
        return tr("File transfer success!");
    case 32:
        return tr("Abnormal frame length!");
    case 33:
        return tr("Protocol version is too low!");
    case 34:
        return tr("Unsupport sub protocol!");
    case 50:
        return tr("PLC is using, unable login!");
    case 64:
        return tr("Illegal access!");
    case 65:
        return tr("Access denied!");
    case 66:
        return tr("Data verification error!");
    case 67:
        return tr("Password error!");
    case 96:
        return tr("Frame order is abnormal!");
    case 97:
        return tr("Extra data!");
    case 128:
        return tr("No access in non-secure state!");
    case 129:
        return tr("Data overflow!");
    case 130:
        return tr("System error!");
    case 131:
        return tr("System busy!");
    case 206:
        return tr("Password check error!");
    case 500:
        return tr("PLC connection failed!");
    case 501:
        return tr("File path error!");
    case 502:
        return tr("File name error!");
    case 503:
        return tr("Open file failed!");
    case 504:
        return tr("The transferred file is too large!");
    case 505:
        return tr("Read or write buff is null!");
    case 506:
        return tr("Device info check error!");
    case 507:
        return tr("driver write error!");
    case 508:
        return tr("file transfer failed!");
    case 509:
        return tr("PLC stop failed!");
    case 510:
        return tr("Query update state failed!");
    case 511:
        return tr("file update failed!");
    case 512:
        return tr("file suffix is error!");
    case 514:
        return tr("PLC other anwser!");
    case 516:
        return tr("Ending download!");
    case 517:
        return tr("Upload failed!");
    case 518:
        return tr("PLC fireware upgrade failed!");
    case 519:
        return tr("The project type of the downfile does not match the selected project type!");
    case 520:
        return tr("The project type of the updownfile does not match the selected project type!");
    case 521:
        return tr("Invalid PLC board software upgrade!");
    case 522:
        return tr("It is incompatible with the PLC version and cannot be upgraded!");
    // This text is an instruction to the operator rather than an outcome, and it spans two lines.
    case 523:
        return tr("Please DO NOT Operate the HMI when updating.\nThe HMI will auto restart.");
    // A code without an entry, such as 513, ends up here.
    default:
        return tr("Other error!");
    }
}
