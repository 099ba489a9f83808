/*
 * Shows a message box that can block its caller without being a QDialog: run() spins a local event
 * loop, a button stores its answer and hides the window, and hideEvent ends the loop. Text and
 * visible buttons must be set with setMessage() before run().
 */
#include "MyMessageDlg.h"

#include "MessageFrame.h"
#include "TransferLook.h"

#include <QtCore/QEventLoop>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

MyMessageDlg::MyMessageDlg(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    const MessageFrame frame = MessageFrame::build(this, QStringLiteral("MyMessageDlg"));
    m_background = frame.background;
    m_text = frame.text;
    m_yes = frame.yes;
    m_no = frame.no;
    m_ok = frame.ok;
    m_ok->setObjectName(QStringLiteral("okButton"));
    connect(m_yes, &QPushButton::clicked, this, &MyMessageDlg::slot_clickOk);
    connect(m_no, &QPushButton::clicked, this, &MyMessageDlg::slot_clickNo);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_answer = Ok;
        hide();
    });
    resize(TransferLook::scaled(300, 150));
    // Widens the box to half the screen and keeps the scaled height set just before.
    resize(TransferLook::halfScreenWidth(), height());
    TransferLook::placeOnPanel(this);
}

void MyMessageDlg::setMessage(const QString &text, int mode)
{
    MessageFrame::apply({ m_background, m_text, m_yes, m_no, m_ok }, QStringLiteral("MyMessageDlg"), text, mode);
}

QString MyMessageDlg::text() const
{
    return m_text->text();
}

int MyMessageDlg::run()
{
    // Reset for each run, so a box hidden by something other than a button returns NoAnswer.
    m_answer = NoAnswer;
    QEventLoop loop;
    m_loop = &loop;
    show();
    raise();
    // A window that did not become visible gets no later hide to end the loop, so it is not
    // entered.
    if (isVisible())
        loop.exec();
    m_loop = nullptr;
    return m_answer;
}

void MyMessageDlg::slot_clickOk()
{
    m_answer = Yes;
    // With the default of -1, Yes is just an answer; 0 makes it start the upload as well.
    if (m_confirmPending == 0)
        emit upFileFromPLC();
    hide();
}

void MyMessageDlg::slot_clickNo()
{
    m_answer = No;
    hide();
}

void MyMessageDlg::keyPressEvent(QKeyEvent *event)
{
    if (TransferLook::isEscape(event))
        return;
    QWidget::keyPressEvent(event);
}

void MyMessageDlg::resizeEvent(QResizeEvent *event)
{
    m_background->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void MyMessageDlg::showEvent(QShowEvent *event)
{
    TransferLook::centre(this);
    QWidget::showEvent(event);
}

void MyMessageDlg::hideEvent(QHideEvent *event)
{
    if (m_loop)
        m_loop->quit();
    QWidget::hideEvent(event);
}
