/*
 * Takes an address and file name from the operator, fetches that file from the controller and
 * reports the outcome in a message box. An OK click leads to slot_upFileFromPLC either directly
 * or, when the target file exists, through the box's Yes signal. The one message box serves the
 * empty-name notice, the overwrite question and the final result, so its text, mode and pending
 * flag are set before each use.
 */
#include "PlcFileUploadDlg.h"

#include "Bx300DownLoad.h"
#include "HMIMetaInfo.h"
#include "IpLineEdit.h"
#include "MyMessageDlg.h"
#include "TransferLook.h"

#include <QtCore/QFileInfo>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

PlcFileUploadDlg::PlcFileUploadDlg(const QString &saveDir, const QString &ipAddress, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint),
      m_saveDir(saveDir),
      m_ipAddress(ipAddress),
      m_messageBox(new MyMessageDlg),
      m_background(TransferLook::addBackground(this)),
      m_ipLabel(new QLabel(this)),
      m_ipEdit(new IpLineEdit(this)),
      m_fileNameLabel(new QLabel(this)),
      m_fileNameEdit(new QTextEdit(this)),
      m_progressBar(new QProgressBar(this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The box was created without a parent, so the destructor has to delete it.
    m_messageBox->hide();
    TransferLook::placeOnPanel(m_messageBox);
    TransferLook::styleButton(m_ok);
    TransferLook::styleButton(m_cancel);
    m_fileNameLabel->setObjectName(QStringLiteral("label_file_name"));
    m_fileNameEdit->setObjectName(QStringLiteral("textFileNameEdit"));
    m_fileNameEdit->setMaximumHeight(50);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->hide();
    m_ok->setObjectName(QStringLiteral("pushButton"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_ipLabel, 0, 0);
    grid->addWidget(m_ipEdit, 0, 1);
    grid->addWidget(m_fileNameLabel, 1, 0);
    grid->addWidget(m_fileNameEdit, 1, 1);
    grid->addWidget(m_progressBar, 2, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);
    resize(TransferLook::scaled(514, 265));
    connect(m_ok, &QPushButton::clicked, this, &PlcFileUploadDlg::slot_actionBtnOkClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Yes emits this signal while the box's run() is still active. Queued delivery lets the click
    // handler finish first; a direct call would run the upload and then the same box again inside
    // that handler.
    connect(m_messageBox, &MyMessageDlg::upFileFromPLC, this, &PlcFileUploadDlg::slot_upFileFromPLC,
            Qt::QueuedConnection);
    retranslateUi(this);
}

PlcFileUploadDlg::~PlcFileUploadDlg()
{
    delete m_messageBox;
}

void PlcFileUploadDlg::retranslateUi(QWidget *dialog)
{
    dialog->setWindowTitle(tr("In put"));
    m_ipLabel->setText(tr("Ip addr:"));
    m_fileNameLabel->setText(tr("Upload file name:"));
    m_ok->setText(tr("OK"));
    m_cancel->setText(tr("Cancel"));
    m_fileNameEdit->setPlainText(m_fileName);
    // An address without a dot is not shown, and the field keeps the text it had.
    if (m_ipAddress.contains(QLatin1Char('.')))
        m_ipEdit->setText(m_ipAddress);
}

QString PlcFileUploadDlg::target() const
{
    return m_saveDir + QLatin1Char('/') + m_fileName;
}

void PlcFileUploadDlg::slot_actionBtnOkClicked()
{
    m_ipAddress = m_ipEdit->text();
    // The keypad's Enter ends the text with a line break, which no file name has.
    m_fileName = m_fileNameEdit->toPlainText().trimmed();
    // Hidden before the checks, so an empty name or a No leaves the dialog closed rather than back
    // at the form.
    hide();
    if (m_fileName.isEmpty()) {
        m_messageBox->setMessage(tr("Please input filename!"), 1);
        m_messageBox->run();
        return;
    }
    if (QFileInfo::exists(target())) {
        // Zero makes Yes emit upFileFromPLC, which is why the result of run() is not looked at
        // here. Setting -1 afterwards turns Yes back into a plain answer.
        m_messageBox->setConfirmPending(0);
        m_messageBox->setMessage(tr("The file exists. Do you want to overwrite it?"), 0);
        m_messageBox->run();
        m_messageBox->setConfirmPending(-1);
        return;
    }
    slot_upFileFromPLC();
}

void PlcFileUploadDlg::slot_upFileFromPLC()
{
    // Accepted before the transfer starts, so the dialog's result does not tell whether the upload
    // worked; the message box does.
    accept();
    bool ok = false;
    {
        // The inner block destroys the loader before the result box starts waiting for the
        // operator.
        Bx300DownLoad loader(HMIMetaInfo::mainWidget(), m_ipAddress);
        ok = loader.uploadFile(m_fileName, target());
    }
    m_messageBox->setMessage(ok ? tr("Upload file Success!") : tr("Upload file fail!"), 1);
    m_messageBox->run();
}

void PlcFileUploadDlg::resizeEvent(QResizeEvent *event)
{
    m_background->setGeometry(rect());
    QDialog::resizeEvent(event);
}

void PlcFileUploadDlg::keyPressEvent(QKeyEvent *event)
{
    // Only the buttons close it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
