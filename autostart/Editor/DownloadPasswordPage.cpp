/*
 * Builds a frameless modal prompt and checks its entry against the stored download password. Yes
 * runs the check: a match sets m_passwordRight, hides the dialog and emits next(), while a
 * mismatch raises the error box over the form. Hiding passes through hideEvent() and reset(), so
 * the entry is wiped whether the prompt closes by Yes or by Cancel. The texts are set by
 * retranslate(), once at construction and again on each language change.
 */
#include "DownloadPasswordPage.h"

#include "HMIMetaInfo.h"
#include "MessageDlg.h"
#include "RuntimeSettings.h"
#include "SMessageDlg.h"
#include "SPasswordLineEdit.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

constexpr int kWidth = 450;
constexpr int kHeight = 200;

} // namespace

DownloadPasswordPage::DownloadPasswordPage(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::FramelessWindowHint),
      m_errorBox(new SMessageDlg(this)),
      m_prompt(new QLabel(this)),
      m_label(new QLabel(this)),
      m_edit(new SPasswordLineEdit(this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)),
      m_background(new QFrame(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    // Both sides use the width factor, so the 9:4 shape is kept apart from cut fractions; a factor
    // of 1.5 gives 675 x 300.
    const QSize size(int(kWidth * HMIMetaInfo::wScaleFactor()), int(kHeight * HMIMetaInfo::wScaleFactor()));
    setFixedSize(size);
    m_background->setFixedSize(size);
    // The window itself is translucent, so this frame paints the visible face. The sheet sits on
    // the frame and not on the dialog because QLabel is a QFrame too and would get the border as
    // well.
    m_background->setStyleSheet(QStringLiteral(
        "QFrame { border : 1px solid #9b9b9b; border-radius: 4px; background-color :#ffffff; }"));
    // The frame is created after its siblings and so lies above them; without lower() it would
    // cover the form.
    m_background->lower();
    m_errorBox->hide();
    m_errorBox->resize(size);
    m_prompt->setAlignment(Qt::AlignCenter);
    m_prompt->hide();
    m_label->setAlignment(Qt::AlignCenter);
    m_edit->setDigitsOnly(20);
    m_edit->setMinimumSize(120, 36);
    m_ok->setMinimumSize(100, 36);
    m_cancel->setMinimumSize(100, 36);

    auto *layout = new QVBoxLayout(this);
    layout->addSpacing(10);
    layout->addWidget(m_prompt);
    layout->addStretch();
    auto *entry = new QHBoxLayout;
    entry->addStretch();
    entry->addWidget(m_label);
    entry->addWidget(m_edit);
    entry->addStretch();
    layout->addLayout(entry);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();

    connect(m_ok, &QPushButton::clicked, this, &DownloadPasswordPage::slot_applyBtnClicked);
    connect(m_cancel, &QPushButton::clicked, this, &DownloadPasswordPage::slot_cancelBtnClicked);
    retranslate();
}

void DownloadPasswordPage::retranslate()
{
    m_prompt->setText(tr("Please input download password"));
    m_label->setText(tr("Download Password:"));
    m_ok->setText(tr("Yes"));
    m_cancel->setText(tr("Cancel"));
}

void DownloadPasswordPage::reset()
{
    m_edit->clear();
    m_errorBox->hide();
}

void DownloadPasswordPage::slot_applyBtnClicked()
{
    if (RuntimeSettings::checkPassword("/password/download", m_edit->text())) {
        m_passwordRight = true;
        // hide() ends exec() without setting a result code, so next() carries the outcome. It also
        // runs hideEvent() first, which means the entry is already empty when next() goes out.
        hide();
        emit next();
        return;
    }
    m_passwordRight = false;
    m_errorBox->setMessage(tr("input password is wrong"), MessageDlg::Notice);
    m_errorBox->show();
    m_errorBox->raise();
}

void DownloadPasswordPage::slot_cancelBtnClicked()
{
    hide();
}

void DownloadPasswordPage::hideEvent(QHideEvent *event)
{
    reset();
    QDialog::hideEvent(event);
}

void DownloadPasswordPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}
