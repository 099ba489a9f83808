/*
 * Builds the frameless form that asks for an address and, while the file rows are shown, a file
 * name and password. OK and Cancel just end the dialog as accepted or rejected; the dialog itself
 * checks no input, so the caller reads the text getters afterwards and judges them. The background
 * frame sits in no layout and follows the window through resizeEvent, while each show sets the
 * scaled size again and centres the window.
 */
#include "FileTransferConfigDlg.h"

#include "IpLineEdit.h"
#include "QSSLineEdit.h"
#include "TransferLook.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

FileTransferConfigDlg::FileTransferConfigDlg(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint),
      m_background(TransferLook::addBackground(this)),
      m_ipLabel(new QLabel(this)),
      m_ip(new IpLineEdit(this)),
      m_fileNameLabel(new QLabel(this)),
      m_fileName(new QSSLineEdit(this)),
      m_passwordLabel(new QLabel(this)),
      m_password(new QSSLineEdit(this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this))
{
    // Keeps the corners outside the rounded background frame see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    m_fileNameLabel->setObjectName(QStringLiteral("file name label"));
    m_fileName->setObjectName(QStringLiteral("file name text edit"));
    m_passwordLabel->setObjectName(QStringLiteral("Password Label"));
    m_password->setObjectName(QStringLiteral("Password Text Edit"));
    m_password->setEchoMode(QLineEdit::Password);
    // The casts give the braced list one element type, since the two fields are passed as plain
    // QLineEdit pointers.
    for (QLineEdit *edit : { static_cast<QLineEdit *>(m_fileName), static_cast<QLineEdit *>(m_password) })
        edit->setMaximumSize(TransferLook::scaled(310, 32));
    TransferLook::styleButton(m_ok);
    TransferLook::styleButton(m_cancel);

    auto *form = new QFormLayout;
    form->addRow(m_ipLabel, m_ip);
    form->addRow(m_fileNameLabel, m_fileName);
    form->addRow(m_passwordLabel, m_password);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Zero fills the file name and password labels too, so they have their texts even if the rows
    // are hidden and shown later.
    retranslateUi(0);
    resize(TransferLook::scaled(390, 160));
}

void FileTransferConfigDlg::setFileFieldsHidden(bool hidden)
{
    // A label and its field are separate widgets, so both are switched; otherwise a lone label
    // would stay in the row.
    for (QWidget *widget : { static_cast<QWidget *>(m_fileNameLabel), static_cast<QWidget *>(m_fileName),
                             static_cast<QWidget *>(m_passwordLabel), static_cast<QWidget *>(m_password) })
        widget->setHidden(hidden);
}

void FileTransferConfigDlg::retranslateUi(int ipOnly)
{
    m_ipLabel->setText(tr("IP Address:"));
    if (ipOnly == 0) {
        m_fileNameLabel->setText(tr("File Name:"));
        m_passwordLabel->setText(tr("Password:"));
    }
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
}

QString FileTransferConfigDlg::ipText() const
{
    return m_ip->text();
}

void FileTransferConfigDlg::setIpText(const QString &ip)
{
    m_ip->setText(ip);
}

QString FileTransferConfigDlg::fileNameText() const
{
    return m_fileName->text();
}

QString FileTransferConfigDlg::passwordText() const
{
    return m_password->text();
}

void FileTransferConfigDlg::keyPressEvent(QKeyEvent *event)
{
    // QDialog takes Escape as a reject; returning before the base class leaves the dialog open.
    if (TransferLook::isEscape(event))
        return;
    QDialog::keyPressEvent(event);
}

void FileTransferConfigDlg::resizeEvent(QResizeEvent *event)
{
    m_background->setGeometry(rect());
    QDialog::resizeEvent(event);
}

void FileTransferConfigDlg::showEvent(QShowEvent *event)
{
    // The size comes before the centring, because centre() works from the window's current width
    // and height.
    resize(TransferLook::scaled(390, 160));
    TransferLook::centre(this);
    QDialog::showEvent(event);
}
