/*
 * Translates the events of a running DownEngine into messages, questions and progress on the page,
 * and gives the engine its answer as a return value. A question returns 1 when accepted and 0 when
 * declined; notices and progress return 1. A password goes back through the engine's setPassword
 * before the handler returns.
 */
#include "PlcHandler.h"

#include "ImportExportPage.h"
#include "LineEditMessage.h"
#include "MessageDlg.h"
#include "PanelAutostartMetaDate.h"
#include "TLoger.h"

// Codes without a text of their own show their number: 13 and 14 share one message, while 2 gives
// "ERROR:[2]". The literals are only marked in the switch and translated at the end, in the
// language then active.
QString PlcHandler::errorText(int value)
{
    const char *text = nullptr;
    switch (value) {
    case 1: text = QT_TR_NOOP("can not connect to PLC"); break;
    case 4: text = QT_TR_NOOP("Ladrimax Version is too low"); break;
    case 5: text = QT_TR_NOOP("PLC type mismatching"); break;
    case 6: text = QT_TR_NOOP("get PLC status err"); break;
    case 7: text = QT_TR_NOOP("can not stop PLC"); break;
    case 8: text = QT_TR_NOOP("can not run PLC"); break;
    case 9: text = QT_TR_NOOP("config PLC failed"); break;
    case 10: text = QT_TR_NOOP("set upload password failed"); break;
    case 12: text = QT_TR_NOOP("set password error,PLC is locked"); break;
    case 13:
    case 14: text = QT_TR_NOOP("set download password failed"); break;
    case 15:
    case 16:
    case 17:
    case 18: text = QT_TR_NOOP("download date error"); break;
    default: break;
    }
    return QStringLiteral("ERROR:") + (text ? tr(text) : QStringLiteral("[%1]").arg(value));
}

int PlcHandler::handle(int event, int value, const char *text)
{
    switch (event) {
    case DownEngine::Error:
        // The log entry is skipped when there is no logger, and a null text is replaced because %s
        // needs a valid string.
        if (TLoger *logger = PanelAutostartMetaDate::logger())
            logger->log(1, "PlcHandler err:[%d]%s", value, text ? text : "");
        m_page->showMessage(errorText(value), MessageDlg::Notice);
        return 1;
    case DownEngine::AskStop:
        return m_page->showMessage(tr("PLC is running, stop the PLC?"), MessageDlg::Question) ? 1 : 0;
    case DownEngine::AskRun:
        return m_page->showMessage(tr("PLC is stopped, run the PLC?"), MessageDlg::Question) ? 1 : 0;
    case DownEngine::AskPassword: {
        LineEditMessage box(m_page);
        QString password;
        // A value other than zero selects the wording for a repeated try after a wrong password.
        const QString question = value ? tr("Password ERROR\nPlease input the password:") : tr("Please input the password:");
        // Cancelling returns 0 and leaves the engine's password as it was.
        if (!box.getText(question, password, 8))
            return 0;
        m_engine->setPassword(password.toLocal8Bit().constData());
        return 1;
    }
    case DownEngine::Progress:
        m_page->setProgress(value);
        return 1;
    // Events not handled above are acknowledged with 1, the same as progress.
    default:
        return 1;
    }
}
