/*
 * Gathers a search text, a replacement and three options, and emits them as one of three requests
 * that the receiver carries out. The fields are read when a button is pressed, so the dialog keeps
 * no copy of the last search. Two separate rules govern the buttons: verifyText switches Find with
 * the search text, and setReplaceEnabled switches both replace buttons at the owner's wish.
 */
#include "FindReplaceDialog.h"

#include "QSSCheckBox.h"
#include "QSSLabel.h"
#include "QSSLineEdit.h"
#include "QSSPushButton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>

// The help button hint is masked out of whatever flags the caller gives. All child widgets take
// the dialog as parent and are deleted with it.
FindReplaceDialog::FindReplaceDialog(QWidget *parent, Qt::WindowFlags flags)
    : QSSDialog(parent, flags & ~Qt::WindowContextHelpButtonHint)
    , m_findWhat(new QSSLabel(this))
    , m_replaceWith(new QSSLabel(this))
    , m_options(new QSSLabel(this))
    , m_text(new QSSLineEdit(this))
    , m_replaceText(new QSSLineEdit(this))
    , m_backward(new QSSCheckBox(this))
    , m_caseSensitive(new QSSCheckBox(this))
    , m_wholeWords(new QSSCheckBox(this))
    , m_find(new QSSPushButton(this))
    , m_replace(new QSSPushButton(this))
    , m_replaceAll(new QSSPushButton(this))
    , m_cancel(new QSSPushButton(this))
{
    // Fixed object names identify the widgets independently of the translated labels, so code or
    // style sheets can find them in any language.
    m_text->setObjectName(QStringLiteral("findText"));
    m_replaceText->setObjectName(QStringLiteral("replaceText"));
    m_backward->setObjectName(QStringLiteral("backward"));
    m_caseSensitive->setObjectName(QStringLiteral("caseSensitive"));
    m_wholeWords->setObjectName(QStringLiteral("wholeWords"));
    m_find->setObjectName(QStringLiteral("find"));
    m_replace->setObjectName(QStringLiteral("replace"));
    m_replaceAll->setObjectName(QStringLiteral("replaceAll"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_backward->setChecked(true);
    // verifyText runs only on a change of text, so the state for the empty field is set here. The
    // replace buttons stay enabled until setReplaceEnabled says otherwise.
    m_find->setEnabled(false);
    m_find->setDefault(true);

    // The text fields span columns 1 to 4 and the buttons columns 5 and 6, so each button shares a
    // row with a field or an option. Whole Words alone has a row without a button.
    auto *grid = new QGridLayout;
    grid->addWidget(m_findWhat, 0, 0);
    grid->addWidget(m_text, 0, 1, 1, 4);
    grid->addWidget(m_find, 0, 5, 1, 2);
    grid->addWidget(m_replaceWith, 1, 0);
    grid->addWidget(m_replaceText, 1, 1, 1, 4);
    grid->addWidget(m_replace, 1, 5, 1, 2);
    grid->addWidget(m_options, 2, 0);
    grid->addWidget(m_backward, 2, 1);
    grid->addWidget(m_replaceAll, 2, 5, 1, 2);
    grid->addWidget(m_caseSensitive, 3, 1);
    grid->addWidget(m_cancel, 3, 5, 1, 2);
    grid->addWidget(m_wholeWords, 4, 1);
    auto *box = new QHBoxLayout;
    box->setContentsMargins(11, 1, 11, 11);
    box->setSpacing(6);
    box->addLayout(grid);
    contentLayout()->addLayout(box);

    connect(m_find, &QPushButton::clicked, this, &FindReplaceDialog::slot_findNext);
    connect(m_replace, &QPushButton::clicked, this, &FindReplaceDialog::slot_replaceNext);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindReplaceDialog::slot_replaceAll);
    // Cancel goes through reject, which hides the dialog and leaves texts and options as they
    // were.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_text, &QLineEdit::textChanged, this, &FindReplaceDialog::verifyText);
    retranslate();
    m_text->selectAll();
}

// Typing in the search field does not alter this state, because verifyText touches Find alone.
void FindReplaceDialog::setReplaceEnabled(bool on)
{
    m_replace->setEnabled(on);
    m_replaceAll->setEnabled(on);
}

QSize FindReplaceDialog::sizeHint() const
{
    return QSize(360, 140);
}

void FindReplaceDialog::retranslate()
{
    setTitle(tr("Replace"));
    m_findWhat->setText(tr("Find what"));
    m_replaceWith->setText(tr("Replace with"));
    m_options->setText(tr("Options"));
    m_backward->setText(tr("Backward"));
    m_caseSensitive->setText(tr("CaseSensitive"));
    m_wholeWords->setText(tr("Whole Words"));
    m_find->setText(tr("Find"));
    m_replace->setText(tr("Replace"));
    m_replaceAll->setText(tr("Replace All"));
    m_cancel->setText(QCoreApplication::translate("QDialogButtonBox", "Cancel"));
}

// Qt sends LanguageChange when a translator is installed or removed. The base class gets every
// event, this one included.
void FindReplaceDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QSSDialog::changeEvent(event);
}

void FindReplaceDialog::showAndFocus()
{
    m_text->setFocus();
    m_text->selectAll();
    show();
    activateWindow();
    raise();
}

void FindReplaceDialog::slot_findNext()
{
    emit findNext(m_text->text(), m_backward->isChecked(), m_caseSensitive->isChecked(), m_wholeWords->isChecked());
}

// The order is search text first, replacement second. Both are strings, so a receiver that swaps
// them still compiles. An empty replacement is passed on as it is.
void FindReplaceDialog::slot_replaceNext()
{
    emit replaceNext(m_text->text(), m_replaceText->text(), m_backward->isChecked(), m_caseSensitive->isChecked(),
                     m_wholeWords->isChecked());
}

void FindReplaceDialog::slot_replaceAll()
{
    emit replaceAll(m_text->text(), m_replaceText->text(), m_backward->isChecked(), m_caseSensitive->isChecked(),
                    m_wholeWords->isChecked());
}

// Connected to textChanged, so it also runs when code sets the text, not only on typing.
void FindReplaceDialog::verifyText(const QString &text)
{
    m_find->setEnabled(!text.isEmpty());
}
