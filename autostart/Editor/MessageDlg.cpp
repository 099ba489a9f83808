/*
 * A frameless dialog around the parts that MessageFrame builds: it keeps their pointers, ties the
 * buttons to accept and reject, and passes later texts and modes back to MessageFrame::apply.
 */
#include "MessageDlg.h"

#include "MessageFrame.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

MessageDlg::MessageDlg(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    const MessageFrame frame = MessageFrame::build(this, QStringLiteral("MessageDlg"));
    m_background = frame.background;
    m_text = frame.text;
    m_yes = frame.yes;
    m_no = frame.no;
    m_ok = frame.ok;
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::reject);
}

void MessageDlg::setMessage(const QString &text, int mode)
{
    // The order must match the fields of MessageFrame; the three buttons share a type, so the
    // compiler would not notice a swap.
    MessageFrame::apply({ m_background, m_text, m_yes, m_no, m_ok }, QStringLiteral("MessageDlg"), text, mode);
}

void MessageDlg::setTextCentered(bool centered)
{
    m_text->setAlignment(centered ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

QString MessageDlg::text() const
{
    return m_text->text();
}

QVBoxLayout *MessageDlg::boxLayout() const
{
    return static_cast<QVBoxLayout *>(layout());
}

QHBoxLayout *MessageDlg::makeInputRow()
{
    QVBoxLayout *box = boxLayout();
    // The position has to be read before the text is removed. Call this once per box: afterwards
    // the text sits in the row, and indexOf() no longer finds it here.
    const int at = box->indexOf(m_text);
    box->removeWidget(m_text);
    auto *row = new QHBoxLayout;
    row->addWidget(m_text);
    box->insertLayout(at, row);
    return row;
}

void MessageDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void MessageDlg::resizeEvent(QResizeEvent *event)
{
    // The background is in no layout, so it has to follow the size here.
    m_background->setGeometry(rect());
    QDialog::resizeEvent(event);
}
