/*
 * Shows the shared MessageFrame parts on a frameless, application-modal widget. The constructor
 * builds the frame once, setMessage fills it for a text and mode, and resizeEvent stretches its
 * background over the whole widget.
 */
#include "SMessageDlg.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

SMessageDlg::SMessageDlg(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      m_frame(MessageFrame::build(this, QStringLiteral("SMessageDlg")))
{
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_TranslucentBackground);
    // Hiding keeps the widget alive, so its owner can set another message and show it again.
    for (QPushButton *button : { m_frame.yes, m_frame.no, m_frame.ok })
        connect(button, &QPushButton::clicked, this, &QWidget::hide);
}

void SMessageDlg::setMessage(const QString &text, int mode)
{
    MessageFrame::apply(m_frame, QStringLiteral("SMessageDlg"), text, mode);
}

QString SMessageDlg::text() const
{
    return m_frame.text->text();
}

void SMessageDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}

void SMessageDlg::resizeEvent(QResizeEvent *event)
{
    m_frame.background->setGeometry(rect());
    QWidget::resizeEvent(event);
}
