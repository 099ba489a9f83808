/*
 * Shows a modal question or notice and emits one answer per showing. A button goes through
 * slot_clicked and other ways of closing through done(); m_answered keeps the second from
 * reporting after the first. The answer travels in sig_Clicked, not in the result of exec().
 */
#include "UserSelectPopup.h"

#include "MessageFrame.h"
#include "TransferLook.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

UserSelectPopup::UserSelectPopup(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    const MessageFrame frame = MessageFrame::build(this, QStringLiteral("UserSelectPopup"));
    m_background = frame.background;
    m_text = frame.text;
    m_yes = frame.yes;
    m_no = frame.no;
    m_ok = frame.ok;
    m_yes->setObjectName(QStringLiteral("Yes Button"));
    m_no->setObjectName(QStringLiteral("No Button"));
    m_ok->setObjectName(QStringLiteral("Ok Button"));
    for (QPushButton *button : { m_yes, m_no, m_ok })
        connect(button, &QPushButton::clicked, this, &UserSelectPopup::slot_clicked);
    resize(TransferLook::scaled(300, 150));
}

void UserSelectPopup::setText(const QString &text)
{
    m_text->setText(text);
    m_yes->setText(tr("Yes"));
    m_no->setText(tr("No"));
    m_ok->setText(tr("OK"));
}

QString UserSelectPopup::text() const
{
    return m_text->text();
}

void UserSelectPopup::setButtonMode(int mode)
{
    // Mode 1 matches neither test and hides all three buttons.
    m_yes->setVisible(mode == 0);
    m_no->setVisible(mode == 0);
    m_ok->setVisible(mode == 2);
}

void UserSelectPopup::slot_clicked()
{
    // Any sender other than Yes or No counts as Ok, and so does a direct call, where sender() is
    // null.
    const QObject *from = sender();
    const int type = from == m_yes ? Yes : from == m_no ? No : Ok;
    // Marked before anything else runs, so a done() that follows stays silent.
    m_answered = true;
    hide();
    emit sig_Clicked(type);
    QCoreApplication::processEvents();
}

void UserSelectPopup::done(int result)
{
    if (!m_answered) {
        m_answered = true;
        int type = No;
        // isVisibleTo() still works when the pop-up itself is already hidden. With mode 0,
        // accepted gives Yes and rejected gives No; with mode 2 both give Ok, as No is not shown.
        if (result == QDialog::Accepted)
            type = m_yes->isVisibleTo(this) ? Yes : Ok;
        else if (!m_no->isVisibleTo(this))
            type = Ok;
        emit sig_Clicked(type);
    }
    QDialog::done(result);
}

void UserSelectPopup::showEvent(QShowEvent *event)
{
    m_answered = false;
    TransferLook::centre(this);
    QDialog::showEvent(event);
}

void UserSelectPopup::keyPressEvent(QKeyEvent *event)
{
    if (TransferLook::isEscape(event))
        return;
    QDialog::keyPressEvent(event);
}

void UserSelectPopup::resizeEvent(QResizeEvent *event)
{
    m_background->setGeometry(rect());
    QDialog::resizeEvent(event);
}
